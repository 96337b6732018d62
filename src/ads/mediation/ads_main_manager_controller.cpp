/*
 * Answers the game's requests for interstitials, banners and rewarded videos by choosing a
 * network. Most networks are reached through their AdRoutes entry: a ready one is shown, and one
 * that is not gets a load request, so that a later request may find it ready. When no network
 * serves an interstitial, the house chain takes over. The positions in the interstitial, house and
 * banner rotations are members that outlive a request, so the next request carries on from them.
 * Rewards come in through the gate, which calls give_Reward, and the choices made are written to
 * the decision log.
 */
#include "ads/mediation/ads_main_manager_controller.h"

#include <nlohmann/json.hpp>
#include <span>

#include "ads/config/quorvant_ads.h"
#include "ads/mediation/ad_routes.h"
#include "ads/mediation/ads_chartboost_controller.h"
#include "ads/mediation/ads_fb_controllers.h"
#include "ads/mediation/ads_startapp_ad_controller.h"
#include "ads/mediation/applovin_main_menu.h"
#include "ads/mediation/reward_gate.h"
#include "ads/promo/house_promos.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/services/ad_decision_log.h"
#include "platform/services/ad_networks.h"
#include "platform/services/ad_presenter.h"
#include "platform/services/analytics.h"
#include "platform/services/services.h"

namespace ads {
namespace {

using engine::Debug;
using engine::LogAdEvent;
using json = nlohmann::json;

// Marks the end of an order list; the loop in Load_Banner_Ad stops on it.
constexpr const char* kNoName = NativeInsterAdOrder::kNoName;
constexpr int kGifPromoScene = 2;
constexpr int kHouseImageScene = 3;
// The desktop's exit waits this long of real time for the exit interstitial to come up.
constexpr float kQuitFallbackSeconds = 0.5f;

// The names go into the decision log and to the presenter as the moment, so changing one changes
// both. The question mark covers a value outside the enumerators.
const char* PlacementName(AdType t) {
    switch (t) {
        case AdType::SELECTION:
            return "SELECTION";
        case AdType::GP:
            return "GP";
        case AdType::EXIT:
            return "EXIT";
    }
    return "?";
}

// The slot table: the network of each rotation slot per placement (nullptr: none), by the name
// its adapter registered its route under.
const char* SlotNetwork(AdType type, int slot) {
    // The slot is used as an index without a range check, so it must lie in 0 to 5. Interstitial
    // takes it modulo total_AdNetwork, which therefore must not exceed the six entries here.
    static constexpr const char* kSelection[6] = {"audience",   "",           "admob",
                                                  "chartboost", "ironsource", "applovin"};
    static constexpr const char* kOther[6] = {"audience",   "",           "",
                                              "chartboost", "ironsource", "applovin"};
    const char* n = (type == AdType::SELECTION ? kSelection : kOther)[slot];
    // An empty entry becomes nullptr, which TrySlot logs as a null network and counts as a failed
    // try.
    return *n ? n : nullptr;
}

// Without a log service the entry is dropped and the choice it describes goes ahead unchanged.
void Decide(json entry) {
    if (auto* log = engine::Services::Get<engine::AdDecisionLog>()) log->Append(entry);
}

engine::AdNetworks* Networks() {
    return engine::Services::Get<engine::AdNetworks>();
}

AdsFBInterstitialController* FbInter() {
    return AdsFBInterstitialController::instance.get();
}
AdsChartboostController* Chartboost() {
    return AdsChartboostController::instance.get();
}
AdsStartappAdController* StartApp() {
    return AdsStartappAdController::instance.get();
}
ApplovinMainMenu* Applovin() {
    return ApplovinMainMenu::ApplovinMainMenu_ins.get();
}

// An interstitial network through its route. A network without an awake adapter is never ready
// and has nothing to load.
bool InterReady(std::string_view network) {
    // ready is called without a test, so a registered route has to supply it. show, load, showing
    // and hide may be left empty and are tested before use.
    const AdRoute* route = AdRoutes::Find(AdRouteKind::Interstitial, network);
    return route && route->ready();
}
void InterLoad(std::string_view network) {
    const AdRoute* route = AdRoutes::Find(AdRouteKind::Interstitial, network);
    if (route && route->load) route->load();
}
bool FbInterReady() {
    return InterReady("audience");
}
bool AdmobInterReady() {
    return InterReady("admob");
}
bool IronSourceInterReady() {
    return InterReady("ironsource");
}
bool ApplovinInterReady() {
    return InterReady("applovin");
}
// Ready tests of the other adapters. A missing adapter or client is never ready.
bool StartAppInterReady() {
    // StartApp is read from its adapter's flag here, while its rewarded video goes through a route
    // in VideoChain.
    return StartApp() && StartApp()->is_interstAvailable;
}
// A rewarded-video network through its route, as the interstitials.
bool VideoReady(std::string_view network) {
    const AdRoute* route = AdRoutes::Find(AdRouteKind::Rewarded, network);
    return route && route->ready();
}
bool FbVideoReady() {
    return VideoReady("audience");
}
bool AdmobVideoReady() {
    return VideoReady("admob");
}
bool ChartboostVideoReady() {
    return VideoReady("chartboost");
}
bool IronSourceVideoReady() {
    return VideoReady("ironsource");
}
bool ApplovinVideoReady() {
    return VideoReady("applovin");
}

void FbInterLoad() {
    InterLoad("audience");
}
void AdmobInterLoad() {
    InterLoad("admob");
}
void ApplovinVideoLoad() {
    const AdRoute* route = AdRoutes::Find(AdRouteKind::Rewarded, "applovin");
    if (route && route->load) route->load();
}

// A rewarded-video step for the log.
void VideoStep(const char* form, const char* network, bool ready) {
    Decide({{"decision", "video"}, {"form", form}, {"network", network}, {"ready", ready}});
}

// One row of a rewarded-video chain: a network, and whether its show ends the request.
struct VideoRow {
    // The name the adapter registered its rewarded route under; with no such route the row is
    // logged as not ready and passed.
    const char* network;
    bool endsWhenShown;
};
// The two request forms' chains, in the order the manager's header gives.
constexpr VideoRow kRoundRobinVideo[] = {{"audience", true},   {"admob", true},
                                         {"chartboost", true}, {"startapp", false},
                                         {"ironsource", true}, {"applovin", true}};
// Differs from the round robin in three ways: startapp comes second, its show ends the request,
// and chartboost is left out.
constexpr VideoRow kSecondFormVideo[] = {{"audience", true},
                                         {"startapp", true},
                                         {"admob", true},
                                         {"ironsource", true},
                                         {"applovin", true}};

// Walks the rows: a ready network is shown with its event (and ends the request unless its row
// says otherwise); one that is not gets its load request.
void VideoChain(const char* form, std::span<const VideoRow> rows) {
    // Networks before the shown one have been asked to load by then; those after it are not
    // touched. If none is ready, the walk ends with nothing shown and a load requested from each
    // route that has a load callback.
    for (const VideoRow& row : rows) {
        const AdRoute* route = AdRoutes::Find(AdRouteKind::Rewarded, row.network);
        const bool ready = route && route->ready();
        VideoStep(form, row.network, ready);
        if (ready) {
            LogAdEvent(route->event);
            if (route->show) route->show();
            // In the round-robin form a shown startapp does not end the walk. If only startapp and
            // applovin are ready, startapp is shown, ironsource is asked to load, and applovin is
            // shown and ends the request.
            if (row.endsWhenShown) return;
        } else if (route && route->load) {
            route->load();
        }
    }
}

// The banner round robin's steps, from ban_attempt on: the network (null: the reserved step),
// the event of its show when it is not the route's, and the step the next request starts at
// after it showed. After a turn without a show the next request starts at step 1.
struct BannerStep {
    const char* network;
    const char* event;
    int stepAfterShow;
};
// The index in this table is what ban_attempt holds. After admob or applovin shows, the next
// request starts at admob; after audience shows, it starts at audience again. From step 1, which
// has no network, the walk goes on to audience.
constexpr BannerStep kBannerRoundRobin[] = {{"admob", nullptr, 0},
                                            {nullptr, nullptr, 0},
                                            {"audience", nullptr, 2},
                                            {"applovin", "ADShow Banner applovin", 0}};
constexpr int kBannerStepAfterEmptyTurn = 1;

// The networks whose banner can be up, in the order a hide takes them down.
constexpr const char* kBannerHolders[] = {"admob", "audience", "applovin"};

// A route without a showing callback counts as not showing, so its banner does not hold back a new
// request.
bool BannerShows() {
    for (const char* network : kBannerHolders) {
        const AdRoute* route = AdRoutes::Find(AdRouteKind::Banner, network);
        if (route && route->showing && route->showing()) return true;
    }
    return false;
}

// One banner try through the route: a ready network logs the route's event and is shown; one
// that is not gets its load request. A network without an awake adapter is never ready.
bool BannerTry(std::string_view network) {
    // Returns true only when the network was ready. A false result still has an effect, since it
    // asks the network to load for a later try.
    const AdRoute* route = AdRoutes::Find(AdRouteKind::Banner, network);
    if (route && route->ready()) {
        LogAdEvent(route->event);
        if (route->show) route->show();
        return true;
    }
    if (route && route->load) route->load();
    return false;
}

// The names the banner order list may give, the debug line before the try (null: none) and the
// try each calls; any other name is unknown.
struct OrderedBanner {
    // This is the name used in the order list, not the route name: "fb" here leads to a try on the
    // route "audience".
    const char* name;
    const char* note;
    bool (AdsMainManagerController::*tryShow)();
};
constexpr OrderedBanner kOrderedBanners[] = {
    {"admob", "show admob network", &AdsMainManagerController::show_netowrk_banner_Admob},
    {"fb", nullptr, &AdsMainManagerController::show_netowrk_banner_FB},
    {"applovin", nullptr, &AdsMainManagerController::show_netowrk_banner_ApLovin}};

}  // namespace

AdsMainManagerController* AdsMainManagerController::instance = nullptr;
AdEvent AdsMainManagerController::videocomplete;
AdEvent AdsMainManagerController::crossbtn;

// The gate's callback holds a bare this. The manager owns the gate through gate_, so the gate
// lives no longer than the object it calls.
AdsMainManagerController::AdsMainManagerController()
    : gate_(std::make_unique<RewardGate>([this] { give_Reward(); })) {}
// Defined here because unique_ptr needs the complete RewardGate type to delete it, and
// reward_gate.h is included in this file.
AdsMainManagerController::~AdsMainManagerController() = default;

void AdsMainManagerController::Awake() {
    instance = this;
    // The manager and its adapters live for the rest of the run.
    if (!gameObject()->isTemplate()) engine::DontDestroyOnLoad(gameObject());
    // The gate listens only if the networks service exists by now; nothing later in this file
    // attaches it.
    if (auto* nets = Networks()) gate_->Listen(*nets);
}

// Begins with the banner flags down. The Audience Network banner route reads is_facebookbaner as
// its ready test, so that banner is not ready until the flag is raised.
void AdsMainManagerController::Start() {
    is_admobbaner = is_facebookbaner = is_ApLovinbaner = is_orrerybanner = false;
    is_banner = is_mpbaner = is_nativebanercheck = false;
}

void AdsMainManagerController::OnDestroy() {
    // Clears the pointer only if it is still this object, so destroying an older manager does not
    // unset a newer one that has replaced it.
    if (instance == this) instance = nullptr;
}

// adUp_ is true between a pause and the matching resume, and QuitIfNoAd reads it to tell whether
// an ad is holding the game. A resume ends the app only when QuitAfterExitAd has set quitAfterAd_.
void AdsMainManagerController::OnApplicationPause(bool paused) {
    if (paused) {
        adUp_ = true;
        return;
    }
    adUp_ = false;
    // The exit interstitial has closed: the host would end the app now.
    if (quitAfterAd_) QuitNow();
}

// ---- interstitials ----

void AdsMainManagerController::Load_Instertitial_Selection_Ad() {
    // Despite the name, this shows a ready ad at once; loading is what happens to networks that
    // are not ready.
    Interstitial(AdType::SELECTION);
}
void AdsMainManagerController::Load_Instertitial_GP_Ad() {
    Interstitial(AdType::GP);
}
void AdsMainManagerController::Load_Instertitial() {
    Interstitial(AdType::EXIT);
}

// The presenter names the game's moment on the panel it draws for what the networks show next.
static void SetShownMoment(const char* moment) {
    if (auto* presenter = engine::Services::Get<engine::AdPresenter>())
        presenter->SetMoment(moment);
}

// Tries slots in turn from count_Network until one shows or total_attempt tries are used up, then
// hands over to the house chain. With total_AdNetwork at 6 and count_Network at 4, slot 4 is tried
// first; if it shows, the next request starts at slot 5.
void AdsMainManagerController::Interstitial(AdType type) {
    const char* placement = PlacementName(type);
    // Set before any network is asked, because the panel takes its label from the moment in force
    // when the ad is shown.
    SetShownMoment(placement);
    Decide({{"decision", "request"},
            {"kind", "interstitial"},
            {"placement", placement},
            {"roundRobin", QuorvantAds::Ad_RoundRobin}});
    // With the rotation switched off no network slot is tried, and count_Network stays where it
    // is.
    if (!QuorvantAds::Ad_RoundRobin) {
        Load_BuitinInstertitial_real();
        return;
    }
    while (true) {
        const int slot = count_Network % total_AdNetwork;
        // Advanced before the try, so a slot that shows is not the first one asked next time.
        ++count_Network;
        if (TrySlot(type, slot)) {
            // max_attempt is a member, so each way out of the loop has to zero it; otherwise the
            // next request would begin with part of its tries spent.
            max_attempt = 0;
            return;
        }
        ++max_attempt;
        if (max_attempt >= total_attempt) {
            max_attempt = 0;
            Decide({{"decision", "give-up"}, {"placement", placement}, {"tries", total_attempt}});
            Load_BuitinInstertitial_real();
            return;
        }
        // EXIT passes over the Audience Network slot after a failed AppLovin try, counting it.
        if (type == AdType::EXIT && slot == 5) {
            Decide({{"decision", "slot"},
                    {"placement", placement},
                    {"slot", count_Network % total_AdNetwork},
                    {"network", nullptr},
                    {"passed", true}});
            ++count_Network;
            ++max_attempt;
            // The passed slot used up a try, so the limit is tested again before another slot is
            // asked.
            if (max_attempt >= total_attempt) {
                max_attempt = 0;
                Decide(
                    {{"decision", "give-up"}, {"placement", placement}, {"tries", total_attempt}});
                Load_BuitinInstertitial_real();
                return;
            }
        }
    }
}

// Returns true only if the slot's network was ready. The slot entry is logged before the show, so
// the log keeps the order slot, then shown. A slot without a network is logged without a ready
// value.
bool AdsMainManagerController::TrySlot(AdType type, int slot) {
    const char* network = SlotNetwork(type, slot);
    json entry = {{"decision", "slot"},
                  {"placement", PlacementName(type)},
                  {"slot", slot},
                  {"network", network ? json(network) : json(nullptr)}};
    if (!network) {
        Decide(entry);
        return false;
    }
    const AdRoute* route = AdRoutes::Find(AdRouteKind::Interstitial, network);
    const bool ready = route && route->ready();
    entry["ready"] = ready;
    Decide(entry);
    if (ready) {
        Decide({{"decision", "shown"},
                {"kind", "interstitial"},
                {"placement", PlacementName(type)},
                {"network", network}});
        LogAdEvent(route->event);
        if (route->show) route->show();
        return true;
    }
    // The load is for a later request; this one moves on to the next slot without waiting for it.
    if (route && route->load) route->load();
    return false;
}

// ---- the house-ad chain ----

void AdsMainManagerController::Load_BuitinInstertitial_real() {
    // Walks startapp, gif, full-screen image and end of turn. lastattempt is the step to resume at
    // and is moved on before a step is tried, so the next call starts after the step this one
    // ended on. countlastattempt counts tries since the last show, also across calls.
    while (true) {
        Debug::Log("static fullscreen AD");
        LogAdEvent("ADShow Not AT ALL");
        // True when the run ends at this step.
        auto limitReached = [this] {
            // With lasttotalattempt at 3, both counters at 0 and nothing to show, the three steps
            // bring the count to 3 and the run ends with lastattempt at 3. The next call only
            // closes that turn, then loops back to startapp with the count at 0.
            if (countlastattempt != lasttotalattempt) return false;
            countlastattempt = 0;
            return true;
        };
        auto step = [this](const char* name, bool shown) {
            Decide({{"decision", "house"},
                    {"step", name},
                    {"shown", shown},
                    {"stepsWithoutShow", countlastattempt}});
        };
        if (lastattempt == 0) {
            lastattempt = 1;
            ++countlastattempt;
            // Ends the run here without trying the gif; lastattempt is already 1, so the next call
            // begins with it.
            if (QuorvantAds::AD_DisableStartApp) {
                step("startapp-disabled", false);
                return;
            }
            if (StartAppInterReady()) {
                LogAdEvent("ADShow StartApp");
                countlastattempt = 0;
                step("startapp", true);
                return;
            }
            step("startapp", false);
            if (limitReached()) return;
        }
        // A plain if rather than an else, so a failed step falls through to the next one within
        // the same pass.
        if (lastattempt == 1) {
            lastattempt = 2;
            ++countlastattempt;
            if (HouseGif()) {
                step("gif", true);
                return;
            }
            step("gif", false);
            if (limitReached()) return;
        }
        if (lastattempt == 2) {
            lastattempt = 3;
            ++countlastattempt;
            if (HouseImage()) {
                step("fullscreen", true);
                return;
            }
            step("fullscreen", false);
            if (limitReached()) return;
        }
        // Step 3, the end of a turn.
        lastattempt = 0;
        step("end-of-turn", false);
        if (limitReached()) return;
    }
}

// Needs both a non-empty gif list and gifs already held; otherwise it returns false with no side
// effects, and the chain moves on to the image.
bool AdsMainManagerController::HouseGif() {
    if (QuorvantAds::arlistgif.empty() || !HousePromos::GifsHeld()) return false;
    LogAdEvent("ADShow Gif");
    // Banners come down before the promo scene is requested, so they are not left over it.
    hide_Banner();
    engine::SceneManager::LoadSceneAsync(kGifPromoScene, engine::LoadSceneMode::Additive);
    // Zeroed here, before the caller logs the step, so a shown step is logged with
    // stepsWithoutShow at 0.
    countlastattempt = 0;
    return true;
}

// Works like HouseGif, but asks for the first full-screen image to be cached and loads the other
// promo scene.
bool AdsMainManagerController::HouseImage() {
    if (QuorvantAds::arlistfullinster.empty() || !HousePromos::FirstFullImageCached()) return false;
    LogAdEvent("ADShow fullscreen");
    hide_Banner();
    engine::SceneManager::LoadSceneAsync(kHouseImageScene, engine::LoadSceneMode::Additive);
    countlastattempt = 0;
    return true;
}

bool AdsMainManagerController::Load_BuitinInstertitial() {
    return false;
}

void AdsMainManagerController::Load_Splash_Ad() {}

// ---- banners ----

void AdsMainManagerController::Load_Banner_Ad() {
    // A request made while a banner is up is dropped and leaves ban_attempt as it was.
    if (BannerShows()) {
        Decide({{"decision", "request"}, {"kind", "banner"}, {"dropped", "a banner shows"}});
        return;
    }
    Debug::Log("No Banner Showing Calling Banner");
    LogAdEvent("First Banner");
    Decide({{"decision", "request"},
            {"kind", "banner"},
            {"roundRobin", QuorvantAds::BannerAd_RoundRobin}});
    if (QuorvantAds::BannerAd_RoundRobin) {
        // Starts at ban_attempt and does not wrap round. From step 2, audience and applovin are
        // asked but admob is not.
        for (int s = ban_attempt; s < static_cast<int>(std::size(kBannerRoundRobin)); ++s) {
            const BannerStep& row = kBannerRoundRobin[s];
            if (!row.network) continue;
            const AdRoute* route = AdRoutes::Find(AdRouteKind::Banner, row.network);
            const bool ready = route && route->ready();
            Decide({{"decision", "banner"}, {"network", row.network}, {"ready", ready}});
            if (ready) {
                // Stored before the show, so the position is already right if the show leads to
                // another banner request.
                ban_attempt = row.stepAfterShow;
                LogAdEvent(row.event ? row.event : route->event);
                if (route->show) route->show();
                return;
            }
            if (route && route->load) route->load();
        }
        // From step 1, audience and applovin are tried but not admob. admob gets its turn again
        // once applovin has shown and set the position back to 0.
        ban_attempt = kBannerStepAfterEmptyTurn;
        Load_Buitin_Banner();
        return;
    }
    // Goes through the order list of placement 3 until a banner shows or the list returns kNoName.
    // That end marker is what stops the loop when nothing shows.
    for (int order = 0;; ++order) {
        const std::string name = get_adnetworkname(3, order);
        if (name == kNoName) break;
        if (show_bannerNetworks(name)) return;
    }
    Load_Buitin_Banner();
}

// Shows nothing: it records that no network had a banner, and logs the event unless StartApp is
// disabled.
void AdsMainManagerController::Load_Buitin_Banner() {
    Decide({{"decision", "banner"}, {"network", "house"}, {"shown", false}});
    if (!QuorvantAds::AD_DisableStartApp) LogAdEvent("NotATALL Banner");
}

// Calls hide on each holder's route without asking whether its banner is up; the Audience Network
// callback, for one, checks its own flags first.
void AdsMainManagerController::hide_Banner() {
    for (const char* network : kBannerHolders) {
        const AdRoute* route = AdRoutes::Find(AdRouteKind::Banner, network);
        if (route && route->hide) route->hide();
    }
    Decide({{"decision", "banner-hide"}});
}

bool AdsMainManagerController::show_bannerNetworks(const std::string& adnetwork_Name) {
    const OrderedBanner* row = nullptr;
    // An unknown name leaves row null, which makes the result false and marks the log entry as
    // unknown, so a mistyped list entry can be found there.
    for (const OrderedBanner& r : kOrderedBanners)
        if (adnetwork_Name == r.name) row = &r;
    if (row && row->note) Debug::Log(row->note);
    const bool shown = row && (this->*row->tryShow)();
    json entry = {{"decision", "banner"}, {"network", adnetwork_Name}, {"ready", shown}};
    if (!row) entry["unknown"] = true;
    Decide(entry);
    return shown;
}

// ---- order lookups ----

std::string AdsMainManagerController::get_adnetworkname(int mp_id, int order) const {
    return QuorvantAds::ni.get_adnetworkname(mp_id, order);
}

std::string AdsMainManagerController::Get_Native_Priority(const std::string& tag) const {
    Debug::Log("********************************** tag " + tag);
    // Tags are compared exactly, including the spelling "Panal"; a tag that matches neither name
    // uses placement 5. Only the first name in the order is returned, which may be kNoName.
    int placement = 5;
    if (tag == "Splash")
        placement = 6;
    else if (tag == "Panal")
        placement = 7;
    const std::string name = get_adnetworkname(placement, 0);
    Debug::Log("**********************************" + name);
    return name;
}

// ---- try operations ----

bool AdsMainManagerController::show_netowrkFB() {
    Debug::Log("facebook Func Called . . . . .");
    if (FbInterReady()) {
        LogAdEvent("ADShow Facebook");
        // A true ready test implies the adapter exists, because the audience route tests its
        // instance first.
        FbInter()->ShowInterstitial();
        return true;
    }
    FbInterLoad();
    return false;
}

bool AdsMainManagerController::show_netowrkAdmob() {
    Debug::Log("Admob Func Called . . . . .");
    if (AdmobInterReady()) {
        LogAdEvent("ADShow Admob");
        return true;
    }
    AdmobInterLoad();
    return false;
}

bool AdsMainManagerController::show_netowrkApplovin() {
    Debug::Log("applovin Func Called . . . . .");
    if (ApplovinInterReady()) {
        LogAdEvent("ADShow Aplovin");
        if (auto* a = Applovin()) a->ShowInterstitial();
        return true;
    }
    // The preload goes straight to the package rather than through the route, so it works without
    // an awake adapter.
    if (auto* nets = Networks()) nets->applovin().PreloadInterstitial();
    return false;
}

bool AdsMainManagerController::show_netowrkIronSource() {
    Debug::Log("show_netowrkIronSource");
    if (IronSourceInterReady()) {
        Debug::Log("IronSource sInterstitialReady");
        LogAdEvent("ADShow ironsource");
        Networks()->ironsource().ShowInterstitial();
        return true;
    }
    Debug::Log("IronSource loadInterstitial");
    if (auto* nets = Networks()) nets->ironsource().LoadInterstitial();
    return false;
}

bool AdsMainManagerController::show_startapp() {
    Debug::Log("show_startapp Func Called . . . . .");
    if (!StartAppInterReady()) return false;
    LogAdEvent("ADShow StartApp");
    return true;
}

bool AdsMainManagerController::show_netowrk_banner_Admob() {
    Debug::Log("admob banner called");
    return BannerTry("admob");
}

bool AdsMainManagerController::show_netowrk_banner_FB() {
    Debug::Log("fb banner called");
    return BannerTry("audience");
}

bool AdsMainManagerController::show_netowrk_banner_ApLovin() {
    return BannerTry("applovin");
}

bool AdsMainManagerController::show_netowrk_banner_Orrery() {
    Debug::Log("orrery banner");
    return BannerTry("orrery");
}

bool AdsMainManagerController::show_netowrk_banner_Mopub() {
    return false;
}

// ---- rewarded video ----

void AdsMainManagerController::loadReward_VideoAd() {
    // The gate is told of the request before VideoChain runs, so it knows of it by the time a
    // network's show is called.
    gate_->BeginRequest("loadReward_VideoAd");
    SetShownMoment("Rewarded video");
    LogAdEvent("First RewardVideo Call");
    Decide({{"decision", "request"},
            {"kind", "rewarded"},
            {"form", "loadReward_VideoAd"},
            {"roundRobin", QuorvantAds::VideoAd_RoundRobin}});
    constexpr const char* kForm = "loadReward_VideoAd";
    if (!QuorvantAds::VideoAd_RoundRobin) {
        Load_BuiltinVideo();
        return;
    }
    VideoChain(kForm, kRoundRobinVideo);
}

// Unlike loadReward_VideoAd, this calls removeall_rewardevent first, takes no notice of
// VideoAd_RoundRobin and has no house fallback.
void AdsMainManagerController::Load_RewardedVideoAd() {
    removeall_rewardevent();
    gate_->BeginRequest("Load_RewardedVideoAd");
    SetShownMoment("Rewarded video");
    LogAdEvent("First RewardVideo Call");
    constexpr const char* kForm = "Load_RewardedVideoAd";
    Decide({{"decision", "request"}, {"kind", "rewarded"}, {"form", kForm}});
    VideoChain(kForm, kSecondFormVideo);
}

// Asks for a load only when none of these three networks is ready, and then only from applovin.
// admob and chartboost are not consulted.
void AdsMainManagerController::Request_RewardedVideoAd() {
    if (FbVideoReady() || IronSourceVideoReady() || ApplovinVideoReady()) return;
    ApplovinVideoLoad();
}

// Called by the gate through the callback set in the constructor. Listeners on videocomplete run
// first; only then is the next video requested.
void AdsMainManagerController::give_Reward() {
    Debug::Log("Manager Controller Give Reward.");
    LogAdEvent("Video Reward");
    videocomplete.Run();
    Request_RewardedVideoAd();
}

void AdsMainManagerController::Load_BuiltinVideo() {
    Decide({{"decision", "video"}, {"network", "house"}, {"shown", false}});
    if (!QuorvantAds::AD_DisableStartApp) LogAdEvent("RewardVideo StartApp");
}

bool AdsMainManagerController::show_netowrk_video_FB() {
    if (!FbVideoReady()) return false;
    LogAdEvent("RewardVideo Facebook");
    return true;
}

bool AdsMainManagerController::show_netowrk_video_Admob() {
    if (!AdmobVideoReady()) return false;
    LogAdEvent("RewardVideo Admob");
    return true;
}

bool AdsMainManagerController::show_netowrk_video_Chartboost() {
    if (ChartboostVideoReady()) {
        LogAdEvent("ADShow Chartboost");
        Chartboost()->showrewardedvideo();
        return true;
    }
    // On a miss the adapter is asked to cache a video for a later try.
    if (auto* c = Chartboost()) c->cacherewardedvideo();
    return false;
}

bool AdsMainManagerController::show_netowrk_video_IronSource() {
    Debug::Log("show_netowrk_video_IronSource");
    if (IronSourceVideoReady()) {
        Debug::Log("isRewardedVideoAvailable");
        LogAdEvent("RewardVideo ironsource");
        Networks()->ironsource().ShowRewardedVideo();
        return true;
    }
    // No load is requested here, unlike in the interstitial try for the same network.
    Debug::Log("NotAvailable");
    return false;
}

bool AdsMainManagerController::show_netowrk_video_Applovin() {
    if (ApplovinVideoReady()) {
        LogAdEvent("RewardVideo Applovin");
        if (auto* a = Applovin()) a->ShowRewardedInterstitial();
        return true;
    }
    ApplovinVideoLoad();
    return false;
}

bool AdsMainManagerController::show_netowrk_video_Mopub() {
    return false;
}

int AdsMainManagerController::rewardsPaid() const {
    return gate_->paid();
}

// ---- the desktop's exit ----

void AdsMainManagerController::QuitAfterExitAd() {
    Load_Instertitial();
    auto* presenter = engine::Services::Get<engine::AdPresenter>();
    // up() is read right after the request, so an exit interstitial that did not reach the
    // presenter lets the app quit at once.
    if (!presenter || !presenter->up()) {
        QuitNow();
        return;
    }
    // Quit when the ad has closed (OnApplicationPause(false)); should the hold never begin, a
    // short real-time wait ends the app all the same.
    quitAfterAd_ = true;
    // The timer finds its method by this string, so it has to match the name QuitIfNoAd.
    InvokeRealtime("QuitIfNoAd", kQuitFallbackSeconds);
}

void AdsMainManagerController::QuitIfNoAd() {
    // If the ad is holding the game, quitting is left to the resume in OnApplicationPause. If the
    // app has already been told to quit, quitAfterAd_ is clear and nothing happens.
    if (quitAfterAd_ && !adUp_) QuitNow();
}

void AdsMainManagerController::QuitNow() {
    // Cleared first, so a later resume or the pending timer does not quit a second time.
    quitAfterAd_ = false;
    Decide({{"decision", "quit"}});
    engine::Application::Quit();
}

REFLECT(AdsMainManagerController,
        fields(is_admobbaner, is_facebookbaner, is_ApLovinbaner, is_orrerybanner),
        methods(Load_Instertitial_Selection_Ad, Load_Instertitial_GP_Ad, Load_Instertitial,
                Load_BuitinInstertitial_real, Load_Splash_Ad, Load_Banner_Ad, Load_Buitin_Banner,
                hide_Banner, loadReward_VideoAd, Load_RewardedVideoAd, Request_RewardedVideoAd,
                give_Reward, Load_BuiltinVideo, removeall_rewardevent, QuitAfterExitAd, QuitIfNoAd,
                QuitNow))

}  // namespace ads
