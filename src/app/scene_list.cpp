#include "app/scene_list.h"

#include "platform/core/scene.h"
#include "platform/core/world.h"

namespace app {

const std::vector<std::string>& SceneNames() {
    // Build indices are referred to by number in scene files and saved games: append only.
    static const std::vector<std::string> names{
        "Consent",
        "Splash",
        "GifPromo",         // animated promo, loaded over the current scene
        "FullScreenPromo",  // loaded over the current scene
        "MainMenu_LS3",
        "PlayerSelection_LS3",
        "LevelSelection_LS3",
        "Scene_LS3",
        "ArenaSelection_LS3",
        "Arena_LS3",
        "RescueSelection_LS3",
        "Rescue_LS3",
    };
    return names;
}

void RegisterSceneList(engine::World& world) {
    const std::string dir = engine::Application::assetPath() + "/scenes/";
    std::vector<engine::SceneList::Entry> entries;
    for (const std::string& n : SceneNames()) entries.push_back({n, dir + n + ".json"});
    world.sceneList().Set(std::move(entries));
}

}  // namespace app
