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

// Runs the shipped scene file rather than a small test scene, so the object paths used here must
// match that file.
class TouchControlsTest : public testing_support::WorldTest {
  protected:
    TouchControlsTest() { engine::PlayerPrefs::Use(&prefs); }
    ~TouchControlsTest() override { engine::PlayerPrefs::Use(nullptr); }

    void LoadGameplay(bool touch) {
        // The index is static, so a mission chosen by an earlier test would otherwise still be
        // selected.
        frontend::GlobalScripts::CurrLevelIndex = 0;
        std::ifstream in(std::string(BRAWLER_ASSET_DIR) + "/scenes/Scene_LS3.json");
        std::stringstream ss;
        ss << in.rdbuf();
        std::string scene = ss.str();
        const std::string keys = "\"touch\": false";
        // Also catches a file that did not open, since its text is empty. Without this check the
        // replace below would throw on npos.
        ASSERT_NE(scene.find(keys), std::string::npos);
        // Changes only the first match, and does so in the text before loading, so the components
        // start in touch mode instead of being switched later.
        if (touch) scene.replace(scene.find(keys), keys.size(), "\"touch\": true");
        ASSERT_NE(LoadSceneJson("Scene_LS3", scene), nullptr);
        // At works out button positions for the same 800 by 600; change one without the other and
        // the presses miss.
        Input::SetScreenSize({800.f, 600.f});
        Seconds(0.6f);
        ASSERT_TRUE(Obj("/Canvas/PlayButton")->GetComponent<engine::Button>()->Press());
        Frames(2);
    }
    bool Shown(const char* path) { return Obj(path)->activeInHierarchy(); }
    game::MoveBehaviour* Move() { return Obj("/Level/Hero")->GetComponent<game::MoveBehaviour>(); }
    game::FlyBehaviour* Fly() { return Obj("/Level/Hero")->GetComponent<game::FlyBehaviour>(); }
    // Where the named touch button is drawn on the 800 × 600 screen, the canvas scaler included.
    glm::vec2 At(const char* button) {
        const std::string path = std::string("/Canvas/Controls/GameControls/") + button;
        return Obj(path.c_str())
            ->GetComponent<engine::RectTransform>()
            ->ScreenRect({800.f, 600.f})
            .center();
    }

    engine::PrefStore prefs = engine::PrefStore::InMemory();
};

TEST_F(TouchControlsTest, KeysModeHidesThePanelsTouchModeShowsThem) {
    // Keys mode goes first and the scene is loaded anew for each mode, so the panels shown in the
    // second pass come from the touch setting.
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "keys");
        LoadGameplay(touch);
        EXPECT_EQ(Shown("/Canvas/Controls/Touch"), touch);
        EXPECT_EQ(Shown("/Canvas/Controls/GameControls"), touch);
    }
}

TEST_F(TouchControlsTest, HeldButtonsActWhileHeldAndClicksStrike) {
    LoadGameplay(true);
    // Press and release use the same pointer id, which ties the release to the press it ends.
    Input::PointerDown(-1, At("Run"));  // Run
    Frames(1);
    EXPECT_TRUE(Move()->run);
    Input::PointerUp(-1, At("Run"));
    Frames(1);
    EXPECT_FALSE(Move()->run);

    // Flight is switched by the press, not by the hold: letting go only stops the drain, and it
    // takes the second press further down to leave flight. Stamina follows the hold instead, with
    // get_staminarate false while the button is down and true again after the release.
    Input::PointerDown(-1, At("Fly"));  // Fly, held
    Frames(2);
    EXPECT_TRUE(Fly()->fly);
    auto* stamina = Obj("/Level/Hero")->GetComponent<game::Stamina_Controls>();
    EXPECT_FALSE(stamina->get_staminarate()) << "draining while held";
    Input::PointerUp(-1, At("Fly"));
    Frames(1);
    EXPECT_TRUE(stamina->get_staminarate());

    Input::PointerDown(-1, At("Fly"));  // Fly again: back to the ground
    Frames(2);
    Input::PointerUp(-1, At("Fly"));
    Frames(1);
    EXPECT_FALSE(Fly()->fly);
    Seconds(3.f);

    // Down and up come with no frame between them, so the click has to count even though no frame
    // ever sees the button held.
    Input::PointerDown(-1, At("Punch"));  // Punch, a click
    Input::PointerUp(-1, At("Punch"));
    Frames(1);
    const int punch = Obj("/Level/Hero")->GetComponent<engine::Animator>()->GetInteger("Punch");
    // Either punch animation is accepted, so the test does not depend on which one is picked.
    EXPECT_TRUE(punch == 1 || punch == 2) << punch;
    EXPECT_TRUE(Obj("/Level/Hero/Punch 1")->GetComponent<engine::Collider>()->enabled());
}

}  // namespace
}  // namespace combat_test
