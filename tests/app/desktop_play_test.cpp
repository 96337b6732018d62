// The desktop's pause key on the real gameplay scene: pause, resume, and nothing outside play.

#include "app/desktop_play.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "frontend/global_scripts.h"
#include "game/mission/game_dialogs.h"
#include "platform/input/input.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/world_fixture.h"

namespace app {
namespace {

// Loads the real gameplay scene over an in-memory store, so the pause key meets the shipped panels
// and buttons while saved preferences stay off disk.
class DesktopPlayTest : public testing_support::WorldTest {
  protected:
    DesktopPlayTest() {
        engine::PlayerPrefs::Use(&prefs);
        std::ifstream in(std::string(BRAWLER_ASSET_DIR) + "/scenes/Scene_LS3.json");
        std::stringstream ss;
        ss << in.rdbuf();
        scene = ss.str();
    }
    // PlayerPrefs holds a bare pointer to this fixture's store, so it is detached here, before the
    // members are destroyed and the base fixture is torn down.
    ~DesktopPlayTest() override { engine::PlayerPrefs::Use(nullptr); }
    bool Shown(const char* path) { return Obj(path)->activeInHierarchy(); }
    float Scale() const { return world.clock.timeScale; }

    // Member initializers run before the constructor body, so the store already exists when its
    // address is handed to PlayerPrefs.
    engine::PrefStore prefs = engine::PrefStore::InMemory();
    std::string scene;
};

TEST_F(DesktopPlayTest, PauseKeyPausesAndResumesOnlyDuringPlay) {
    ASSERT_NE(LoadSceneJson("Scene_LS3", scene), nullptr);
    Seconds(0.6f);
    ASSERT_TRUE(Shown("/Canvas/PlayButton"));
    EXPECT_FALSE(MissionPlaying());
    EXPECT_FALSE(PressPauseKey()) << "the held start is not paused by the key";
    ASSERT_TRUE(Obj("/Canvas/PlayButton")->GetComponent<engine::Button>()->Press());
    Frames(1);
    EXPECT_TRUE(MissionPlaying());

    // True comes back for both pausing and resuming, so the panel and the time scale tell the two
    // apart.
    EXPECT_TRUE(PressPauseKey());
    EXPECT_TRUE(Shown("/Canvas/PausePanel"));
    EXPECT_EQ(Scale(), 0.f);
    // A paused mission does not count as playing, yet the next press must still be accepted in
    // order to resume.
    EXPECT_FALSE(MissionPlaying());
    Frames(1);
    EXPECT_TRUE(PressPauseKey());
    EXPECT_FALSE(Shown("/Canvas/PausePanel"));
    EXPECT_EQ(Scale(), 1.f);
    EXPECT_TRUE(Shown("/Canvas/HUD/PauseButton"));
    Frames(1);
    EXPECT_TRUE(MissionPlaying());

    // Under a result the key does nothing.
    game::GameDialogs_LS3::instance->Dia_Failed();
    EXPECT_FALSE(PressPauseKey());
    EXPECT_FALSE(Shown("/Canvas/PausePanel"));
}

TEST_F(DesktopPlayTest, EscapeAndStartAreThePauseButton) {
    for (const char* key : {"escape", "pad start"}) {
        SCOPED_TRACE(key);
        engine::Input::SetKey(key, true);
        Frames(1);
        EXPECT_TRUE(engine::Input::GetButtonDown("Pause"));
        // Releasing the key and stepping a frame lets the second name register as a fresh press,
        // not as a button still held from the first.
        engine::Input::SetKey(key, false);
        Frames(1);
    }
}

}  // namespace
}  // namespace app
