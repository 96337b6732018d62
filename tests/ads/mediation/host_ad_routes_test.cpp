// The desktop host activity's ad methods reach the ad manager; the ad-manager template; the
// decision log named on the command line.

#include "ads/mediation/host_ad_routes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ad_manager_fixture.h"
#include "ads/mediation/advertising_system.h"
#include "app/startup.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/services/ad_presenter.h"
#include "platform/services/host_activity.h"

namespace ad_manager_testing {
namespace {

// Checks that the game's static ad calls on ads::AdvertisingSystem travel through the desktop host
// to the ad manager, and what the manager then decides. The fixture provides the host and routes
// its ad methods before any manager exists, so a test can call with and without one; Spawn brings
// the manager in. Tests then clear what was recorded, make one call and read the decisions it
// left. Settings, services and the quit flag are shared by the whole process, so their order and
// their resetting matter. The last two tests use the base fixture directly, for the manager's
// template and the log file.
class HostRoutes : public AdManagerTest {
  protected:
    HostRoutes() {
        // Unpaced unless a test asks for pacing.
        engine::Settings::Set("interstitialGraceSeconds", 0);
        engine::Settings::Set("interstitialIntervalSeconds", 0);
        engine::Services::Provide<engine::HostActivity>(host);
        ads::RouteHostAdMethods(*host);
    }
    // The pacing values are static and would otherwise carry over into later tests.
    ~HostRoutes() override { engine::Settings::Clear(); }
    // Initialised before the constructor body runs, which provides and routes it.
    std::shared_ptr<engine::DesktopHostActivity> host =
        std::make_shared<engine::DesktopHostActivity>();
};

TEST_F(HostRoutes, EachAdMomentOfTheGameGoesToTheManager) {
    struct Case {
        const char* method;
        void (*call)();
        const char* kind;       // of the manager's request decision, or null
        const char* placement;  // of an interstitial request
    };
    const std::vector<Case> cases = {
        {"ADShowTable", ads::AdvertisingSystem::ADShowTable, "interstitial", "SELECTION"},
        {"ADShowNativeCall", ads::AdvertisingSystem::ADShowNativeCall, "interstitial", "GP"},
        {"ADShowNative", ads::AdvertisingSystem::ADShowNative, "banner", nullptr},
        {"HideBanner", ads::AdvertisingSystem::HideBanner, nullptr, nullptr},
        {"ADShowMoreExciting", ads::AdvertisingSystem::ADShowMoreExciting, nullptr, nullptr},
    };
    // Before the splash spawned the manager: the log line and nothing else.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        c.call();
        // With no manager the call must still be harmless: it leaves no decision, only the host's
        // log line.
        EXPECT_TRUE(Decisions().empty());
        EXPECT_TRUE(LogHas(std::string("Host activity (none on the desktop): ") + c.method));
    }
    Spawn();
    QuorvantAds::Ad_RoundRobin = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Clears the previous case's decisions, so the single request expected below can only come
        // from this call.
        Forget();
        c.call();
        const auto requests = Fresh("request");
        // A null kind means the call must not ask for an ad at all; moving on here also avoids
        // indexing an empty list.
        if (!c.kind) {
            EXPECT_TRUE(requests.empty());
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0]["kind"], c.kind);
        if (c.placement) {
            EXPECT_EQ(requests[0]["placement"], c.placement);
        }
    }
    // The loop proved only that HideBanner requests nothing; this second call checks that it does
    // reach the manager and the banner network.
    Forget();
    ads::AdvertisingSystem::HideBanner();
    EXPECT_EQ(Fresh("banner-hide").size(), 1u);
    EXPECT_EQ(Count("applovin", "HideAd"), 1);
}

TEST_F(HostRoutes, QuitWithoutAManagerOrWithNothingShownEndsAtOnce) {
    ads::AdvertisingSystem::ADShowQuit();
    EXPECT_TRUE(engine::Application::quitRequested());
    // The flag stays set once raised, so without this reset the second half would pass on the
    // first half's quit.
    engine::Application::ResetQuit();

    Spawn();
    ads::AdvertisingSystem::ADShowQuit();
    EXPECT_TRUE(engine::Application::quitRequested());
    // No network was made ready, yet the exit placement is still requested once before the game
    // quits.
    ASSERT_EQ(Fresh("request").size(), 1u);
    EXPECT_EQ(Fresh("request")[0]["placement"], "EXIT");
}

TEST_F(HostRoutes, QuitWaitsForTheExitInterstitialToClose) {
    auto presenter = std::make_shared<engine::AdPresenter>(5, 0);
    engine::Services::Provide<engine::AdPresenter>(presenter);
    QuorvantAds::Ad_RoundRobin = true;
    Spawn();
    Ready("chartboost", AdKind::Interstitial, "Default");
    ads::AdvertisingSystem::ADShowQuit();
    ASSERT_TRUE(presenter->up());
    EXPECT_FALSE(engine::Application::quitRequested()) << "the player sees the exit ad first";
    // The frame loop holds the world under the ad, then lets it go when it closes.
    for (int i = 0; i < 60; ++i)
        if (!presenter->Hold(world)) world.Step(delta);
    // The loop above steps the world only when Hold returns false, so sixty rounds under an open
    // ad must not bring the quit about.
    EXPECT_FALSE(engine::Application::quitRequested());
    ASSERT_TRUE(presenter->Close());
    // The quit flag is read only after this Hold, so the test does not settle whether Close or the
    // next frame raises it.
    EXPECT_FALSE(presenter->Hold(world));
    EXPECT_TRUE(engine::Application::quitRequested());
}

// Interstitials are capped as mediation layers cap them: none in the run's first minutes, then
// at least the interval after the last one that came up; the exit quits at once when paced.
TEST_F(HostRoutes, InterstitialsArePacedAndTheDecisionLogSaysSo) {
    auto presenter = std::make_shared<engine::AdPresenter>(5, 0);
    engine::Services::Provide<engine::AdPresenter>(presenter);
    // Replaces the fixture's zeros, and does so before Spawn.
    engine::Settings::Set("interstitialGraceSeconds", 120);
    engine::Settings::Set("interstitialIntervalSeconds", 90);
    QuorvantAds::Ad_RoundRobin = true;
    Spawn();
    Ready("chartboost", AdKind::Interstitial, "Default");
    // Runs the world in half-second steps up to a given clock time. The clock moves only while
    // Hold returns false, so an ad left open would keep this loop from ending.
    const auto at = [&](double seconds) {
        while (world.clock.realtimeSinceStartup < seconds)
            if (!presenter->Hold(world)) world.Step(0.5f);
    };
    struct Step {
        double at;
        void (*call)();
        bool shown;
    };
    // Times must ascend, as the clock cannot go back. 10 and 119 fall inside the 120 s grace; 121
    // is past it. 200 is 79 s after that ad, short of 90, while 212 is 91 s after it. The refusal
    // at 200 must not restart the interval, or 212 would be only 12 s on and refused too.
    const Step steps[] = {
        {10, ads::AdvertisingSystem::ADShowTable, false},  // the first two minutes
        {119, ads::AdvertisingSystem::ADShowNativeCall, false},
        {121, ads::AdvertisingSystem::ADShowTable, true},
        {200, ads::AdvertisingSystem::ADShowNativeCall, false},  // 79 s after the last
        {212, ads::AdvertisingSystem::ADShowNativeCall, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        at(s.at);
        Forget();
        s.call();
        EXPECT_EQ(presenter->up(), s.shown);
        // Each call leaves exactly one of the two: a paced decision or a request.
        EXPECT_EQ(Fresh("paced").size(), s.shown ? 0u : 1u);
        EXPECT_EQ(Fresh("request").size(), s.shown ? 1u : 0u);
        EXPECT_EQ(LogHas("passed over for pacing"), !s.shown);
        if (presenter->up()) {
            ASSERT_TRUE(presenter->Close());
        }
        // Keeps an ad ready for the next step, so a refusal there can only be due to pacing.
        Ready("chartboost", AdKind::Interstitial, "Default");
    }
    // Rewarded videos, which the player asks for, are not paced.
    Forget();
    // The clock still stands where the last interstitial came up, so an interstitial would be
    // refused here.
    manager->loadReward_VideoAd();
    EXPECT_EQ(Fresh("request").size(), 1u);
    EXPECT_TRUE(Fresh("paced").empty());
    // The exit right after an ad: no second one, the game quits at once.
    Forget();
    ads::AdvertisingSystem::ADShowQuit();
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_EQ(Fresh("paced").size(), 1u);
    engine::Application::ResetQuit();
}

// ---- the template ----

TEST_F(AdManagerTest, TheTemplateHoldsTheManagerAndEveryAdapterForTheWholeRun) {
    // The asset path is process-wide; it is put back at the end of the test.
    const std::string saved = engine::Application::assetPath();
    engine::Application::SetAssetPath(BRAWLER_ASSET_DIR);
    networks = engine::AdNetworks::Manual();
    engine::Services::Provide<engine::AdNetworks>(networks);
    engine::GameObject* t = world.Template("AdManager");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(engine::Instantiate(t), nullptr);
    Frames(1);
    EXPECT_NE(AdsMainManagerController::instance, nullptr);
    EXPECT_TRUE(ads::AdsManagerMainMenu::instance);
    EXPECT_TRUE(ads::AdsFBInterstitialController::instance);
    EXPECT_TRUE(ads::AdsFB_RewardVideoController::instance);
    EXPECT_TRUE(ads::AdsFB_BannerController::instance);
    EXPECT_TRUE(ads::AdsChartboostController::instance);
    EXPECT_TRUE(ads::AdsStartappAdController::instance);
    EXPECT_TRUE(ads::AdsOrreryAdsController::instance);
    EXPECT_TRUE(ads::OrreryBanner::BannerAds_ins);
    EXPECT_TRUE(ads::ApplovinMainMenu::ApplovinMainMenu_ins);
    EXPECT_TRUE(ads::AdsUtils::instance);

    // An empty scene, so whatever is still there afterwards was carried over and not created by
    // the new scene.
    LoadSceneJson("Next", R"({"name": "Next", "objects": []})");
    Frames(1);
    EXPECT_NE(AdsMainManagerController::instance, nullptr) << "kept across scene loads";
    EXPECT_TRUE(ads::ApplovinMainMenu::ApplovinMainMenu_ins);
    engine::Application::SetAssetPath(saved);
}

// ---- the decision log of --ad-log ----

TEST_F(AdManagerTest, DecisionLogFileFromTheCommandLine) {
    // Leaves no decision log in place, so the file can only be written through what ConnectAdLayer
    // sets up.
    engine::Services::Provide<engine::AdDecisionLog>(nullptr);
    engine::Services::Provide<engine::HostActivity>(
        std::make_shared<engine::DesktopHostActivity>());
    const std::string file = tempDir + "/run.jsonl";
    // Connected before the manager is spawned, so its first decision is already logged.
    app::ConnectAdLayer(file);
    Spawn();
    manager->Load_Instertitial_GP_Ad();
    // Read while the manager is still alive, so the line must have reached the file by now and not
    // only at shutdown.
    std::ifstream in(file);
    std::string first;
    // The first line must be the request itself: spawning the manager may not log a decision
    // before it.
    ASSERT_TRUE(std::getline(in, first));
    const auto j = nlohmann::json::parse(first);
    EXPECT_EQ(j["decision"], "request");
    EXPECT_EQ(j["placement"], "GP");
    EXPECT_TRUE(j.contains("frame"));
}

}  // namespace
}  // namespace ad_manager_testing
