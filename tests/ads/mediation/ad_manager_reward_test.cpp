// The ad manager's rewarded video: the request forms and their events, give_Reward, and the
// reward paid exactly once whatever the networks report.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ad_manager_fixture.h"
#include "ads/mediation/ad_routes.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/services/ad_presenter.h"

namespace ad_manager_testing {
namespace {

class RewardedVideo : public AdManagerTest {
  public:
    RewardedVideo() { QuorvantAds::VideoAd_RoundRobin = true; }
    engine::Subscription testRoute;  // a route a case registers over an adapter's
};

TEST_F(RewardedVideo, RequestFormsTryTheNetworksInTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(RewardedVideo&)> arrange;
        std::function<void(AdsMainManagerController&)> request;
        std::vector<std::string> events;
        std::vector<std::pair<std::string, std::string>> calls;     // network, op: made
        std::vector<std::pair<std::string, std::string>> notCalls;  // network, op: not made
    };
    auto first = [](AdsMainManagerController& m) { m.loadReward_VideoAd(); };
    auto second = [](AdsMainManagerController& m) { m.Load_RewardedVideoAd(); };
    const std::vector<Case> cases = {
        {"round robin off",
         [](auto&) { QuorvantAds::VideoAd_RoundRobin = false; },
         first,
         {"First RewardVideo Call", "RewardVideo StartApp"},
         {},
         {{"chartboost", "HasRewardedVideo"}, {"applovin", "LoadIncentInterstitial"}}},
        {"round robin off, StartApp disabled",
         [](auto&) {
             QuorvantAds::VideoAd_RoundRobin = false;
             QuorvantAds::AD_DisableStartApp = true;
         },
         first,
         {"First RewardVideo Call"},
         {},
         {}},
        {"Chartboost ready",
         [](auto& t) { t.Ready("chartboost", AdKind::Rewarded, "Default"); },
         first,
         {"First RewardVideo Call", "RewardVideo Chartboost"},
         {{"chartboost", "ShowRewardedVideo"}},
         {{"ironsource", "IsRewardedVideoAvailable"}, {"applovin", "IsIncentInterstitialReady"}}},
        {"StartApp and IronSource",
         [](auto& t) {
             ads::AdsStartappAdController::instance->is_videoAvailble = true;
             t.Ready("ironsource", AdKind::Rewarded, "DefaultRewardedVideo");
         },
         first,
         {"First RewardVideo Call", "RewardVideo StartApp", "RewardVideo ironsource"},
         {{"ironsource", "ShowRewardedVideo"}},
         {{"applovin", "IsIncentInterstitialReady"}}},
        {"nothing ready",
         [](auto&) {},
         first,
         {"First RewardVideo Call"},
         {{"chartboost", "CacheRewardedVideo"}, {"applovin", "LoadIncentInterstitial"}},
         {{"applovin", "ShowRewardedInterstitial"}}},
        {"Audience Network first",
         [](auto&) { ads::AdsFB_RewardVideoController::instance->isLoaded = true; },
         first,
         {"First RewardVideo Call", "RewardVideo Facebook"},
         {},
         {{"chartboost", "HasRewardedVideo"}}},
        // The second form stops at StartApp and never asks Chartboost.
        {"second form, StartApp",
         [](auto& t) {
             ads::AdsStartappAdController::instance->is_videoAvailble = true;
             t.Ready("ironsource", AdKind::Rewarded, "DefaultRewardedVideo");
         },
         second,
         {"First RewardVideo Call", "RewardVideo StartApp"},
         {},
         {{"ironsource", "ShowRewardedVideo"}, {"chartboost", "HasRewardedVideo"}}},
        {"second form, AppLovin",
         [](auto& t) {
             QuorvantAds::VideoAd_RoundRobin = false;  // ignored by this form
             t.Ready("chartboost", AdKind::Rewarded, "Default");
             t.Ready("applovin", AdKind::Rewarded, "default");
         },
         second,
         {"First RewardVideo Call", "RewardVideo Applovin"},
         {{"applovin", "ShowRewardedInterstitial"}},
         {{"chartboost", "ShowRewardedVideo"}}},
        // A network whose adapter is gone has no route: the chain passes it over.
        {"IronSource adapter gone",
         [](auto& t) {
             t.Ready("ironsource", AdKind::Rewarded, "DefaultRewardedVideo");
             t.Ready("applovin", AdKind::Rewarded, "default");
             engine::DestroyImmediate(
                 t.manager->gameObject()->template GetComponent<ads::IronSourceStart>());
         },
         first,
         {"First RewardVideo Call", "RewardVideo Applovin"},
         {{"applovin", "ShowRewardedInterstitial"}},
         {{"ironsource", "ShowRewardedVideo"}}},
        // Each row finds its route when it is reached: an adapter gone during the walk is passed
        // over too.
        {"IronSource adapter gone during the walk",
         [](auto& t) {
             t.Ready("ironsource", AdKind::Rewarded, "DefaultRewardedVideo");
             t.Ready("applovin", AdKind::Rewarded, "default");
             t.testRoute = ads::AdRoutes::Register(
                 ads::AdRouteKind::Rewarded,
                 {"startapp",
                  [] { return true; },
                  [&t] {
                      engine::DestroyImmediate(
                          t.manager->gameObject()->template GetComponent<ads::IronSourceStart>());
                  },
                  {},
                  "RewardVideo StartApp"});
         },
         first,
         {"First RewardVideo Call", "RewardVideo StartApp", "RewardVideo Applovin"},
         {{"applovin", "ShowRewardedInterstitial"}},
         {{"ironsource", "ShowRewardedVideo"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testRoute.Reset();
        QuorvantAds::Reset();
        QuorvantAds::VideoAd_RoundRobin = true;
        if (manager) engine::DestroyImmediate(manager->gameObject());
        Spawn();
        c.arrange(*this);
        Forget();
        c.request(*manager);
        EXPECT_EQ(Events(), c.events);
        for (const auto& [network, op] : c.calls) EXPECT_GE(Count(network, op), 1) << op;
        for (const auto& [network, op] : c.notCalls) EXPECT_EQ(Count(network, op), 0) << op;
    }
}

// The first request finds nothing but makes AppLovin load. That load stays pending until the test
// completes it, and only then can the second request show it.
TEST_F(RewardedVideo, ALaterRequestFindsAppLovinOnceItsLoadCompleted) {
    Spawn();
    manager->loadReward_VideoAd();
    Frames(1);
    bool completed = false;
    // Loads of other kinds may be waiting as well, so only the rewarded ones are completed.
    for (const auto& p : networks->client("applovin").pendingLoads())
        if (p.kind == AdKind::Rewarded) {
            networks->client("applovin").CompleteLoad(p.id, true);
            completed = true;
        }
    // Without a pending rewarded load the loop would do nothing, and the failure further down
    // would be harder to read.
    ASSERT_TRUE(completed);
    Frames(1);
    Forget();
    manager->loadReward_VideoAd();
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"First RewardVideo Call", "RewardVideo Applovin"}));
}

TEST_F(RewardedVideo, GiveRewardPaysEverySubscriberAndTheSecondFormDropsThem) {
    Spawn();
    int wallet = 0;
    OnReward([&] { wallet += 100; });
    manager->give_Reward();
    manager->give_Reward();
    EXPECT_EQ(wallet, 200);
    EXPECT_TRUE(LogHas("Manager Controller Give Reward."));
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "Video Reward"), 2);

    manager->removeall_rewardevent();
    manager->give_Reward();
    EXPECT_EQ(wallet, 200);

    OnReward([&] { wallet += 100; });
    manager->Load_RewardedVideoAd();
    manager->give_Reward();
    EXPECT_EQ(wallet, 200) << "subscribed before the second form: never paid";
}

// ---- the reward paid once ----

class RewardOnce : public AdManagerTest {
  protected:
    // AppLovin serves every rewarded view and reports in `order`.
    void SpawnReporting(engine::RewardOrder order) {
        QuorvantAds::VideoAd_RoundRobin = true;
        engine::AdSandbox sandbox = engine::AdSandbox::Defaults();
        for (auto& row : sandbox.rows) {
            row.rewardOrder = order;
            row.lateRewardSeconds = 1;
        }
        Spawn(sandbox);
    }
    // What a watch-video button does: one handler, then the request.
    void Watch() {
        manager->removeall_rewardevent();
        OnReward([this] { wallet += 100; });
        Ready("applovin", AdKind::Rewarded, "default");
        manager->loadReward_VideoAd();
    }
    int wallet = 0;
};

TEST_F(RewardOnce, EachCallbackOrderPaysACompletedViewOnce) {
    using O = engine::RewardOrder;
    struct Case {
        const char* name;
        O order;
        // Between the show and the end of the reports: a second request begins.
        bool nextRequestBeforeTheReward;
        int paid;
        const char* refusal;  // in the log, or null
    };
    const std::vector<Case> cases = {
        {"reward then close", O::RewardThenClose, false, 1, nullptr},
        {"close then reward", O::CloseThenReward, false, 1, nullptr},
        {"reward twice", O::RewardTwice, false, 1, "reward refused, already paid"},
        {"close without reward", O::CloseWithoutReward, false, 0, nullptr},
        {"late reward", O::LateReward, false, 1, nullptr},
        // Watched to the end: its reward still pays, once, and the next view pays its own.
        {"reward after the next request began", O::LateReward, true, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wallet = 0;
        if (manager) engine::DestroyImmediate(manager->gameObject());
        SpawnReporting(c.order);
        Watch();
        Frames(3);  // started, and the reports that come at once
        if (c.nextRequestBeforeTheReward) {
            networks->client("applovin").SetReady(AdKind::Rewarded, "default", false);
            manager->removeall_rewardevent();
            OnReward([this] { wallet += 100; });
            manager->loadReward_VideoAd();
        }
        Seconds(2);  // the late reward
        EXPECT_EQ(wallet, 100 * c.paid);
        EXPECT_EQ(manager->rewardsPaid(), c.paid);
        if (c.refusal) {
            EXPECT_TRUE(LogHas(c.refusal));
        }
        if (c.paid) {
            const auto lines = Fresh("reward");
            ASSERT_FALSE(lines.empty());
            EXPECT_TRUE(lines.front()["paid"].get<bool>());
        }
    }
}

// With a presenter the view stays up until it is closed, and Close is refused before the five
// seconds are over. The reward reports follow the close, not the end of the countdown.
TEST_F(RewardOnce, AViewOnScreenPaysOnceAfterItRanToItsEnd) {
    auto presenter = std::make_shared<engine::AdPresenter>(5, 0);
    engine::Services::Provide<engine::AdPresenter>(presenter);
    SpawnReporting(engine::RewardOrder::RewardThenClose);
    Watch();
    ASSERT_TRUE(presenter->up());
    // The game stands still under the video; the countdown keeps the close shut.
    for (int i = 0; i < 120; ++i)
        if (presenter->Hold(world)) presenter->Advance(delta);
    // The 120 steps make two seconds, so one step is a sixtieth of a second. The 240 that follow
    // bring it to six, past the five needed, and then Close succeeds.
    EXPECT_FALSE(presenter->Close()) << "two of five seconds";
    for (int i = 0; i < 240; ++i)
        if (presenter->Hold(world)) presenter->Advance(delta);
    EXPECT_EQ(wallet, 0) << "nothing is paid while the video is up";
    ASSERT_TRUE(presenter->Close());
    EXPECT_FALSE(presenter->Hold(world));
    Frames(3);
    EXPECT_EQ(wallet, 100);
    EXPECT_EQ(manager->rewardsPaid(), 1);
}

// The player watched it to the end: the reward pays once even when its scene is gone by then.
TEST_F(RewardOnce, AReportAfterItsSceneIsGoneStillPaysOnce) {
    SpawnReporting(engine::RewardOrder::LateReward);
    Watch();
    Frames(3);  // shown and closed; the reward is a second away
    LoadSceneJson("Other", R"({"name": "Other", "objects": [{"name": "Thing"}]})");
    Seconds(2);
    EXPECT_EQ(wallet, 100);
    EXPECT_EQ(manager->rewardsPaid(), 1);
    const auto lines = Fresh("reward");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back()["paid"].get<bool>());
    // The next view, asked for on this scene, pays its own.
    Watch();
    Seconds(2);
    EXPECT_EQ(wallet, 200);
    EXPECT_EQ(manager->rewardsPaid(), 2);
}

TEST_F(RewardOnce, ViewsNoRequestStartedAndReportsForUnknownViewsPayNothing) {
    SpawnReporting(engine::RewardOrder::RewardThenClose);
    // A report of a view this run never saw start.
    networks->ReportRewardedView(
        {engine::RewardedViewEvent::What::Reward, 999, "chartboost", "Default"});
    // No handler is subscribed in this test, so the wallet could not show a wrong payment. The
    // manager's own count can.
    EXPECT_EQ(manager->rewardsPaid(), 0);
    EXPECT_TRUE(LogHas("reward refused, a view this run did not start"));
}

}  // namespace
}  // namespace ad_manager_testing
