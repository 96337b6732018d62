/*
 * Drives the main menu's methods directly and checks what they show, which scene follows, and what
 * reaches the host, the store links and the click record. Every test opens the same small menu
 * scene, since the script works on its objects by path. The start-up test first sets the game
 * speed and two static ad flags wrongly, then expects the opening scene to correct them.
 */
#include "frontend/main_menu.h"

#include "ads/mediation/native_ad_test.h"
#include "ads/promo/full_inster_image_controller.h"
#include "frontend/frontend_fixture.h"
#include "platform/core/world.h"

namespace {

using frontend_test::FrontendTest;

constexpr const char* kMenu = R"({"name": "MainMenu_LS3", "objects": [
  {"name": "Menu", "components": [{"type": "AudioSource", "playOnAwake": false},
    {"type": "MainMenu_LS3", "dialogexit": "/Exit", "play": "/Play", "feedback": "/Feedback",
     "exitbt": "/ExitButton", "playerobj1": "/Hero", "buttonSound": "button"},
    {"type": "MainMenuStartUp"}]},
  {"name": "Exit", "active": false}, {"name": "Play"}, {"name": "Feedback"},
  {"name": "ExitButton"}, {"name": "Hero"}]})";

class MainMenu : public FrontendTest {
  protected:
    frontend::MainMenu_LS3* Menu() { return Obj("/Menu")->GetComponent<frontend::MainMenu_LS3>(); }
    // The exit dialog and the four menu elements exclude each other, so one flag describes all
    // five.
    void ExpectMenuShown(bool shown) {
        for (const char* p : {"/Play", "/Feedback", "/ExitButton", "/Hero"})
            EXPECT_EQ(Shown(p), shown) << p;
        EXPECT_EQ(Shown("/Exit"), !shown);
    }
};

TEST_F(MainMenu, ExitThenNoRestoresAllFourElements) {
    Open("MainMenu_LS3", kMenu);
    Menu()->Exit();
    ExpectMenuShown(false);
    Menu()->ButtonNo();
    ExpectMenuShown(true);
    // Exit and No click once each.
    EXPECT_EQ(Clicks("/Menu"), 2);
    EXPECT_EQ(HostCalls("ADShowQuit"), 0);
    Menu()->ButtonYes();
    EXPECT_EQ(HostCalls("ADShowQuit"), 1);
    EXPECT_EQ(ActiveScene(), "MainMenu_LS3");  // the host side ends the app
}

TEST_F(MainMenu, PlayAndContinueOpenTheCharacterSelectionOnlyPlayShowsTheAd) {
    Open("MainMenu_LS3", kMenu);
    Menu()->Continue();
    Frames(1);
    EXPECT_EQ(ActiveScene(), "PlayerSelection_LS3");
    EXPECT_EQ(HostCalls("ADShowNative"), 0);
    // Continue left the menu, so it is opened anew; Menu() looks the component up at each call and
    // therefore finds the new one.
    Open("MainMenu_LS3", kMenu);
    Menu()->Play();
    Frames(1);
    EXPECT_EQ(ActiveScene(), "PlayerSelection_LS3");
    EXPECT_EQ(HostCalls("ADShowNative"), 1);
    // The click record spans both visits: one for Continue, one for Play.
    EXPECT_EQ(Clicks("/Menu"), 2);
}

TEST_F(MainMenu, FeedbackAndMoreAppsOpenStorePages) {
    Open("MainMenu_LS3", kMenu);
    Menu()->FeedBack();
    Menu()->moreapps();
    ASSERT_EQ(links->opened.size(), 2u);
    EXPECT_NE(links->opened[0], links->opened[1]);
    EXPECT_EQ(Clicks("/Menu"), 2);
}

TEST_F(MainMenu, StartUpResetsSpeedAndTheAdFlags) {
    engine::Time::SetTimeScale(0.f);
    // Both flags start at the opposite of what is expected below, so the start-up script must have
    // written them.
    ads::NativeAdTest::native_Start = false;
    ads::FullInster_ImageController::isLoadingScene = true;
    Open("MainMenu_LS3", kMenu);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_TRUE(ads::NativeAdTest::native_Start);
    EXPECT_FALSE(ads::FullInster_ImageController::isLoadingScene);
    Seconds(1.f);
    EXPECT_GT(engine::Time::time(), 0.9f);
}

}  // namespace
