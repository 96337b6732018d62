// The touch layout of the real gameplay scene, pressed by the pointer as the mouse or a finger
// would: its panels show, the run and fly buttons act while held, the punch button strikes.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "frontend/global_scripts.h"
#include "game/combat/hero_controller.h"
#include "game/combat/power_modes.h"
#include "platform/input/input.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/world_fixture.h"

namespace combat_test {
namespace {

using engine::Input;

class TouchControlsTest : public testing_support::WorldTest {
  protected:
    TouchControlsTest() { engine::PlayerPrefs::Use(&prefs); }
    ~TouchControlsTest() override { engine::PlayerPrefs::Use(nullptr); }

    void LoadGameplay(bool touch) {
        frontend::GlobalScripts::CurrLevelIndex = 0;
        std::ifstream in(std::string(BRAWLER_ASSET_DIR) + "/scenes/Scene_LS3.json");
        std::stringstream ss;
        ss << in.rdbuf();
        std::string scene = ss.str();
        const std::string keys = "\"touch\": false";
        ASSERT_NE(scene.find(keys), std::string::npos);
        if (touch) scene.replace(scene.find(keys), keys.size(), "\"touch\": true");
        ASSERT_NE(LoadSceneJson("Scene_LS3", scene), nullptr);
        Input::SetScreenSize({800.f, 600.f});
        Seconds(0.6f);
        ASSERT_TRUE(Obj("/Canvas/PlayButton")->GetComponent<engine::Button>()->Press());
        Frames(2);
    }
    bool Shown(const char* path) { return Obj(path)->activeInHierarchy(); }
    game::MoveBehaviour* Move() { return Obj("/Level/Hero")->GetComponent<game::MoveBehaviour>(); }
    game::FlyBehaviour* Fly() { return Obj("/Level/Hero")->GetComponent<game::FlyBehaviour>(); }
    // The buttons panel's centre is at (600, 180) of an 800 × 600 screen.
    static glm::vec2 At(float x, float y) { return {600.f + x, 180.f + y}; }

    engine::PrefStore prefs = engine::PrefStore::InMemory();
};

TEST_F(TouchControlsTest, KeysModeHidesThePanelsTouchModeShowsThem) {
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "keys");
        LoadGameplay(touch);
        EXPECT_EQ(Shown("/Canvas/Controls/Touch"), touch);
        EXPECT_EQ(Shown("/Canvas/Controls/GameControls"), touch);
    }
}

TEST_F(TouchControlsTest, HeldButtonsActWhileHeldAndClicksStrike) {
    LoadGameplay(true);
    Input::PointerDown(-1, At(70, 15));  // Run
    Frames(1);
    EXPECT_TRUE(Move()->run);
    Input::PointerUp(-1, At(70, 15));
    Frames(1);
    EXPECT_FALSE(Move()->run);

    Input::PointerDown(-1, At(-70, -55));  // Fly, held
    Frames(2);
    EXPECT_TRUE(Fly()->fly);
    auto* stamina = Obj("/Level/Hero")->GetComponent<game::Stamina_Controls>();
    EXPECT_FALSE(stamina->get_staminarate()) << "draining while held";
    Input::PointerUp(-1, At(-70, -55));
    Frames(1);
    EXPECT_TRUE(stamina->get_staminarate());

    Input::PointerDown(-1, At(-70, -55));  // Fly again: back to the ground
    Frames(2);
    Input::PointerUp(-1, At(-70, -55));
    Frames(1);
    EXPECT_FALSE(Fly()->fly);
    Seconds(3.f);

    Input::PointerDown(-1, At(-70, 85));  // Punch, a click
    Input::PointerUp(-1, At(-70, 85));
    Frames(1);
    const int punch = Obj("/Level/Hero")->GetComponent<engine::Animator>()->GetInteger("Punch");
    EXPECT_TRUE(punch == 1 || punch == 2) << punch;
    EXPECT_TRUE(Obj("/Level/Hero/Punch 1")->GetComponent<engine::Collider>()->enabled());
}

}  // namespace
}  // namespace combat_test
