// The network adapters on the simulated packages, with loads finished by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/config/ad_ids.h"
#include "ads/config/ad_keys.h"
#include "ads/mediation/ad_helpers.h"
#include "ads/mediation/ads_chartboost_controller.h"
#include "ads/mediation/ads_fb_controllers.h"
#include "ads/mediation/ads_main_manager_controller.h"
#include "ads/mediation/ads_manager_main_menu.h"
#include "ads/mediation/applovin_main_menu.h"
#include "ads/mediation/orrery_ads.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/ad_networks.h"
#include "platform/services/services.h"
#include "support/world_fixture.h"

namespace {

using engine::AdKind;
using engine::AdNetworkClient;
using testing_support::LogTexts;
using Strings = std::vector<std::string>;

// Base fixture for the adapter tests. It uses the manual form of the packages, where a load stays
// pending until a test completes it through Finish, so each step of an adapter's fallback or
// reload can be checked in between. The scene, the log and the calls recorded by each client are
// the three things the tests read.
class Adapters : public testing_support::WorldTest {
  protected:
    // The store and the packages are in place before a test opens a scene, because adapters look
    // for them as soon as they start. The members used here are already initialised when this body
    // runs. The identifiers are static, so they are reset on both sides of a test to keep one
    // test's values out of the next.
    Adapters() {
        engine::PlayerPrefs::Use(&prefs);
        engine::Services::Provide<engine::AdNetworks>(networks);
        networks->Attach(world);
        ads::AdIDs::Reset();
    }
    ~Adapters() override {
        // The store is a member and is destroyed right after this body, so the global pointer to
        // it has to be dropped first. The base fixture goes last, when the services and these
        // members are already gone.
        engine::PlayerPrefs::Use(nullptr);
        engine::Services::Reset();
        ads::AdIDs::Reset();
    }

    // One object named "Ads" holding the given components (JSON objects, comma-separated).
    void Open(const std::string& components) {
        // The text is spliced unchanged into the components array, so a caller can pass several
        // objects with commas between them. Every other helper expects the result to be one root
        // object at "/Ads".
        LoadSceneJson("AdsScene", R"({"name": "AdsScene", "objects": [{"name": "Ads",
            "components": [)" + components +
                                      "]}]}");
        // Only the log is emptied. Calls the clients recorded during the scene load are kept, and
        // the tests of the start sequence count on finding them.
        engine::Log::Clear();
    }
    template <class T>
    T* Get() {
        // The path is looked up on each call, so the result belongs to the scene that is open now.
        // The object must exist, since the lookup is dereferenced unchecked.
        return Obj("/Ads")->GetComponent<T>();
    }
    // This goes through the networks member each time, so it follows a test that swaps in a new
    // set of packages. It must not be called once that pointer has been reset.
    AdNetworkClient& Client(const char* network) { return networks->client(network); }
    // The ops recorded by a client since the last call, with their first argument.
    Strings TakeCalls(const char* network) {
        Strings out;
        // Arguments after the first are dropped: ShowAd with "-10000" and "-50000" would read
        // "ShowAd -10000". A test that cares about later arguments has to read the client's calls
        // itself.
        for (const AdNetworkClient::Call& c : Client(network).calls)
            out.push_back(c.args.empty() ? c.op : c.op + " " + c.args.front());
        Client(network).calls.clear();
        return out;
    }
    // Lines written since the last call.
    Strings TakeLines() {
        Strings lines = LogTexts();
        engine::Log::Clear();
        return lines;
    }
    // Finishes the one load under way.
    void Finish(const char* network, bool filled, const std::string& error = "No fill") {
        const auto loads = Client(network).pendingLoads();
        // A fatal assertion leaves only this helper, not the test that called it. With no load, or
        // with two, nothing is completed and the test carries on to its own expectations.
        ASSERT_EQ(loads.size(), 1u);
        Client(network).CompleteLoad(loads.front().id, filled, error);
        // One frame runs so that the effects of the completion, such as the next load in a chain,
        // are there when the caller checks.
        Frames(1);
    }

    // Each test gets a new fixture and so an empty store, which means no consent answer is stored
    // unless the test writes one.
    engine::PrefStore prefs = engine::PrefStore::InMemory();
    std::shared_ptr<engine::AdNetworks> networks = engine::AdNetworks::Manual();
};

// ---- Audience Network interstitial ----

class AudienceInterstitial : public Adapters {
  protected:
    // Nine different identifiers, so a placement alone tells which family and which step was
    // chosen. This body runs after the base constructor, whose reset would otherwise wipe them.
    AudienceInterstitial() {
        ads::AdIDs::FBInter_CustomID = "custom";
        ads::AdIDs::FBInterID = "plain";
        ads::AdIDs::FBInter_AllID = "all";
        ads::AdIDs::FBInterExit_CustomID = "exit-custom";
        ads::AdIDs::FBInterExitID = "exit-plain";
        ads::AdIDs::FBInterExit_AllID = "exit-all";
        ads::AdIDs::FBInterPanel_CustomID = "panel-custom";
        ads::AdIDs::FBInterPanelID = "panel-plain";
        ads::AdIDs::FBInterPanel_AllID = "panel-all";
    }
    ads::AdsFBInterstitialController* Fb() { return Get<ads::AdsFBInterstitialController>(); }
    // The placement of the one load under way.
    std::string Loading() {
        // Any count other than one comes back as text, for example "<0>" when idle or "<2>" for
        // two loads at once. A failed comparison then shows the count, and "<0>" can be expected
        // directly.
        const auto loads = Client("audience").pendingLoads();
        return loads.size() == 1 ? loads.front().placement
                                 : "<" + std::to_string(loads.size()) + ">";
    }
};

// Each failure starts the next load by itself, and the error line carries the placement that
// failed. Three failures give only two DISPOSE lines, because the old ad is disposed when its
// successor is created and the last failure has none.
TEST_F(AudienceInterstitial, AFailedLoadWalksCustomPlainAllThenWaits) {
    Open(R"({"type": "AdsFBInterstitialController"})");
    Frames(1);
    EXPECT_EQ(TakeCalls("audience"),
              (Strings{"Start non-personalised", "CreateInterstitialAd custom", "Register custom",
                       "LoadAd custom"}));
    // Lines from the first enable are thrown away so that the exact list below begins with the
    // first failure.
    TakeLines();
    Finish("audience", false, "No fill");
    EXPECT_EQ(Loading(), "plain");
    Finish("audience", false, "Timeout");
    EXPECT_EQ(Loading(), "all");
    Finish("audience", false, "No fill");
    EXPECT_EQ(Loading(), "<0>");
    EXPECT_EQ(TakeLines(),
              (Strings{"Interstitial ad failed to load with error:-custom-:No fill", "DISPOSE",
                       "Interstitial ad failed to load with error:-plain-:Timeout", "DISPOSE",
                       "Interstitial ad failed to load with error:-all-:No fill"}));
    EXPECT_FALSE(Fb()->isLoaded);
    // Exhausted: nothing is retried by time.
    Seconds(5);
    EXPECT_EQ(Loading(), "<0>");
    // A new request starts over at the custom identifier.
    Fb()->LoadInterstitial();
    EXPECT_EQ(Loading(), "custom");
}

// After a fill on "plain" both flags are false again, which is the combination that selects the
// custom identifier. The next load therefore starts at the head of the chain and not at the step
// that happened to fill.
TEST_F(AudienceInterstitial, ASuccessResetsTheChainAndAShowReloadsAtOnce) {
    Open(R"({"type": "AdsFBInterstitialController"})");
    Frames(1);
    Finish("audience", false);
    Finish("audience", true);  // "plain" fills
    EXPECT_TRUE(Fb()->isLoaded);
    EXPECT_FALSE(Fb()->check1);
    EXPECT_FALSE(Fb()->check2);
    EXPECT_TRUE(LogHas("Interstitial ad loaded."));
    TakeCalls("audience");
    TakeLines();

    Fb()->ShowInterstitial();
    // The order matters here: the loaded ad is shown before it is disposed, and the replacement is
    // requested in the same call, without waiting for a frame.
    EXPECT_EQ(TakeCalls("audience"),
              (Strings{"Show plain", "Dispose plain", "CreateInterstitialAd custom",
                       "Register custom", "LoadAd custom"}));
    EXPECT_EQ(TakeLines(), (Strings{"show fb interestitial", "DISPOSE"}));
    EXPECT_FALSE(Fb()->isLoaded);
    Frames(2);  // the view ends (no presenter) but the next load is still under way
    EXPECT_FALSE(Fb()->isLoaded);
    Finish("audience", true);
    EXPECT_TRUE(Fb()->isLoaded);

    // Nothing loaded: a show shows nothing and loads again.
    Fb()->ShowInterstitial();
    // This discards the calls of the show just above, which used up the loaded ad and began a new
    // load. The second show then finds only a load under way, so its list has no Show entry.
    TakeCalls("audience");
    Fb()->ShowInterstitial();
    EXPECT_EQ(TakeCalls("audience"), (Strings{"Dispose custom", "CreateInterstitialAd custom",
                                              "Register custom", "LoadAd custom"}));
}

TEST_F(AudienceInterstitial, ARequestWhileLoadingDisposesTheAdAndRestartsAtCustom) {
    // The loader's cache request comes before the adapter's first enable: two loads at start.
    Open(R"({"type": "AdsFBInterstitialController"})");
    // No frame has run yet, so this request precedes the adapter's own. The expected list shows
    // the first ad disposed for the second, and the consent start made once for both.
    Fb()->LoadInterstitial();
    Frames(1);
    EXPECT_EQ(TakeCalls("audience"),
              (Strings{"Start non-personalised", "CreateInterstitialAd custom", "Register custom",
                       "LoadAd custom", "Dispose custom", "CreateInterstitialAd custom",
                       "Register custom", "LoadAd custom"}));
    // Finish requires exactly one pending load, so this line also proves that disposing an ad
    // withdraws its load.
    Finish("audience", false);
    EXPECT_EQ(Loading(), "plain");
    TakeCalls("audience");
    // The chain stands at "plain" here. A new request doesn't continue from that step but goes
    // back to "custom".
    Fb()->LoadInterstitial();  // the manager's not-ready branch does the same
    EXPECT_EQ(TakeCalls("audience"), (Strings{"Dispose plain", "CreateInterstitialAd custom",
                                              "Register custom", "LoadAd custom"}));
    EXPECT_EQ(Loading(), "custom");

    // A request that finds an ad loaded replaces it: not ready until the new one loads.
    Finish("audience", true);
    ASSERT_TRUE(Fb()->isLoaded);
    Fb()->LoadInterstitial();
    EXPECT_FALSE(Fb()->isLoaded);
    Fb()->ShowInterstitial();
    // No show has succeeded earlier in this test, so searching the whole log since Open is enough.
    EXPECT_FALSE(LogHas("show fb interestitial"));
}

// The selector picks the family: 1 is exit, 2 is panel, any other value is general. Within it,
// check1 false gives custom whatever check2 says, and check1 true gives plain or all depending on
// check2. For example, selector 1 with both flags true loads "exit-all".
TEST_F(AudienceInterstitial, TheSelectorPicksTheFamilyAndTheFlagsTheIdentifier) {
    Open(R"({"type": "AdsFBInterstitialController"})");
    struct Case {
        int selector;
        bool check1, check2;
        const char* id;
    };
    const Case cases[] = {
        {0, false, false, "custom"},      {0, false, true, "custom"},
        {0, true, false, "plain"},        {0, true, true, "all"},
        {1, false, false, "exit-custom"}, {1, true, false, "exit-plain"},
        {1, true, true, "exit-all"},      {2, false, true, "panel-custom"},
        {2, true, false, "panel-plain"},  {2, true, true, "panel-all"},
        {7, true, false, "plain"},  // anything else is the general family
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selector << c.check1 << c.check2);
        Fb()->fb_idSelector = c.selector;
        Fb()->check1 = c.check1;
        Fb()->check2 = c.check2;
        // The lower-case method loads with the flags as they stand, unlike LoadInterstitial, which
        // starts over at custom. That is why the flags can be set by hand for each row.
        Fb()->loadinterstitial();
        EXPECT_EQ(Fb()->interID, c.id);
        // Loading gives an identifier only for a single pending load, so each round also checks
        // that the load of the previous row has been dropped.
        EXPECT_EQ(Loading(), c.id);
    }
}

// Covers both orders of teardown: first the adapter goes while its load is still known to the
// test, then the packages go while the adapter is alive.
TEST_F(AudienceInterstitial, CallbacksAfterTheAdapterOrThePackageIsGoneDoNothing) {
    Open(R"({"type": "AdsFBInterstitialController"})");
    Frames(1);
    // The id is taken while the adapter still exists, so that its load can be completed by id
    // after the object has been destroyed.
    const uint64_t load = Client("audience").pendingLoads().front().id;
    engine::Destroy(Obj("/Ads"));
    Frames(1);
    EXPECT_TRUE(LogHas("InterstitialAdTest was destroyed!"));
    Client("audience").CompleteLoad(load, false);
    Frames(2);
    EXPECT_FALSE(LogHas("failed to load"));

    // The package ends before the adapter (as at shutdown): the adapter goes quietly.
    Open(R"({"type": "AdsFBInterstitialController"})");
    Frames(1);
    // The service registry and the fixture each hold a shared reference, so both are released
    // before the adapter is destroyed. Nothing is expected afterwards; the check is that
    // destroying the object and running a frame go through.
    engine::Services::Reset();
    networks.reset();
    engine::Destroy(Obj("/Ads"));
    Frames(1);
}

TEST_F(Adapters, TheAudienceVideoAndBannerAndAdMobNeverReportReady) {
    Open(R"({"type": "AdsMainManagerController"}, {"type": "AdsManagerMainMenu"},
            {"type": "AdsFB_RewardVideoController"}, {"type": "AdsFB_BannerController"})");
    auto* admob = Get<ads::AdsManagerMainMenu>();
    // All three flags are forced to true first. Finding them false after one frame proves that the
    // adapter's start writes them, and not merely that they were false by default.
    admob->check_interestitialAdmob = admob->check_VideoAdmob = admob->is_admobban_show = true;
    Frames(1);
    EXPECT_FALSE(admob->check_interestitialAdmob);
    EXPECT_FALSE(admob->check_VideoAdmob);
    EXPECT_FALSE(admob->is_admobban_show);
    admob->request_interestitial();
    admob->request_interestitial();
    EXPECT_TRUE(admob->check1 && admob->check2);
    admob->Request_AdmobInterestitial();
    admob->showrewardvideo();
    // Sixty frames leave time for a late result to arrive before the ready flags are read.
    Frames(60);
    EXPECT_FALSE(ads::AdsFB_RewardVideoController::instance->isLoaded);
    EXPECT_FALSE(ads::AdsFB_BannerController::instance->is_fb_bannershow);
    EXPECT_FALSE(admob->check_interestitialAdmob || admob->check_VideoAdmob);
    // AdMob is handed the consent answer and asked nothing else.
    EXPECT_EQ(TakeCalls("admob"), (Strings{"Start non-personalised"}));

    // The normal-banner handlers are the only ones that reach the manager.
    auto* manager = ads::AdsMainManagerController::instance;
    ASSERT_NE(manager, nullptr);
    // The plain handler is called first, while the manager's flag is still down, so a stray write
    // from it would show. The normal-banner pair then raises and lowers both the manager's flag
    // and the adapter's own.
    admob->HandleAdLoaded();
    EXPECT_FALSE(manager->is_admobbaner);
    admob->Normal_HandleAdLoaded();
    EXPECT_TRUE(manager->is_admobbaner && admob->checknormalbanner);
    admob->Normal_HandleAdFailedToLoad("No fill");
    EXPECT_FALSE(manager->is_admobbaner || admob->checknormalbanner);
    EXPECT_TRUE(LogHas("HandleFailedToReceiveAd event received with message: No fill"));
}

// ---- Chartboost ----

TEST_F(Adapters, ChartboostCachesAtFirstEnableUnlessAnInterstitialIsThere) {
    ads::AdIDs::ChartAppID = "app";
    ads::AdIDs::ChartSignID = "sig";
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached);
        // Each round gets its own packages, so recorded calls and the consent start begin afresh.
        // Provide and Attach repeat what the fixture constructor did for the set being replaced.
        networks = engine::AdNetworks::Manual();
        engine::Services::Provide<engine::AdNetworks>(networks);
        networks->Attach(world);
        // Readiness is set before the scene opens because the adapter looks for a cached
        // interstitial at its first enable.
        Client("chartboost").SetReady(AdKind::Interstitial, "Default", cached);
        Open(R"({"type": "AdsChartboostController"})");
        Frames(1);
        const Strings lines = TakeLines();
        const Strings calls = TakeCalls("chartboost");
        // The at() calls throw on a list that is too short, which fails the test instead of
        // reading past the end.
        EXPECT_EQ(calls.at(1), "Create app");
        EXPECT_EQ(calls.at(2), "SetAutoCacheAds true");
        if (cached) {
            EXPECT_EQ(lines, (Strings{" cache chartboost Called", " NO CACHE"}));
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "CacheInterstitial Default"), 0);
        } else {
            EXPECT_EQ(lines, (Strings{" cache chartboost Called",
                                      " cache chartboost CBLocation Default"}));
            // The interstitial request is the last call here, so the rewarded video counted below
            // was requested before it. That video is cached in both rounds; only the interstitial
            // depends on what is already there.
            EXPECT_EQ(calls.back(), "CacheInterstitial Default");
        }
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "CacheRewardedVideo Default"), 1);
    }
}

// ---- Orrery ----

TEST_F(Adapters, OrreryShowWaitsForThePackageThenTellsTheManager) {
    ads::AdIDs::OrreryAdID = "game-7";
    Open(R"({"type": "AdsMainManagerController"}, {"type": "OrreryBanner"})");
    Frames(1);
    auto* banner = ads::OrreryBanner::BannerAds_ins.get();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(TakeCalls("orrery"), (Strings{"Start non-personalised", "Initialize game-7"}));
    TakeLines();
    banner->ShowOrreryBanner();
    EXPECT_TRUE(banner->orrerybannershow);
    // With a poll every half second, two seconds hold four polls, or five if one falls right at
    // the start, hence the range below and not an exact count.
    Seconds(2.f);
    EXPECT_TRUE(TakeLines().empty());
    const Strings polls = TakeCalls("orrery");
    EXPECT_GE(polls.size(), 4u);  // every 0.5 s
    EXPECT_LE(polls.size(), 5u);
    for (const std::string& p : polls) EXPECT_EQ(p, "IsReady banner");

    // A hide while still waiting does not stop the routine.
    banner->HideBanner();
    EXPECT_FALSE(banner->orrerybannershow);
    Finish("orrery", true);  // the package's own load of "banner"
    // Slightly more than one polling interval, so at least one poll falls after the banner has
    // become ready.
    Seconds(0.6f);
    EXPECT_EQ(TakeLines(), (Strings{"orreryBannerShow"}));
    EXPECT_TRUE(ads::AdsMainManagerController::instance->is_orrerybanner);

    banner->HideBanner();
    Frames(1);
    EXPECT_EQ(TakeLines(), (Strings{"orreryBannerhide"}));

    // A load error takes the manager's flag down; a successful load does not raise it.
    banner->LoadBanner();
    Finish("orrery", false);
    EXPECT_EQ(TakeLines(), (Strings{"orreryBannerLoad error"}));
    EXPECT_FALSE(ads::AdsMainManagerController::instance->is_orrerybanner);
    banner->LoadBanner();
    Finish("orrery", true);
    EXPECT_EQ(TakeLines(), (Strings{"orreryBannerLoad"}));
    EXPECT_FALSE(ads::AdsMainManagerController::instance->is_orrerybanner);
}

// ---- IronSource ----

TEST_F(Adapters, IronSourceStartsTheAgentInOrderAndPassesThePauseOn) {
    ads::AdIDs::IronSourceId = "iron-key";
    Open(R"({"type": "IronSourceStart"})");
    Frames(1);
    // Init comes last, after the callback mode and the user id have been set, so the agent starts
    // with both in place.
    EXPECT_EQ(TakeCalls("ironsource"),
              (Strings{"Start non-personalised", "ReportAppStarted",
                       "SetUseClientSideCallbacks true", "GetAdvertiserId", "ValidateIntegration",
                       "SetUserId uniqueUserId", "Init iron-key"}));
    const Strings lines = TakeLines();
    // Fatal on purpose, because the lines below index the list up to 3.
    ASSERT_EQ(lines.size(), 4u);
    // A search with rfind limited to position 0 tests for a prefix. What follows the prefix is
    // left open in this line and in the version line.
    EXPECT_EQ(lines[0].rfind("orrery-script: IronSource.Agent.getAdvertiserId : ", 0), 0u);
    EXPECT_EQ(lines[1], "orrery-script: IronSource.Agent.validateIntegration");
    EXPECT_EQ(lines[2].rfind("orrery-script: orrery version", 0), 0u);
    EXPECT_EQ(lines[3], "orrery-script: IronSource.Agent.init");

    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    EXPECT_EQ(TakeLines(), (Strings{"orrery-script: OnApplicationPause = True",
                                    "orrery-script: OnApplicationPause = False"}));
    EXPECT_EQ(TakeCalls("ironsource"),
              (Strings{"OnApplicationPause true", "OnApplicationPause false"}));
}

// ---- AppLovin ----

TEST_F(Adapters, AppLovinStartsTheSdkOnlyWithAKeyButPreloadsEitherWay) {
    // Both rounds use the same packages. TakeCalls empties the record at the end of each, so the
    // second list holds nothing from the first.
    for (const char* key : {"sdk-key", ""}) {
        SCOPED_TRACE(key);
        ads::AdIDs::AppLovinId = key;
        Open(R"({"type": "ApplovinMainMenu"})");
        Frames(1);
        const Strings withKey = {"Start non-personalised",
                                 "SetSdkKey sdk-key",
                                 "InitializeSdk",
                                 "SetTestAdsEnabled false",
                                 "SetUnityAdListener AdsScene",
                                 "SetRewardedVideoUsername demo_user",
                                 "PreloadInterstitial",
                                 "LoadIncentInterstitial"};
        // Without a key not even the consent start is recorded, because that step belongs to
        // starting the SDK. The two preload requests are made regardless.
        const Strings withoutKey = {"PreloadInterstitial", "LoadIncentInterstitial"};
        // The expression *key tests the first character, so the full sequence is expected only for
        // a key with text in it.
        EXPECT_EQ(TakeCalls("applovin"), *key ? withKey : withoutKey);
    }
}

// A reward event has three parts split by bars: name, amount and currency, so
// "REWARDAPPROVEDINFO|2.5|gems" logs "Rewarded 2.5 gems". An amount that isn't a number, or a
// missing part, logs the whole event as not understood. Only LOADED and LOADFAILED end a preload;
// LOADEDREWARDED leaves the flag up.
TEST_F(Adapters, AppLovinEventsLogTheRewardAndEndOnlyARewardedPreload) {
    Open(R"({"type": "ApplovinMainMenu"})");
    Frames(1);
    auto* al = ads::ApplovinMainMenu::ApplovinMainMenu_ins.get();
    ASSERT_NE(al, nullptr);
    TakeLines();
    struct Case {
        const char* ev;
        bool preloading;       // before
        bool stillPreloading;  // after
        const char* line;      // "" for none
    };
    const Case cases[] = {
        {"REWARDAPPROVEDINFO|10|coins", false, false, "Rewarded 10 coins"},
        {"REWARDAPPROVEDINFO|2.5|gems", true, true, "Rewarded 2.5 gems"},
        {"REWARDREJECTED", true, true, ""},
        {"REWARDAPPROVEDINFO|ten|coins", false, false,
         "AppLovin reward event not understood: REWARDAPPROVEDINFO|ten|coins"},
        {"REWARDAPPROVEDINFO|10", false, false,
         "AppLovin reward event not understood: REWARDAPPROVEDINFO|10"},
        {"LOADED", false, false, ""},
        {"LOADED", true, false, ""},
        {"LOADFAILED", true, false, ""},
        {"LOADEDREWARDED", true, true, ""},
        {"HIDDENINTER", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ev);
        // Setting the flag by hand makes each row independent of the one before it.
        al->IsPreloadingRewardedVideo = c.preloading;
        al->onAppLovinEventReceived(c.ev);
        EXPECT_EQ(al->IsPreloadingRewardedVideo, c.stillPreloading);
        // A row without a line expects an empty list, so an unexpected message fails it as well.
        EXPECT_EQ(TakeLines(), *c.line ? Strings{c.line} : Strings{});
    }
}

TEST_F(Adapters, AppLovinBannerGoesWhereAdsUtilsSays) {
    struct Case {
        const char* utils;  // the AdsUtils component, "" for none
        const char* y;
    };
    const Case cases[] = {
        {R"(, {"type": "AdsUtils", "GameBannerPositionObj": "TOP"})", "-40000"},
        {R"(, {"type": "AdsUtils", "GameBannerPositionObj": "BOTTOM"})", "-50000"},
        {"", "-50000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utils);
        // The instance is static and would carry over from the round before. The last case has no
        // AdsUtils and must find none, since it checks that the position then falls back to the
        // same value as BOTTOM.
        ads::AdsUtils::instance = nullptr;
        Open(std::string(R"({"type": "ApplovinMainMenu"})") + c.utils);
        Frames(1);
        // Calls made at start are removed so that the banner call is the only one in the list.
        Client("applovin").calls.clear();
        auto* al = ads::ApplovinMainMenu::ApplovinMainMenu_ins.get();
        al->ShowBanner();
        EXPECT_TRUE(al->bannershow);
        // The record is read directly because the position that differs between the cases is the
        // second argument, which TakeCalls leaves out.
        const auto& calls = Client("applovin").calls;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], (AdNetworkClient::Call{"ShowAd", {"-10000", c.y}}));
        al->hideBanner();
        EXPECT_FALSE(al->bannershow);
        EXPECT_EQ(TakeLines(), (Strings{"Showing applovin banner ad", "hide applovin banner ad"}));
    }
}

// ---- consent ----

TEST_F(Adapters, EveryPackageIsHandedTheStoredConsentAnswerOnce) {
    // The answer is stored before the scene opens, since the packages are handed it when they
    // start.
    ads::keys::kConsentAd.SetInt(1);
    // The AppLovin package is started only when there is a key, so without this line it would
    // never receive the answer.
    ads::AdIDs::AppLovinId = "k";
    Open(R"({"type": "AdsManagerMainMenu"}, {"type": "AdsFBInterstitialController"},
            {"type": "AdsChartboostController"}, {"type": "AdsStartappAdController"},
            {"type": "OrreryBanner"}, {"type": "IronSourceStart"}, {"type": "ApplovinMainMenu"})");
    Frames(1);
    Get<ads::AdsFBInterstitialController>()->LoadInterstitial();  // a later load starts nothing
    // The loop asks the packages for their clients and doesn't repeat the list of adapters above,
    // so a network with no adapter in this scene would fail here.
    for (AdNetworkClient* c : networks->clients()) {
        SCOPED_TRACE(c->network());
        EXPECT_EQ(c->consent(), std::optional<bool>(true));
        EXPECT_EQ(std::count(c->calls.begin(), c->calls.end(),
                             AdNetworkClient::Call{"Start", {"personalised"}}),
                  1);
    }
}

// ---- the ad-manager template on the default sandbox ----

TEST_F(Adapters, TheAdManagerTemplateStartsEveryAdapterOnTheDefaultSandbox) {
    // These packages finish loads by themselves, so Finish is not used and the outcome of a single
    // load is not fixed. The expectations below therefore accept either result.
    networks = std::make_shared<engine::AdNetworks>(engine::AdSandbox::Defaults(), 7u);
    engine::Services::Provide<engine::AdNetworks>(networks);
    networks->Attach(world);
    ads::AdIDs::FBInter_CustomID = "custom";
    ads::AdIDs::FBInterID = "plain";
    ads::AdIDs::FBInter_AllID = "all";
    ads::AdIDs::AppLovinId = "k";
    // The scene is empty, so every adapter checked below comes from the template.
    LoadSceneJson("MainMenu_LS3", R"({"name": "MainMenu_LS3", "objects": []})");
    engine::GameObject* manager = world.Template("AdManager");
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(engine::Instantiate(manager), nullptr);
    // Long enough for the three steps of the interstitial chain to run out if none of them fills.
    Seconds(30.f);
    for (AdNetworkClient* c : networks->clients()) {
        SCOPED_TRACE(c->network());
        EXPECT_TRUE(c->started());
    }
    auto* fb = ads::AdsFBInterstitialController::instance.get();
    ASSERT_NE(fb, nullptr);
    // Loaded, or the whole chain tried and idle.
    EXPECT_TRUE(fb->isLoaded || LogHas("Interstitial ad failed to load with error:-all-:"));
    EXPECT_TRUE(LogHas(" cache chartboost Called"));
    EXPECT_TRUE(LogHas("orrery-script: IronSource.Agent.init"));
    ASSERT_TRUE(ads::ApplovinMainMenu::ApplovinMainMenu_ins);
    EXPECT_EQ(ads::AdsUtils::instance->GameBannerPositionObj,
              ads::AdsUtils::BannerPosition::BOTTOM);
    EXPECT_FALSE(networks->applovin().events.empty());
    // The streamed message is evaluated only when the expectation fails, and then the list has at
    // least one line for front() to return.
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
}

}  // namespace
