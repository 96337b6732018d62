// The front-end fixture (frontend_fixture.h); the tests live beside it.

#include "frontend/frontend_fixture.h"

#include "frontend/global_scripts.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"
#include "platform/ui/widgets.h"

namespace frontend_test {

// PlayerPrefs is given a pointer to a member of this fixture, so the destructor has to take it
// back.
FrontendTest::FrontendTest() {
    engine::PlayerPrefs::Use(&prefs);
    engine::Services::Provide<engine::HostActivity>(host);
    engine::Services::Provide<engine::StoreLinks>(links);
}

// Runs before the members are destroyed, so the global preferences pointer is cleared while prefs
// still exists.
FrontendTest::~FrontendTest() {
    engine::PlayerPrefs::Use(nullptr);
    engine::Services::Reset();
}

// The three scenes not named become stubs holding one object called after the scene. The name must
// be one of the four in the list; otherwise json is never registered. The list's order gives the
// build indices.
void FrontendTest::Open(const std::string& name, const std::string& json) {
    for (const char* n : {"MainMenu_LS3", "PlayerSelection_LS3", "LevelSelection_LS3", "Scene_LS3"})
        if (name != n)
            AddScene(n, std::string(R"({"name": ")") + n + R"(", "objects": [{"name": ")" + n +
                            R"("}]})");
        else
            AddScene(n, json);
    ASSERT_NE(world.LoadScene(name, engine::LoadSceneMode::Single), nullptr);
}

// Gives an empty string when no scene is active.
std::string FrontendTest::ActiveScene() const {
    engine::Scene* s = engine::SceneManager::GetActiveScene();
    return s ? s->name() : "";
}

int FrontendTest::HostCalls(const std::string& method) const {
    int n = 0;
    for (const auto& c : host->calls) n += c.method == method;
    return n;
}

int FrontendTest::Clicks(const std::string& path) {
    int n = 0;
    for (const engine::AudioPlay& p : engine::AudioMixer::Of(world)->played())
        n += p.source == path && p.kind == engine::AudioPlay::Kind::OneShot;
    return n;
}

// The object must exist and carry a Text; neither is checked here.
std::string FrontendTest::TextOf(const std::string& path) {
    return Obj(path)->GetComponent<engine::Text>()->text;
}

}  // namespace frontend_test
