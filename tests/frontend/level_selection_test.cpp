/*
 * Plays three level pickers, the loading indicators and the speed reset in scenes built from JSON
 * text. For a picker, a test stores a count, opens the scene and runs a frame; the component
 * brings the count into range, writes it back and opens that many buttons, which the checks read
 * from both store and widgets. In the mission picker a press then sets a static index, shows the
 * loading screen and waits before the scene load. Index, time scale and ad event are process-wide,
 * so tests set a known value or measure against a starting count.
 */
#include "frontend/level_selection.h"

#include <fmt/format.h>

#include "ads/mediation/ads_main_manager_controller.h"
#include "frontend/frontend_fixture.h"
#include "frontend/global_scripts.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace {

using frontend::GlobalScripts;
using frontend_test::FrontendTest;

// Twelve mission buttons, each locked with its overlay as first child, and a loading screen.
std::string MissionScene() {
    // Both strings grow in the same loop, so entry i - 1 of levelsContent is the button L with
    // number i.
    std::string buttons, refs;
    for (int i = 1; i <= 12; ++i) {
        // Each button starts shut with its lock showing, so an unlock has to change both. Doubled
        // braces are fmt's escape for a literal brace.
        buttons += fmt::format(
            R"({}{{"name": "L{}", "components": [{{"type": "Button", "interactable": false,
                "onClick": [{{"target": "/Selection", "method": "OnBtnLevel{}"}}]}}],
              "children": [{{"name": "Lock"}}]}})",
            i > 1 ? "," : "", i, i);
        refs += fmt::format(R"({}"/Canvas/L{}")", i > 1 ? "," : "", i);
    }
    return fmt::format(R"({{"name": "LevelSelection_LS3", "objects": [
      {{"name": "Selection", "components": [{{"type": "AudioSource", "playOnAwake": false}},
        {{"type": "MissionOneSelection_LS3", "loading": "/Canvas/Loading", "buttonSound": "button",
          "levelsContent": [{}]}}]}},
      {{"name": "Canvas", "children": [{}, {{"name": "Loading", "active": false}}]}}]}})",
                       refs, buttons);
}

class MissionSelection : public FrontendTest {
  protected:
    // The count has to be in the store before the scene loads, and the frame afterwards lets the
    // components act on it.
    void OpenWith(int tank1) {
        prefs.SetInt("Tank1", tank1);
        Open("LevelSelection_LS3", MissionScene());
        Frames(1);
    }
    // Counts the open buttons and, on the way, checks that each lock overlay shows exactly when
    // its button is shut. A count alone would miss a button opened under a visible lock.
    int Unlocked() {
        int n = 0;
        for (int i = 1; i <= 12; ++i) {
            const std::string b = fmt::format("/Canvas/L{}", i);
            const bool open = Obj(b)->GetComponent<engine::Button>()->interactable;
            EXPECT_EQ(open, !Shown(b + "/Lock")) << b << ": lock overlay out of step";
            n += open;
        }
        return n;
    }
};

TEST_F(MissionSelection, FreshInstallUnlocksOnlyMissionOneAndStoresIt) {
    Open("LevelSelection_LS3", MissionScene());
    Frames(1);
    EXPECT_EQ(Unlocked(), 1);
    EXPECT_TRUE(Obj("/Canvas/L1")->GetComponent<engine::Button>()->interactable);
    // The default of -1 tells a stored 1 from a key that was never written.
    EXPECT_EQ(prefs.GetInt("Tank1", -1), 1);
    EXPECT_TRUE(LogHas("Open Tanks1 Level: 0"));
}

// The cap is ten although the scene has twelve buttons, so 12 and 13 both come down to 10. Zero
// and negative counts come up to 1, which keeps the first mission playable. The corrected count
// must also be written back.
TEST_F(MissionSelection, StoredCountsAreNormalised) {
    struct Case {
        int stored, unlocked, kept;
    };
    for (const Case c : {Case{-3, 1, 1}, Case{0, 1, 1}, Case{4, 4, 4}, Case{10, 10, 10},
                         Case{12, 10, 10}, Case{13, 10, 10}}) {
        OpenWith(c.stored);
        EXPECT_EQ(Unlocked(), c.unlocked) << "Tank1 " << c.stored;
        EXPECT_EQ(prefs.GetInt("Tank1"), c.kept) << "Tank1 " << c.stored;
    }
    // Text under a key read as a number must end like a fresh install: one mission open and 1
    // stored over the text.
    prefs.SetString("Tank1", "lots");  // a damaged store
    Open("LevelSelection_LS3", MissionScene());
    Frames(1);
    EXPECT_EQ(Unlocked(), 1);
    EXPECT_EQ(prefs.GetInt("Tank1"), 1);
}

TEST_F(MissionSelection, MissionFourStartsTenSecondsLater) {
    OpenWith(5);
    // A leftover index that the press must overwrite. Button numbers start at 1 and the index at
    // 0, so mission four gives 3.
    GlobalScripts::CurrLevelIndex = 9;
    ASSERT_TRUE(Obj("/Canvas/L4")->GetComponent<engine::Button>()->Press());
    EXPECT_TRUE(Shown("/Canvas/Loading"));
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, 3);
    EXPECT_EQ(HostCalls("ADShowNative"), 1);
    EXPECT_EQ(Clicks("/Selection"), 1);
    // The two waits bracket the ten seconds: at 9.9 s the selection is still up, at 10.1 s the
    // level has loaded.
    Seconds(9.9f);
    EXPECT_EQ(ActiveScene(), "LevelSelection_LS3");
    Seconds(0.2f);
    EXPECT_EQ(ActiveScene(), "Scene_LS3");
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, 3);
}

TEST_F(MissionSelection, ASecondTapDuringTheWaitWins) {
    OpenWith(10);
    ASSERT_TRUE(Obj("/Canvas/L4")->GetComponent<engine::Button>()->Press());
    Seconds(4.f);
    ASSERT_TRUE(Obj("/Canvas/L7")->GetComponent<engine::Button>()->Press());
    // 4 + 6.1 = 10.1 s since the first press but just 6.1 s since the second. The load comes from
    // the first wait, while the index is the one the second press left: mission seven, so 6.
    Seconds(6.1f);  // the first wait ends
    EXPECT_EQ(ActiveScene(), "Scene_LS3");
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, 6);
}

TEST_F(MissionSelection, LockedButtonsDoNotStart) {
    // With two missions open, button three is the first locked one, the nearest case to the limit.
    OpenWith(2);
    EXPECT_FALSE(Obj("/Canvas/L3")->GetComponent<engine::Button>()->Press());
    EXPECT_FALSE(Shown("/Canvas/Loading"));
}

// Selection has build index 2, so back leads to index 1, PlayerSelection_LS3. The second half
// needs one frame and no ten-second wait to reach Scene_LS3.
TEST_F(MissionSelection, BackGoesOneBuildIndexDownAndLoadmainsceneAtOnce) {
    OpenWith(1);
    Obj("/Selection")->GetComponent<frontend::MissionOneSelection_LS3>()->OnBtnBack();
    Frames(1);
    EXPECT_EQ(ActiveScene(), "PlayerSelection_LS3");
    EXPECT_EQ(HostCalls("ADShowNative"), 1);

    OpenWith(1);
    Obj("/Selection")->GetComponent<frontend::MissionOneSelection_LS3>()->loadmainscene();
    Frames(1);
    EXPECT_EQ(ActiveScene(), "Scene_LS3");
}

// The scene-list variant and the unlock grid share the unlock loop with their own caps.
constexpr const char* kListScene = R"({"name": "LevelSelection_LS3", "objects": [
  {"name": "Selection", "components": [{"type": "AudioSource", "playOnAwake": false},
    {"type": "LevelSelection", "buttonSound": "button", "loading": "/Loading", "bg": "/Bg",
     "scroll": "/Scroll", "btns": "/Btns",
     "levelsContent": ["/Scroll/A", "/Scroll/B", "/Scroll/C"]}]},
  {"name": "Loading", "active": false}, {"name": "Bg"}, {"name": "Btns"},
  {"name": "Scroll", "children": [
    {"name": "A", "components": [{"type": "Button", "interactable": false}], "children": [{"name": "Lock"}]},
    {"name": "B", "components": [{"type": "Button", "interactable": false}], "children": [{"name": "Lock"}]},
    {"name": "C", "components": [{"type": "Button", "interactable": false}], "children": [{"name": "Lock"}]}]}]})";

TEST_F(FrontendTest, SceneListCapsAtThreeAndLoadsByName) {
    // Pairs of stored count and buttons open after clamping to 1 … 3: 9 becomes 3 and -4 becomes
    // 1.
    for (auto [stored, open] : {std::pair{0, 1}, {2, 2}, {9, 3}, {-4, 1}}) {
        prefs.SetInt("LevelOpen", stored);
        Open("LevelSelection_LS3", kListScene);
        Frames(1);
        EXPECT_EQ(prefs.GetInt("LevelOpen"), open) << stored;
        EXPECT_EQ(Obj("/Scroll/C")->GetComponent<engine::Button>()->interactable, open == 3);
        EXPECT_EQ(Shown("/Scroll/B/Lock"), open < 2) << stored;
        // The log carries the count as it was stored, before clamping, so 9 is logged as 9
        // although 3 is kept.
        EXPECT_TRUE(LogHas(fmt::format("Levlssss{}", stored)));
    }
    auto* list = Obj("/Selection")->GetComponent<frontend::LevelSelection>();
    list->ChangeScene("NoSuchScene");  // loads nothing: what it shows on the way stays
    EXPECT_TRUE(Shown("/Loading"));
    EXPECT_FALSE(Shown("/Bg"));
    EXPECT_FALSE(Shown("/Scroll"));
    EXPECT_FALSE(Shown("/Btns"));
    // The name is recorded even though the load fails, so levelLoaded tells what was asked for and
    // not what is running.
    EXPECT_EQ(frontend::LevelSelection::levelLoaded, "NoSuchScene");
    EXPECT_EQ(Clicks("/Selection"), 1);
    list->ChangeScene("MainMenu_LS3");
    Frames(1);
    EXPECT_EQ(ActiveScene(), "MainMenu_LS3");
    EXPECT_EQ(frontend::LevelSelection::levelLoaded, "MainMenu_LS3");
}

// Eight buttons named from R0, one more than the cap of seven, so there is one left to stay
// locked. The playerunlock list has a single entry, either the Hero object or null, which makes 0
// the one valid _currentID.
std::string GridScene(int currentId, bool withUnlock) {
    std::string buttons, refs;
    for (int i = 0; i < 8; ++i) {
        buttons += fmt::format(
            R"({}{{"name": "R{}", "components": [{{"type": "Button", "interactable": false}}],
               "children": [{{"name": "Lock"}}]}})",
            i ? "," : "", i);
        refs += fmt::format(R"({}"/Grid/R{}")", i ? "," : "", i);
    }
    return fmt::format(R"({{"name": "LevelSelection_LS3", "objects": [
      {{"name": "Selection", "components": [{{"type": "PlayerUnlockSelection",
        "levelsContent": [{}], "playerunlock": [{}], "nextbtn": "/Next", "_currentID": {}}}]}},
      {{"name": "Hero"}}, {{"name": "Next", "active": false}},
      {{"name": "Grid", "children": [{}]}}]}})",
                       refs, withUnlock ? R"("/Hero")" : "null", currentId, buttons);
}

TEST_F(FrontendTest, UnlockGridCapsAtSevenAndShowsNextForAnExistingEntry) {
    // 12 comes down to 7, which opens R0 to R6 and leaves R7 shut.
    prefs.SetInt("Tank1", 12);
    Open("LevelSelection_LS3", GridScene(0, true));
    Frames(1);
    EXPECT_EQ(prefs.GetInt("Tank1"), 7);
    EXPECT_TRUE(Obj("/Grid/R6")->GetComponent<engine::Button>()->interactable);
    EXPECT_FALSE(Obj("/Grid/R7")->GetComponent<engine::Button>()->interactable);
    EXPECT_TRUE(Shown("/Grid/R7/Lock"));
    EXPECT_TRUE(Shown("/Next"));

    // Three ways to have no entry: a null at a valid position, an index past the end of the
    // one-entry list, and a negative index.
    for (auto [id, unlock] : {std::pair{0, false}, {3, true}, {-1, true}}) {
        Open("LevelSelection_LS3", GridScene(id, unlock));
        // Next starts inactive in the scene, so it is switched on first; without this the check
        // below would pass even if the component did nothing.
        Obj("/Next")->SetActive(true);
        Frames(1);
        EXPECT_FALSE(Shown("/Next")) << "_currentID " << id;
    }
}

constexpr const char* kLoadingScene = R"({"name": "LevelSelection_LS3", "objects": [
  {"name": "Bar", "components": [{"type": "RadialProgressBar", "FillImage": "/Fill",
                                  "LoadingPercent": "/Percent"},
                                 {"type": "DemoSlider", "loading": "/Loading"}]},
  {"name": "Fill", "components": [{"type": "Image", "imageType": "Filled",
                                   "fillMethod": "Radial360", "fillAmount": 0}]},
  {"name": "Percent", "components": [{"type": "Text"}]},
  {"name": "Loading", "children": [{"name": "S", "components": [
    {"type": "Slider", "value": 0.7}]}]}]})";

TEST_F(FrontendTest, LoadingIndicatorsFillOverTenSecondsOfGameTime) {
    Open("LevelSelection_LS3", kLoadingScene);
    auto* slider = Obj("/Loading/S")->GetComponent<engine::Slider>();
    EXPECT_EQ(slider->value(), 0.f);  // set at creation
    Seconds(5.f);
    EXPECT_EQ(TextOf("/Percent"), "50%");
    // The slider gains 0.099 per second of game time, so 0.495 after five seconds, slightly behind
    // the percentage text.
    EXPECT_NEAR(slider->value(), 5 * 0.099f, 0.01f);
    // With the scale at 0 the three seconds add no game time, so the text must stay where it was.
    engine::Time::SetTimeScale(0.f);
    Seconds(3.f);
    EXPECT_EQ(TextOf("/Percent"), "50%");
    engine::Time::SetTimeScale(1.f);
    // Game time is now 5 + 5.1 = 10.1 s: past the ten seconds of the bar, while the slider stands
    // at 10.1 × 0.099 = 0.9999. The further 0.3 s takes it over 1, where it is held.
    Seconds(5.1f);
    EXPECT_EQ(TextOf("/Percent"), "Done!");
    EXPECT_EQ(Obj("/Fill")->GetComponent<engine::Image>()->fillAmount(), 1.f);
    EXPECT_LT(slider->value(), 1.f);  // about 10.1 s to fill
    Seconds(0.3f);
    EXPECT_EQ(slider->value(), 1.f);

    EXPECT_EQ(frontend::RadialProgressBar::Percent(0.f), "0%");
    // The text rounds to the nearest whole number: 37.5 gives 38. A fill of 0.999 therefore
    // already reads 100% before the bar is done.
    EXPECT_EQ(frontend::RadialProgressBar::Percent(0.375f), "38%");
    EXPECT_EQ(frontend::RadialProgressBar::Percent(0.999f), "100%");
}

TEST_F(FrontendTest, SpeedResetRunsASelectionAtNormalSpeed) {
    // The event is static and may hold handlers from elsewhere, so the checks count from here and
    // not from zero.
    const size_t before = ads::AdsMainManagerController::crossbtn.size();
    // Stopped before the scene opens, so a scale of 1 afterwards can come only from the component.
    engine::Time::SetTimeScale(0.f);
    Open("LevelSelection_LS3", R"({"name": "LevelSelection_LS3", "objects": [
      {"name": "Speed", "components": [{"type": "SelectionSpeedReset"}]}]})");
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_EQ(ads::AdsMainManagerController::crossbtn.size(), before + 1);
    ads::AdsMainManagerController::raise_fullinster_crossbtn_Event();  // does nothing, safely
    // Each visit's handler goes with its scene: no pile-up over a run.
    for (int visit = 0; visit < 3; ++visit) {
        Open("LevelSelection_LS3", R"({"name": "LevelSelection_LS3", "objects": [
          {"name": "Speed", "components": [{"type": "SelectionSpeedReset"}]}]})");
        EXPECT_EQ(ads::AdsMainManagerController::crossbtn.size(), before + 1);
    }
    // Leaving for a scene without the component must bring the count back to where it began.
    Open("MainMenu_LS3", R"({"name": "MainMenu_LS3", "objects": []})");
    EXPECT_EQ(ads::AdsMainManagerController::crossbtn.size(), before);
}

}  // namespace
