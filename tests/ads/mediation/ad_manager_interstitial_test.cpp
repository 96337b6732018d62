// The ad manager's interstitial round robin, house-ad chain, banners and order lookups.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ad_manager_fixture.h"
#include "ads/mediation/ad_routes.h"
#include "platform/core/scene.h"

namespace ad_manager_testing {
namespace {

using Type = AdsMainManagerController::AdType;

// The networks of the slots a request tried, in order ("-" for a slot without one, "passed" for
// the slot EXIT passes over after AppLovin).
std::vector<std::string> Tried(const std::vector<nlohmann::json>& slots) {
    // "passed" is looked at first, so a passed-over slot shows as such whatever network its line
    // names. Any other line must have a "network" key, null for an empty slot, since a missing key
    // can't be looked up in a const object.
    std::vector<std::string> out;
    for (const auto& s : slots)
        out.push_back(s.value("passed", false) ? "passed"
                      : s["network"].is_null() ? "-"
                                               : s["network"].get<std::string>());
    return out;
}

// Lets the tests run the same checks over all three entry points of the manager.
void Request(AdsMainManagerController& m, Type t) {
    switch (t) {
        case Type::SELECTION:
            return m.Load_Instertitial_Selection_Ad();
        case Type::GP:
            return m.Load_Instertitial_GP_Ad();
        case Type::EXIT:
            return m.Load_Instertitial();
    }
}

class Interstitials : public AdManagerTest {
  protected:
    // The base constructor has just reset the configuration, so the switch can only be set here.
    // Spawn then drops what the start-up asked, and a test starts with clean counts.
    Interstitials() {
        QuorvantAds::Ad_RoundRobin = true;
        Spawn();
    }
    // Load requests each network received since the last Forget.
    std::map<std::string, int> Loads() const {
        // Each network names its load call differently. All four keys are present even at zero, so
        // an equality check also proves that a network was not asked. AdMob is left out; the tests
        // see its request through check1 of the main menu adapter.
        return {{"audience", Count("audience", "CreateInterstitialAd")},
                {"chartboost", Count("chartboost", "CacheInterstitial")},
                {"ironsource", Count("ironsource", "LoadInterstitial")},
                {"applovin", Count("applovin", "PreloadInterstitial")}};
    }
};

// Twelve tries are two turns through the six slots. The counter that picks the slot keeps running
// between requests, while the attempt count starts again from 0 after giving up.
TEST_F(Interstitials, NothingReadyMakesTwelveTriesThenOneHouseRun) {
    const std::vector<std::string> AU = {"audience"}, CB = {"chartboost"};
    struct Case {
        Type type;
        std::vector<std::string> tried;
        std::map<std::string, int> loads;
        bool admobAsked;
    };
    // The load counts follow from the slots: a network tried in both turns is asked twice. For
    // EXIT, Audience Network is tried in the first turn and passed over in the second, hence 1
    // load, though the pass still counts as one of the twelve.
    const std::vector<Case> cases = {
        {Type::SELECTION,
         {"audience", "-", "admob", "chartboost", "ironsource", "applovin", "audience", "-",
          "admob", "chartboost", "ironsource", "applovin"},
         {{"audience", 2}, {"chartboost", 2}, {"ironsource", 2}, {"applovin", 2}},
         true},
        // GP has no network in slots 1 and 2: failed tries that ask no adapter.
        {Type::GP,
         {"audience", "-", "-", "chartboost", "ironsource", "applovin", "audience", "-", "-",
          "chartboost", "ironsource", "applovin"},
         {{"audience", 2}, {"chartboost", 2}, {"ironsource", 2}, {"applovin", 2}},
         false},
        // EXIT passes over Audience Network after a failed AppLovin try, counting it.
        {Type::EXIT,
         {"audience", "-", "-", "chartboost", "ironsource", "applovin", "passed", "-", "-",
          "chartboost", "ironsource", "applovin"},
         {{"audience", 1}, {"chartboost", 2}, {"ironsource", 2}, {"applovin", 2}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The counter is not reset between cases, so the difference is checked. As 12 is a
        // multiple of 6, each case starts at slot 0 again, which the expected lists depend on.
        const int before = manager->countNetwork();
        // Set by the AdMob request and cleared by hand, or the first case's true would carry over
        // into the GP and EXIT cases, which expect false.
        ads::AdsManagerMainMenu::instance->check1 = false;
        Forget();
        Request(*manager, c.type);
        EXPECT_EQ(Tried(Fresh("slot")), c.tried);
        EXPECT_EQ(Loads(), c.loads);
        EXPECT_EQ(ads::AdsManagerMainMenu::instance->check1, c.admobAsked);
        EXPECT_EQ(manager->countNetwork() - before, 12);
        EXPECT_EQ(manager->maxAttempt(), 0);
        ASSERT_EQ(Fresh("give-up").size(), 1u);
        EXPECT_FALSE(Fresh("house").empty()) << "the house-ad chain ran";
        // Only the first event is compared, since the house-ad chain may log the same one again.
        EXPECT_EQ(Events().front(), "ADShow Not AT ALL");
        // Let the loads under way fail, so the next case asks again.
        for (auto* cl : networks->clients())
            for (const auto& p : cl->pendingLoads()) cl->CompleteLoad(p.id, false);
        Frames(1);
    }
}

// The first request shows at slot 0 and leaves the counter at 1. The second therefore starts at
// slot 1, which has no network, shows AdMob at slot 2 and leaves 3. SELECTION is used because it
// is the one type with AdMob in slot 2.
TEST_F(Interstitials, AShownNetworkIsLastInLineForTheNextRequest) {
    ads::AdsFBInterstitialController::instance->isLoaded = true;
    manager->Load_Instertitial_Selection_Ad();
    EXPECT_EQ(Events(), std::vector<std::string>{"ADShow Facebook"});
    EXPECT_EQ(manager->countNetwork(), 1);

    Forget();
    ads::AdsManagerMainMenu::instance->check_interestitialAdmob = true;
    manager->Load_Instertitial_Selection_Ad();
    EXPECT_EQ(Tried(Fresh("slot")), (std::vector<std::string>{"-", "admob"}));
    // AdMob counts as shown with its event alone.
    EXPECT_EQ(Events(), std::vector<std::string>{"ADShow Admob"});
    EXPECT_EQ(manager->countNetwork(), 3);
    EXPECT_EQ(manager->maxAttempt(), 0);
}

// A slot reaches its network through the route the adapter registered when it woke; once the
// adapter is gone its slot is a try that is never ready and asks nothing, and the rest go on.
TEST_F(Interstitials, AGoneAdaptersSlotAsksNothing) {
    // The adapter is made ready before it is destroyed, so a slot that still reached it would show
    // its ad and end the request at slot 0.
    ads::AdsFBInterstitialController::instance->isLoaded = true;
    engine::DestroyImmediate(ads::AdsFBInterstitialController::instance.get());
    ASSERT_EQ(ads::AdRoutes::Find(ads::AdRouteKind::Interstitial, "audience"), nullptr);
    ASSERT_NE(ads::AdRoutes::Find(ads::AdRouteKind::Interstitial, "chartboost"), nullptr);
    // ironSource in slot 4 gives the request an end: the slots after the missing adapter must
    // still be tried in order.
    Ready("ironsource", AdKind::Interstitial, "DefaultInterstitial");
    Forget();
    manager->Load_Instertitial_GP_Ad();
    EXPECT_EQ(Tried(Fresh("slot")),
              (std::vector<std::string>{"audience", "-", "-", "chartboost", "ironsource"}));
    // The slot is still logged under the network's name; only its readiness is false.
    EXPECT_FALSE(Fresh("slot").front()["ready"].get<bool>());
    // Chartboost was not ready and is asked to load. ironSource was ready and shows without a
    // load, and AppLovin in slot 5 is not reached.
    EXPECT_EQ(Loads(),
              (std::map<std::string, int>{
                  {"audience", 0}, {"chartboost", 1}, {"ironsource", 0}, {"applovin", 0}}));
    EXPECT_EQ(Events(), std::vector<std::string>{"ironSource Ad show"});
}

TEST_F(Interstitials, EachReadyNetworkShowsWithItsOwnEvent) {
    struct Case {
        const char* network;
        const char* placement;
        const char* event;
        const char* showOp;
        int slot;
    };
    // The event names are compared letter by letter, with the spelling the manager uses, "aplovin"
    // included. The cases are in slot order, so after Chartboost in slot 3 each next request
    // starts right at the slot of its own network.
    const std::vector<Case> cases = {
        {"chartboost", "Default", "Chartboost Ad show", "ShowInterstitial", 3},
        {"ironsource", "DefaultInterstitial", "ironSource Ad show", "ShowInterstitial", 4},
        {"applovin", "default", "aplovin Ad show", "ShowInterstitial", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network);
        Ready(c.network, AdKind::Interstitial, c.placement);
        Forget();
        manager->Load_Instertitial_GP_Ad();
        EXPECT_EQ(Events(), std::vector<std::string>{c.event});
        EXPECT_EQ(Count(c.network, c.showOp), 1);
        // Showing moves the counter one past the slot that showed; after slot 5 that is 6, which
        // is slot 0 again.
        EXPECT_EQ(manager->countNetwork() % 6, (c.slot + 1) % 6);
        // Taken back so that only one network is ready in each case.
        Ready(c.network, AdKind::Interstitial, c.placement, false);
    }
}

TEST_F(Interstitials, ExitGoesOnAtSlotOneAfterAppLovinFails) {
    Ready("chartboost", AdKind::Interstitial, "Default");
    manager->Load_Instertitial();  // slots 0 to 3: Chartboost shows
    // The second request must end at slot 3 as well, so Chartboost is made ready again. It starts
    // at slot 4 and goes 4, 5, 0 (passed over), 1, 2, 3.
    Ready("chartboost", AdKind::Interstitial, "Default");
    Forget();
    manager->Load_Instertitial();
    EXPECT_EQ(Tried(Fresh("slot")), (std::vector<std::string>{"ironsource", "applovin", "passed",
                                                              "-", "-", "chartboost"}));
    // The first request did try Audience Network in slot 0, but Forget dropped its calls, so 0
    // here speaks for the second request alone.
    EXPECT_EQ(Loads().at("audience"), 0);
    EXPECT_EQ(Events(), std::vector<std::string>{"Chartboost Ad show"});
}

TEST_F(Interstitials, RoundRobinOffAsksNoAdapterAndRunsTheHouseChain) {
    // Undoes what the fixture switched on, after the manager has started, so the switch has to be
    // read at each request.
    QuorvantAds::Ad_RoundRobin = false;
    for (Type t : {Type::SELECTION, Type::GP, Type::EXIT}) {
        Forget();
        Request(*manager, t);
        for (auto* c : networks->clients()) EXPECT_TRUE(c->calls.empty()) << c->network();
        EXPECT_TRUE(Fresh("slot").empty());
        EXPECT_FALSE(Fresh("house").empty());
        EXPECT_EQ(Events().front(), "ADShow Not AT ALL");
    }
    // Three requests have gone by and neither count has moved: with round robin off no slot is
    // tried.
    EXPECT_EQ(manager->countNetwork(), 0);
    EXPECT_EQ(manager->maxAttempt(), 0);
}

// ---- the house-ad chain ----

class HouseChain : public AdManagerTest {
  protected:
    HouseChain() {
        // Build index 0 is the fixture's own scene.
        AddScene("Splash", R"({"name": "Splash", "objects": []})");
        // The promo scenes have to land on build indices 2 and 3; the Splash scene is there to
        // fill index 1. A different order of these calls would change the indices.
        EXPECT_EQ(AddScene("GifPromo", R"({"name": "GifPromo", "objects": [{"name": "Gif"}]})"), 2);
        EXPECT_EQ(AddScene("FullScreenPromo",
                           R"({"name": "FullScreenPromo", "objects": [{"name": "Full"}]})"),
                  3);
        Spawn();
    }
    int NotAtAll() const {
        return static_cast<int>(std::count(Events().begin(), Events().end(), "ADShow Not AT ALL"));
    }
    // One run; returns how often it logged "ADShow Not AT ALL".
    int Run() {
        // Clearing first makes the events and decisions read afterwards belong to this run alone.
        // The chain's step and its count without a show live in the manager and carry on from run
        // to run.
        Forget();
        manager->Load_BuitinInstertitial_real();
        return NotAtAll();
    }
};

TEST_F(HouseChain, NothingThereGivesUpAfterSixStepsAtTheEndOfATurn) {
    // The chain goes StartApp (0), GIF (1), full screen (2), end of turn (3). The event is logged
    // once as a run starts and once at each end of turn. This run takes 0, 1, 2, 3, 0, 1, 2 and
    // gives up after six real steps, which makes 1 + 1 = 2 events. The next starts at step 3 and
    // passes two ends of turn, so it logs 3.
    EXPECT_EQ(Run(), 2);
    const auto steps = Fresh("house");
    EXPECT_EQ(std::count_if(steps.begin(), steps.end(),
                            [](const auto& d) { return d["step"] != "end-of-turn"; }),
              6);
    EXPECT_EQ(manager->houseStep(), 3);
    // Giving up clears the count, but the step stays where the run stopped.
    EXPECT_EQ(manager->houseStepsWithoutShow(), 0);
    EXPECT_TRUE(LogHas("static fullscreen AD"));
    // The next run ends the turn first, so it logs once more before StartApp.
    EXPECT_EQ(Run(), 3);
    EXPECT_EQ(Fresh("house").front()["step"], "end-of-turn");
    EXPECT_EQ(manager->houseStep(), 3);
}

TEST_F(HouseChain, EachHouseAdShowsWhenItHasSomething) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> events;
        int stepAfter;
        const char* scene;  // opened over the current one, or null
    };
    // Holds the handler of the current case. The handler stays registered as long as this does, so
    // it is declared outside the loop and reset at the start of each case.
    engine::Subscription promo;  // what the case's promo view answers
    const std::vector<Case> cases = {
        {"startapp",
         [] { ads::AdsStartappAdController::instance->is_interstAvailable = true; },
         {"ADShow Not AT ALL", "ADShow StartApp"},
         1,
         nullptr},
        {"gif",
         [&] {
             // Both parts are needed for the GIF to show: a list that isn't empty, and a handler
             // that answers that something is held. The last case has the list alone, and the
             // chain goes through to giving up.
             QuorvantAds::arlistgif = {"http://127.0.0.1/gif/a.gif"};
             promo = ads::HousePromos::gifsHeld.Add([](bool& held) { held = true; });
         },
         {"ADShow Not AT ALL", "ADShow Gif"},
         2,
         "GifPromo"},
        {"fullscreen",
         [&] {
             QuorvantAds::arlistfullinster = {"http://127.0.0.1/full/a.png"};
             promo =
                 ads::HousePromos::firstFullImageCached.Add([](bool& cached) { cached = true; });
         },
         {"ADShow Not AT ALL", "ADShow fullscreen"},
         3,
         "FullScreenPromo"},
        // A list without anything held is nothing to show.
        {"gif list, no GIF held",
         [] { QuorvantAds::arlistgif = {"http://127.0.0.1/gif/a.gif"}; },
         {"ADShow Not AT ALL", "ADShow Not AT ALL"},
         3,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuorvantAds::Reset();
        promo.Reset();
        // A fresh manager: the chain starts at StartApp.
        engine::DestroyImmediate(manager->gameObject());
        // Spawn makes new networks and adapters as well as a new manager, so StartApp's
        // availability from the first case is gone too. The arranging comes after it, because it
        // sets fields on the new adapters.
        Spawn();
        c.arrange();
        Run();
        EXPECT_EQ(Events(), c.events);
        EXPECT_EQ(manager->houseStep(), c.stepAfter);
        // The promo scene is opened during the run, but is looked up only after these frames have
        // given it time to load.
        Frames(2);
        if (c.scene) {
            ASSERT_NE(engine::SceneManager::GetSceneByName(c.scene), nullptr);
            EXPECT_NE(engine::SceneManager::GetSceneByName("Menu"), nullptr) << "additive";
            EXPECT_EQ(Count("applovin", "HideAd"), 1) << "the banner is hidden first";
            (void)engine::SceneManager::UnloadSceneAsync(c.scene);
            // Lets the unload finish, so a scene left from this case can't satisfy the lookup in
            // the next.
            Frames(2);
        }
    }
}

TEST_F(HouseChain, StartAppDisabledEndsTheRunAtOnceAndNextStartsAtTheGif) {
    QuorvantAds::AD_DisableStartApp = true;
    EXPECT_EQ(Run(), 1);
    // The one decision is the disabled StartApp step itself. It also moves the chain on, so the
    // next run begins at step 1 instead of stopping at StartApp again.
    EXPECT_EQ(Fresh("house").size(), 1u);
    EXPECT_EQ(manager->houseStep(), 1);
    Run();
    EXPECT_EQ(Fresh("house").front()["step"], "gif");
}

TEST_F(HouseChain, StartAppDisabledCountsPastTheLimitAndNeverGivesUpAgain) {
    // StartApp shows once, then is switched off: step 0 counts without the equality test, so the
    // count steps over six and every later run goes through steps 1 to 3 and ends at step 0.
    ads::AdsStartappAdController::instance->is_interstAvailable = true;
    Run();
    ads::AdsStartappAdController::instance->is_interstAvailable = false;
    QuorvantAds::AD_DisableStartApp = true;
    // After StartApp has shown, the step is 1 and the count 0. Each run then adds three, for the
    // GIF, the full screen ad and the disabled StartApp; the end of turn adds nothing. In the
    // second run the GIF makes 4, the full screen ad 5 and the disabled step 6, which goes
    // untested, so the third run continues with 7.
    const std::vector<int> counts = {3, 6, 9, 12};
    for (int expected : counts) {
        // One event from the start of the run and one from the end of turn it passes.
        EXPECT_EQ(Run(), 2);
        EXPECT_EQ(manager->houseStepsWithoutShow(), expected);
        EXPECT_EQ(manager->houseStep(), 1);
        EXPECT_EQ(Fresh("house").back()["step"], "startapp-disabled");
    }
}

// ---- banners ----

class Banners : public AdManagerTest {
  protected:
    Banners() { Spawn(); }
};

// The steps run in order on one manager, and each relies on the flags and the position left by
// those before. is_admobbaner is set in the second step and stays set, yet AdMob shows only in the
// last, when the AppLovin banner has brought the position back to 0.
TEST_F(Banners, RoundRobinKeepsAShownNetworkFirstAndAfterAnEmptyTurnSkipsAdMob) {
    QuorvantAds::BannerAd_RoundRobin = true;
    struct Step {
        std::function<void(AdsMainManagerController&)> arrange;
        std::vector<std::string> events;
        int stepAfter;
    };
    const std::vector<Step> steps = {
        {[](auto&) {}, {"First Banner", "NotATALL Banner"}, 1},
        // AdMob is asked again only after an AppLovin banner.
        {[](auto& m) { m.is_admobbaner = true; }, {"First Banner", "NotATALL Banner"}, 1},
        {[](auto& m) { m.is_facebookbaner = true; }, {"First Banner", "ADShow Banner Facebook"}, 2},
        {[](auto&) {}, {"First Banner", "ADShow Banner Facebook"}, 2},
        {[](auto& m) {
             // Facebook would otherwise keep showing, as in the two steps before, and the walk
             // would not get to AppLovin.
             m.is_facebookbaner = false;
             m.is_ApLovinbaner = true;
         },
         {"First Banner", "ADShow Banner applovin"},
         0},
        {[](auto& m) {
             // While bannershow is true a request returns without doing anything, so it is cleared
             // here to let the last step ask at all.
             ads::ApplovinMainMenu::ApplovinMainMenu_ins->bannershow = false;
             m.is_ApLovinbaner = false;
         },
         {"First Banner", "ADShow Banner Admob"},
         0},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        s.arrange(*manager);
        Forget();
        manager->Load_Banner_Ad();
        EXPECT_EQ(Events(), s.events);
        EXPECT_EQ(manager->bannerStep(), s.stepAfter);
    }
}

TEST_F(Banners, NothingHappensWhileABannerShows) {
    QuorvantAds::BannerAd_RoundRobin = true;
    manager->is_ApLovinbaner = true;
    manager->Load_Banner_Ad();
    // Makes sure that the first call really put a banner up; otherwise the silence checked below
    // would prove nothing. Not even "First Banner" may be logged by the second call.
    ASSERT_TRUE(ads::ApplovinMainMenu::ApplovinMainMenu_ins->bannershow);
    Forget();
    manager->Load_Banner_Ad();
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(LogTexts().empty());
}

TEST_F(Banners, OrderWalkTriesTheKnownNetworksThenTheHouseBanner) {
    // List 3 is the order that banner requests walk. The round robin is not switched on in this
    // test, so this list decides which networks are tried.
    QuorvantAds::setdata_orderstring(3, "admob,fb,applovin,orrery");
    manager->Load_Banner_Ad();
    EXPECT_EQ(Events(), (std::vector<std::string>{"First Banner", "NotATALL Banner"}));
    const auto tries = Fresh("banner");
    // A name the walk doesn't know is logged as a try and passed over. It does not end the walk,
    // and the house banner still comes last.
    ASSERT_EQ(tries.size(), 5u);  // four names and the house banner
    EXPECT_TRUE(tries[3].value("unknown", false)) << "orrery is not one the walk knows";
    EXPECT_TRUE(LogHas("show admob network"));
    EXPECT_TRUE(LogHas("admob banner called"));
    EXPECT_TRUE(LogHas("fb banner called"));

    // The first that shows ends the walk; with StartApp off the house banner says nothing.
    Forget();
    // fb is the second name in the list, so the walk gets past admob and stops there, before the
    // house banner can log its own event.
    manager->is_facebookbaner = true;
    manager->Load_Banner_Ad();
    EXPECT_EQ(Events(), (std::vector<std::string>{"First Banner", "ADShow Banner Facebook"}));
    Forget();
    manager->is_facebookbaner = false;
    QuorvantAds::AD_DisableStartApp = true;
    manager->Load_Banner_Ad();
    EXPECT_EQ(Events(), std::vector<std::string>{"First Banner"});
}

// The two AppLovin banner paths log different events; each shows the banner through the route.
TEST_F(Banners, EachAppLovinPathLogsItsOwnEventAndShowsTheBanner) {
    struct Case {
        bool roundRobin;
        const char* event;
    };
    const std::vector<Case> cases = {{true, "ADShow Banner applovin"},
                                     {false, "ADShow Banner Aplovin"}};
    // Only the order walk uses this list; the round robin finds AppLovin without it. Setting it
    // once serves both cases.
    QuorvantAds::setdata_orderstring(3, "applovin");
    manager->is_ApLovinbaner = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        QuorvantAds::BannerAd_RoundRobin = c.roundRobin;
        // The first case leaves its banner up, and a request made while one shows does nothing.
        // Hiding comes before Forget, so the calls it makes are not counted.
        manager->hide_Banner();
        Forget();
        manager->Load_Banner_Ad();
        EXPECT_EQ(Events(), (std::vector<std::string>{"First Banner", c.event}));
        EXPECT_EQ(Count("applovin", "ShowAd"), 1);
        EXPECT_TRUE(ads::ApplovinMainMenu::ApplovinMainMenu_ins->bannershow);
    }
    // The hide reaches AppLovin through its route too.
    Forget();
    manager->hide_Banner();
    EXPECT_EQ(Count("applovin", "HideAd"), 1);
    EXPECT_FALSE(ads::ApplovinMainMenu::ApplovinMainMenu_ins->bannershow);
}

// The Orrery try loads when its banner is not up and shows it when it is; once the adapter is
// gone its banner is never ready and nothing is asked.
TEST_F(Banners, OrreryTryLoadsShowsAndAsksNothingOnceItsAdapterIsGone) {
    // A failed try is not idle: it asks for the load that a later try can show. No event is logged
    // until a banner really shows.
    EXPECT_FALSE(manager->show_netowrk_banner_Orrery());
    EXPECT_EQ(Count("orrery", "LoadBanner"), 1);
    EXPECT_TRUE(Events().empty());

    // Stands in for the load finishing, which the simulated network does not do by itself.
    manager->is_orrerybanner = true;
    Forget();
    EXPECT_TRUE(manager->show_netowrk_banner_Orrery());
    EXPECT_EQ(Events(), std::vector<std::string>{"ADShow Banner orrery"});
    EXPECT_TRUE(ads::OrreryBanner::BannerAds_ins->orrerybannershow);

    // Destroying the adapter also takes its route away, which the next line makes sure of. From
    // then on the try must neither show nor load, unlike the first call, which asked for a banner.
    engine::DestroyImmediate(ads::OrreryBanner::BannerAds_ins.get());
    ASSERT_EQ(ads::AdRoutes::Find(ads::AdRouteKind::Banner, "orrery"), nullptr);
    Forget();
    EXPECT_FALSE(manager->show_netowrk_banner_Orrery());
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Count("orrery", "LoadBanner"), 0);
}

// ---- order lookups ----

TEST_F(Banners, OrderLookupAndNativePriority) {
    // Positions count from 0, so 2 is the third name. A position past the end and a list that was
    // not set, here 4, give the same "no_namefound" text instead of an empty string.
    QuorvantAds::setdata_orderstring(3, "admob,fb,applovin,orrery");
    EXPECT_EQ(manager->get_adnetworkname(3, 2), "applovin");
    EXPECT_EQ(manager->get_adnetworkname(3, 9), "no_namefound");
    EXPECT_EQ(manager->get_adnetworkname(4, 0), "no_namefound");

    QuorvantAds::setdata_orderstring(5, "loading5");
    QuorvantAds::setdata_orderstring(6, "splash6");
    QuorvantAds::setdata_orderstring(7, "panel7");
    // Each tag reads the first name of its own list: Loading list 5, Splash list 6, Panal list 7.
    // An unknown tag falls back to list 5. The tag "Panal" is matched as spelled here.
    const std::vector<std::pair<std::string, std::string>> tags = {
        {"Loading", "loading5"}, {"Splash", "splash6"}, {"Panal", "panel7"}, {"Other", "loading5"}};
    for (const auto& [tag, network] : tags) {
        // The whole log is compared below, so lines from the tag before must be gone.
        engine::Log::Clear();
        EXPECT_EQ(manager->Get_Native_Priority(tag), network);
        EXPECT_EQ(LogTexts(),
                  (std::vector<std::string>{"********************************** tag " + tag,
                                            "**********************************" + network}));
    }
}

}  // namespace
}  // namespace ad_manager_testing
