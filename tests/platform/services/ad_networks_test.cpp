// The simulated ad networks: seeded fills, loads on the unscaled clock, the rewarded view's
// callback orders, the "adSandbox" setting and the consent hand-over.

#include "platform/services/ad_networks.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/settings.h"
#include "platform/services/ad_presenter.h"
#include "platform/services/services.h"
#include "support/world_fixture.h"

namespace {

using engine::AdKind;
using engine::AdNetworks;
using engine::AdSandbox;
using engine::RewardedViewEvent;
using engine::RewardOrder;

// Every network fills `fill` of its loads after `load` seconds and never fails a show.
AdSandbox Uniform(double fill, double load) {
    // Only the three fill rates, the load time and the show failure are overwritten. Everything
    // else in a row, such as its reward order, stays at the default, so a test that depends on one
    // of those sets it itself.
    AdSandbox s = AdSandbox::Defaults();
    for (auto& r : s.rows) {
        r.fillInterstitial = r.fillRewarded = r.fillBanner = fill;
        r.loadSeconds = load;
        r.showFailure = 0;
    }
    return s;
}

// Tests that need frames and services go through Make; others build an AdNetworks on the stack and
// move its clock with Tick, with no world involved.
class AdNetworksTest : public testing_support::WorldTest {
  protected:
    // Services outlive a single test, so what Make provided is dropped here. This body runs before
    // the base fixture is torn down, while the world the networks were attached to still exists.
    ~AdNetworksTest() override { engine::Services::Reset(); }
    // Attaching to the world lets Frames and Seconds move the loads on. The instance is shared
    // between the service registry and the caller, so the returned pointer stays good after a
    // Services::Reset.
    std::shared_ptr<AdNetworks> Make(AdSandbox s, uint32_t seed = 1) {
        auto n = std::make_shared<AdNetworks>(std::move(s), seed);
        n->Attach(world);
        engine::Services::Provide<AdNetworks>(n);
        return n;
    }
};

// The fills of `loads` Audience Network loads, in the order they were asked for.
std::vector<bool> Fills(AdNetworks& n, int loads) {
    // The handlers below hold a reference to this vector. It is declared before the ads, so they
    // are destroyed first and no handler is left pointing at a dead vector.
    std::vector<bool> out;
    // Keeps each ad object alive until after the Tick, since the handlers that record the results
    // live in those objects.
    std::vector<std::unique_ptr<engine::AudienceInterstitialAd>> ads;
    for (int i = 0; i < loads; ++i) {
        ads.push_back(n.audience().CreateInterstitialAd(fmt::format("P{}", i)));
        auto* ad = ads.back().get();
        ad->InterstitialAdDidLoad = [&out] { out.push_back(true); };
        ad->InterstitialAdDidFailWithError = [&out](const std::string&) { out.push_back(false); };
        ad->LoadAd();
    }
    // Counted from the network's own clock, because a caller may have moved it already: the busy
    // instance below stands at 124 when it gets here, so this ticks to 134. Ten seconds outlast
    // the one-second loads the callers set up.
    n.Tick(n.now() + 10);
    return out;
}

TEST_F(AdNetworksTest, TheSameSeedDecidesTheSameAndTheGameRandomIsUntouched) {
    engine::Random::InitState(42);
    // The first draw after seeding with 42, taken with no ad traffic. The same seed is set again
    // below, so the first draw after the ad loads must equal this one if they took nothing from
    // the shared generator.
    const float gameDrawAlone = engine::Random::value();

    engine::Random::InitState(42);
    AdNetworks a(Uniform(0.5, 1), 7), b(Uniform(0.5, 1), 7), c(Uniform(0.5, 1), 8);
    const std::vector<bool> fa = Fills(a, 40), fb = Fills(b, 40), fc = Fills(c, 40);
    // Checked first, so that the comparisons below are between full lists: each of the forty loads
    // reported once, filled or not.
    ASSERT_EQ(fa.size(), 40u);
    EXPECT_EQ(fa, fb);
    EXPECT_NE(fa, fc);
    // About half fill, not all or none.
    const auto filled = std::count(fa.begin(), fa.end(), true);
    // At a rate of 0.5, forty loads fill 20 on average with a standard deviation of about 3.2, so
    // the limits of 9 to 31 lie more than three deviations out on either side.
    EXPECT_GT(filled, 8);
    EXPECT_LT(filled, 32);
    // Forty ad draws later the game's own generator gives what it would have anyway.
    EXPECT_EQ(engine::Random::value(), gameDrawAlone);
    // Nor does another network's traffic move Audience Network's decisions.
    AdNetworks busy(Uniform(0.5, 1), 7);
    for (int i = 0; i < 25; ++i) {
        busy.ironsource().LoadInterstitial();
        busy.Tick(100.0 + i);
    }
    EXPECT_EQ(Fills(busy, 40), fa);
}

TEST_F(AdNetworksTest, LoadsFinishAfterTheirTimeOnTheUnscaledClockAlsoAtTimeScaleZero) {
    // A certain fill after 4 seconds. The checks at 3.9 and 4.1 seconds bracket that moment, which
    // shows both that the load is not early and that the zero time scale does not hold it back.
    auto n = Make(Uniform(1, 4));
    world.SetTimeScale(0);
    auto& cb = n->chartboost();
    cb.CacheInterstitial();
    cb.CacheInterstitial();  // under way already: no second load
    EXPECT_EQ(n->client("chartboost").pendingLoads().size(), 1u);
    Seconds(3.9f);
    EXPECT_FALSE(cb.HasInterstitial());
    Seconds(0.2f);
    EXPECT_TRUE(cb.HasInterstitial());
    EXPECT_EQ(world.clock.time, 0.0);  // the game clock stood still all along
}

TEST_F(AdNetworksTest, EachRewardOrderArrivesAsTheRowSays) {
    using W = RewardedViewEvent::What;
    struct Case {
        RewardOrder order;
        std::vector<W> now;    // right after the close
        std::vector<W> later;  // `lateRewardSeconds` on
    };
    const Case cases[] = {
        {RewardOrder::RewardThenClose, {W::Started, W::Reward, W::Closed}, {}},
        {RewardOrder::CloseThenReward, {W::Started, W::Closed, W::Reward}, {}},
        {RewardOrder::RewardTwice, {W::Started, W::Reward, W::Reward, W::Closed}, {}},
        {RewardOrder::CloseWithoutReward, {W::Started, W::Closed}, {}},
        {RewardOrder::LateReward, {W::Started, W::Closed}, {W::Reward}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(engine::RewardOrderName(c.order)));
        // A certain fill with no load time, so that two frames are enough for the video to be
        // ready and only the reward order differs between cases.
        AdSandbox s = Uniform(1, 0);
        for (auto& r : s.rows) r.rewardOrder = c.order;
        auto n = Make(s);
        auto presenter = std::make_shared<engine::AdPresenter>(5, 0);
        engine::Services::Provide<engine::AdPresenter>(presenter);

        std::vector<W> seen;
        std::vector<uint64_t> ids;
        engine::Subscription sub = n->ListenRewardedViews([&](const RewardedViewEvent& e) {
            // Only the kinds are compared with the case's lists; the ids are gathered apart
            // because they are checked over the whole view.
            seen.push_back(e.what);
            ids.push_back(e.viewId);
            EXPECT_EQ(e.network, "chartboost");
        });
        int completions = 0;
        engine::Subscription done = n->chartboost().SubscribeDidCompleteRewardedVideo(
            [&](const std::string& location, int) {
                EXPECT_EQ(location, "Default");
                ++completions;
            });
        n->chartboost().CacheRewardedVideo();
        Frames(2);
        ASSERT_TRUE(n->chartboost().HasRewardedVideo());
        n->chartboost().ShowRewardedVideo();
        EXPECT_FALSE(n->chartboost().HasRewardedVideo());
        // A false result means the world did not step, because the ad holds it. The presenter is
        // therefore advanced directly on the next line instead of through Frames.
        ASSERT_FALSE(engine::StepOrHold(world, delta));  // up at once, held from this frame
        // The same 5 the presenter was made with, after which Close is accepted.
        presenter->Advance(5);
        ASSERT_TRUE(presenter->Close());
        Frames(2);
        EXPECT_EQ(seen, c.now);
        // Only the kinds are cleared. The ids are kept, so the check below also covers a reward
        // that comes after the close.
        seen.clear();
        Seconds(2.1f);  // the row's lateRewardSeconds
        EXPECT_EQ(seen, c.later);
        // One view, one id; the package's own completion once per reward.
        EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [&](uint64_t id) { return id == ids[0]; }));
        // The expected number comes from the case itself: two for RewardTwice, none for
        // CloseWithoutReward, and one for LateReward, whose reward is in the later list.
        const auto rewards = std::count(c.now.begin(), c.now.end(), W::Reward) +
                             std::count(c.later.begin(), c.later.end(), W::Reward);
        EXPECT_EQ(completions, rewards);
        // Each case provides its own networks and presenter, so the previous pair is removed
        // before the next round.
        engine::Services::Reset();
    }
}

TEST_F(AdNetworksTest, AFailedShowStartsNoViewAndSpendsTheAd) {
    AdSandbox s = Uniform(1, 0);
    for (auto& r : s.rows) r.showFailure = 1;
    auto n = Make(s);
    // A presenter is provided so that the failure comes from the row's showFailure of 1, and so
    // that the test can see that nothing was put on the screen.
    auto presenter = std::make_shared<engine::AdPresenter>();
    engine::Services::Provide<engine::AdPresenter>(presenter);
    int views = 0;
    engine::Subscription sub = n->ListenRewardedViews([&](const RewardedViewEvent&) { ++views; });
    n->applovin().LoadIncentInterstitial();
    Frames(2);
    ASSERT_TRUE(n->applovin().IsIncentInterstitialReady());
    n->applovin().ShowRewardedInterstitial();
    Frames(2);
    EXPECT_FALSE(presenter->up());
    // The loaded ad is gone although it was never seen, so another show needs another load.
    EXPECT_FALSE(n->applovin().IsIncentInterstitialReady());
    EXPECT_EQ(views, 0);
    EXPECT_EQ(n->applovin().events,
              (std::vector<std::string>{"LOADEDREWARDED", "DISPLAYFAILEDREWARDED"}));
}

class AppLovinListener : public engine::Behaviour {
  public:
    std::vector<std::string> received;
    void onAppLovinEventReceived(std::string ev) { received.push_back(std::move(ev)); }
};
// The ad side is given only an object's name, so the method has to be registered by name here for
// the event to reach it.
REFLECT(AppLovinListener, methods(onAppLovinEventReceived))

TEST_F(AdNetworksTest, AppLovinSendsItsEventsByNameToTheListenerObject) {
    AdSandbox s = Uniform(1, 1);
    // The row is picked by position, so a change in the order of the default rows would give this
    // reward order to another network.
    s.rows[6].rewardOrder = RewardOrder::RewardThenClose;
    auto n = Make(s);
    world.SetActiveScene(world.CreateScene("MainMenu_LS3"));
    auto* listener = engine::GameObject::Create("MainMenu_LS3")->AddComponent<AppLovinListener>();
    auto& al = n->applovin();
    al.SetUnityAdListener("MainMenu_LS3");
    al.PreloadInterstitial();
    al.LoadIncentInterstitial();
    EXPECT_TRUE(listener->received.empty());  // a load takes its time
    Seconds(1.1f);
    EXPECT_EQ(listener->received, (std::vector<std::string>{"LOADED", "LOADEDREWARDED"}));
    listener->received.clear();
    al.ShowRewardedInterstitial();  // no presenter: watched to its end at once
    Frames(2);
    // The reward comes before the hidden event, as RewardThenClose asks.
    EXPECT_EQ(listener->received,
              (std::vector<std::string>{"VIDEOBEGAN", "REWARDAPPROVEDINFO|10|coins", "VIDEOSTOPPED",
                                        "HIDDENREWARDED"}));
}

TEST_F(AdNetworksTest, ADisposedAudienceAdHearsNothingMore) {
    // Loads here end only when the test calls CompleteLoad, which lets it choose the outcome and
    // the moment, including a moment after the dispose.
    auto n = AdNetworks::Manual();
    n->Attach(world);
    auto ad = n->audience().CreateInterstitialAd("FB_custom");
    std::vector<std::string> heard;
    ad->InterstitialAdDidLoad = [&] { heard.push_back("loaded"); };
    ad->InterstitialAdDidFailWithError = [&](const std::string& e) { heard.push_back(e); };
    ad->LoadAd();
    auto& core = n->client("audience");
    ASSERT_EQ(core.pendingLoads().size(), 1u);
    core.CompleteLoad(core.pendingLoads()[0].id, false, "No fill");
    Frames(1);
    EXPECT_EQ(heard, std::vector<std::string>{"No fill"});

    ad->LoadAd();
    // The first load has left the list, so the second stands at index 0. Its id is noted now
    // because the dispose removes the entry.
    const uint64_t second = core.pendingLoads().at(0).id;
    ad->Dispose();
    core.CompleteLoad(second, true);  // gone with the dispose: nothing to finish
    Frames(1);
    EXPECT_EQ(heard, std::vector<std::string>{"No fill"});
    EXPECT_FALSE(ad->IsValid());
    // The log holds what the game asked of the network; the test's own CompleteLoad calls do not
    // appear in it.
    EXPECT_EQ(core.Ops(),
              (std::vector<std::string>{"CreateInterstitialAd", "LoadAd", "LoadAd", "Dispose"}));
    // The service may end before an ad object does.
    n.reset();
    ad.reset();
}

// As the Audience Network adapter walks its identifiers: each failure replaces the ad object
// from inside the failure's own handler.
TEST_F(AdNetworksTest, AnAudienceAdReplacedInsideItsOwnHandlerGoesOnSafely) {
    // Nothing fills and each load takes half a second, so the three failures in a row need about
    // 1.5 of the 2 seconds given below.
    auto n = Make(Uniform(0, 0.5));
    const std::vector<std::string> ids{"FB_custom", "FB_plain", "FB_all"};
    std::vector<std::string> failures;
    std::unique_ptr<engine::AudienceInterstitialAd> ad;
    // A std::function captured by reference, so that the lambda can call itself. It has to stay in
    // scope until the last failure has arrived.
    std::function<void(size_t)> load = [&](size_t i) {
        ad = n->audience().CreateInterstitialAd(ids[i]);
        // The index is captured by value because the handler runs long after this call has
        // returned. The assignment to ad in the nested call destroys the object that holds the
        // running handler, and i is still read after that.
        ad->InterstitialAdDidFailWithError = [&, i](const std::string& e) {
            // Replaces the ad whose handler this is, then still reads its own capture.
            if (i + 1 < ids.size()) load(i + 1);
            // The nested call only starts the next load, whose failure comes half a second later,
            // so the entries are still added in the order of the ids.
            failures.push_back(ids[i] + ": " + e);
        };
        ad->LoadAd();
    };
    load(0);
    Seconds(2);
    EXPECT_EQ(failures, (std::vector<std::string>{"FB_custom: No fill", "FB_plain: No fill",
                                                  "FB_all: No fill"}));
}

TEST_F(AdNetworksTest, TheConsentAnswerReachesEveryClientAndDecidesNothing) {
    // Same rates and same seed; the only difference is that one of them is given a consent answer,
    // so equal fills below show that the answer has no influence on the draws.
    AdNetworks asked(Uniform(0.5, 1), 3), notAsked(Uniform(0.5, 1), 3);
    asked.StartAll(false);
    for (engine::AdNetworkClient* c : asked.clients()) {
        SCOPED_TRACE(c->network());
        EXPECT_EQ(c->consent(), false);
        EXPECT_EQ(c->calls.front(), (engine::AdNetworkClient::Call{"Start", {"non-personalised"}}));
    }
    // Without this count the loop above would also pass on an empty list.
    EXPECT_EQ(asked.clients().size(), 7u);
    EXPECT_EQ(Fills(asked, 20), Fills(notAsked, 20));
    asked.client("orrery").Start(true);
    // A later answer replaces the earlier one.
    EXPECT_EQ(asked.client("orrery").consent(), true);
}

TEST_F(AdNetworksTest, BadSandboxSettingsKeepTheirDefaultsWithALine) {
    const AdSandbox d = AdSandbox::Defaults();
    struct Case {
        const char* json;
        const char* logged;
    };
    const Case cases[] = {
        {R"("everything")", "adSandbox: the block"},
        {R"({"rewardedCountdownSeconds": -1})", "adSandbox.rewardedCountdownSeconds"},
        {R"({"networks": []})", "adSandbox: networks"},
        {R"({"networks": {"chartboost": 3}})", "networks.chartboost"},
        {R"({"networks": {"chartboost": {"fill": {"interstitial": 1.5}}}})",
         "networks.chartboost.fill.interstitial"},
        {R"({"networks": {"chartboost": {"fill": {"rewarded": "lots"}}}})",
         "networks.chartboost.fill.rewarded"},
        {R"({"networks": {"chartboost": {"fill": 0.5}}})", "networks.chartboost.fill"},
        {R"({"networks": {"chartboost": {"loadSeconds": -2}}})", "networks.chartboost.loadSeconds"},
        {R"({"networks": {"chartboost": {"showFailure": null}}})",
         "networks.chartboost.showFailure"},
        {R"({"networks": {"chartboost": {"rewardOrder": "whenever"}}})",
         "networks.chartboost.rewardOrder"},
        {R"({"networks": {"madeup": {"loadSeconds": 1}}})", "no network \"madeup\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Log and settings are shared between cases. Clearing both makes the count of one line
        // below belong to this case alone.
        engine::Log::Clear();
        engine::Settings::Clear();
        engine::Settings::Set("adSandbox", nlohmann::json::parse(c.json));
        const AdSandbox s = AdSandbox::FromSettings();
        EXPECT_TRUE(LogHas(c.logged));
        EXPECT_EQ(LogTexts().size(), 1u);
        EXPECT_EQ(s.rewardedCountdownSeconds, d.rewardedCountdownSeconds);
        // Most cases damage this row, so it is compared field by field with the defaults; the
        // others must leave it alone too.
        const auto* row = s.Row("chartboost");
        const auto* want = d.Row("chartboost");
        EXPECT_EQ(row->fillInterstitial, want->fillInterstitial);
        EXPECT_EQ(row->fillRewarded, want->fillRewarded);
        EXPECT_EQ(row->loadSeconds, want->loadSeconds);
        EXPECT_EQ(row->showFailure, want->showFailure);
        EXPECT_EQ(row->rewardOrder, want->rewardOrder);
    }
    // A good field beside a bad one is still taken.
    engine::Settings::Set("adSandbox", nlohmann::json::parse(R"({"networks": {"startapp":
        {"fill": {"interstitial": 2, "banner": 0.25}, "rewardOrder": "lateReward"}}})"));
    // The interstitial rate of 2 is refused and its default kept, while the banner rate of 0.25
    // and the reward order from the same row are taken.
    const AdSandbox s = AdSandbox::FromSettings();
    EXPECT_EQ(s.Row("startapp")->fillBanner, 0.25);
    EXPECT_EQ(s.Row("startapp")->fillInterstitial, d.Row("startapp")->fillInterstitial);
    EXPECT_EQ(s.Row("startapp")->rewardOrder, RewardOrder::LateReward);
    engine::Settings::Clear();
}

TEST_F(AdNetworksTest, TheDefaultsLetSomeNetworksFillAndOthersNot) {
    const AdSandbox d = AdSandbox::Defaults();
    EXPECT_EQ(d.rows.size(), 7u);
    EXPECT_EQ(d.Row("startapp")->fillInterstitial, 0);
    EXPECT_LT(d.Row("ironsource")->fillInterstitial, 0.3);
    EXPECT_GT(d.Row("chartboost")->loadSeconds, 1);
    // The shipped setting reads without a complaint.
    engine::Settings::Clear();
    ASSERT_TRUE(engine::Settings::LoadFile(std::string(BRAWLER_ASSET_DIR) + "/settings.json"));
    // Cleared after the file is loaded, so that only lines from reading the sandbox block are
    // counted.
    engine::Log::Clear();
    const AdSandbox shipped = AdSandbox::FromSettings();
    EXPECT_EQ(LogTexts(), std::vector<std::string>{});
    EXPECT_EQ(shipped.Row("audience")->fillInterstitial, 0.5);
    engine::Settings::Clear();
}

}  // namespace
