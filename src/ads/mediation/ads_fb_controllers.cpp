/*
 * Runs the load and show cycle of the Audience Network interstitial and registers the routes for
 * that network's interstitial, rewarded video and banner. Start begins the first load; the ad's
 * callbacks lead to OnLoaded or OnFailed, and a failure moves check1 and check2 on and loads again
 * with the next identifier. The mediation code reaches the adapters through the route callbacks,
 * which read the static instances set in Awake.
 */
#include "ads/mediation/ads_fb_controllers.h"

#include "ads/config/ad_ids.h"
#include "ads/mediation/ad_routes.h"
#include "ads/mediation/ads_main_manager_controller.h"
#include "ads/mediation/network_clients.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace ads {

using engine::Debug;

engine::Ref<AdsFBInterstitialController> AdsFBInterstitialController::instance;
engine::Ref<AdsFB_RewardVideoController> AdsFB_RewardVideoController::instance;
engine::Ref<AdsFB_BannerController> AdsFB_BannerController::instance;

namespace {
// The identifier of one family that check1 and check2 select: custom, then plain, then all.
std::string Pick(bool check1, bool check2, const OptText& custom, const OptText& plain,
                 const OptText& all) {
    // With check1 set and check2 clear this gives the plain identifier; with check1 clear, check2
    // has no say. An identifier that is not set comes back as an empty string rather than moving
    // on to the next one.
    const OptText& id = !check1 ? custom : !check2 ? plain : all;
    return id.value_or("");
}
}  // namespace

void AdsFBInterstitialController::Awake() {
    instance = this;
    // The callbacks capture nothing and go through instance. The show callback does not test it,
    // so it may run only after the ready test has said yes. A routed load clears both flags first,
    // so an adapter left idle on the last identifier starts again from custom.
    interstitialRoute_ = AdRoutes::Register(
        AdRouteKind::Interstitial, {"audience", [] { return instance && instance->isLoaded; },
                                    [] { instance->ShowInterstitial(); },
                                    [] {
                                        if (AdsFBInterstitialController* fb = instance.get()) {
                                            fb->check1 = false;
                                            fb->check2 = false;
                                            fb->loadinterstitial();
                                        }
                                    },
                                    "ADShow Facebook"});
}

void AdsFBInterstitialController::Start() {
    isLoaded = false;
    check1 = false;
    check2 = false;
    loadinterstitial();
}

// Moving the ad into disposed_ leaves interstitialAd null and destroys the ad kept there before.
// With no current ad nothing happens, so a second call is a no-op.
void AdsFBInterstitialController::DisposeAd() {
    if (!interstitialAd) return;
    if (PackageAlive()) interstitialAd->Dispose();
    disposed_ = std::move(interstitialAd);
}

void AdsFBInterstitialController::OnDestroy() {
    DisposeAd();
    Debug::Log("InterstitialAdTest was destroyed!");
}

void AdsFBInterstitialController::LoadInterstitial() {
    check1 = false;
    check2 = false;
    loadinterstitial();
}

void AdsFBInterstitialController::get_FBInterid() {
    interID = Pick(check1, check2, AdIDs::FBInter_CustomID, AdIDs::FBInterID, AdIDs::FBInter_AllID);
}

void AdsFBInterstitialController::get_FBInterid_Exit() {
    interID = Pick(check1, check2, AdIDs::FBInterExit_CustomID, AdIDs::FBInterExitID,
                   AdIDs::FBInterExit_AllID);
}

void AdsFBInterstitialController::get_FBInterid_Panel() {
    interID = Pick(check1, check2, AdIDs::FBInterPanel_CustomID, AdIDs::FBInterPanelID,
                   AdIDs::FBInterPanel_AllID);
}

// Replaces the current ad and asks the new one to load. fb_idSelector picks the identifier family,
// check1 and check2 the member; the flags are read but not changed here, so callers set them
// first.
void AdsFBInterstitialController::loadinterstitial() {
    if (interstitialAd) {
        Debug::Log("DISPOSE");
        DisposeAd();
        // The ad that was loaded is gone: ready again only when the new one loads.
        isLoaded = false;
    }
    if (fb_idSelector == 2)
        get_FBInterid_Panel();
    else if (fb_idSelector == 1)
        get_FBInterid_Exit();
    else
        get_FBInterid();

    engine::AdNetworks* networks = AdPackages();
    // interstitialAd is null at this point, so stopping here leaves nothing half made and a later
    // call can try again.
    if (!networks) return;
    StartPackage(networks->audience().client());
    package_ = networks->audience().client().aliveToken();
    interstitialAd = networks->audience().CreateInterstitialAd(interID);
    interstitialAd->Register(gameObject());
    // A disposed ad delivers nothing, and this adapter disposes its ad when it goes.
    interstitialAd->InterstitialAdDidLoad = [this] { OnLoaded(); };
    interstitialAd->InterstitialAdDidFailWithError = [this](const std::string& e) { OnFailed(e); };
    interstitialAd->InterstitialAdWillLogImpression = [] {
        Debug::Log("Interstitial ad logged impression.");
    };
    interstitialAd->InterstitialAdDidClick = [] { Debug::Log("Interstitial ad clicked."); };
    interstitialAd->InterstitialAdActivityDestroyed = [] {
        Debug::Log("Interstitial activity destroyed without being closed first.");
        Debug::Log("Game should resume.");
    };
    // Comes last, so the callbacks are in place before the ad can report a result.
    interstitialAd->LoadAd();
}

void AdsFBInterstitialController::OnLoaded() {
    Debug::Log("Interstitial ad loaded.");
    // With both flags clear, the next load begins at the custom identifier.
    check2 = false;
    isLoaded = true;
    check1 = false;
}

// One request makes at most three loads: custom fails and sets check1, plain fails and sets
// check2, and a failure with both set goes no further.
void AdsFBInterstitialController::OnFailed(const std::string& error) {
    isLoaded = false;
    // Logged before the retry, because loadinterstitial overwrites interID.
    Debug::Log("Interstitial ad failed to load with error:-" + interID + "-:" + error);
    if (!check1) {
        // Set before the reload, since Pick reads the flags while the new ad is being made.
        check1 = true;
        loadinterstitial();
    } else if (!check2) {
        check2 = true;
        loadinterstitial();
    }
    // After the all-purpose identifier: idle until someone asks for a load.
}

// Without a loaded ad this is only a load request. In both cases it ends by starting a load from
// the custom identifier.
void AdsFBInterstitialController::ShowInterstitial() {
    if (isLoaded) {
        Debug::Log("show fb interestitial");
        // Cleared before Show, so the route stops reporting ready as soon as the ad is used.
        isLoaded = false;
        check1 = false;
        check2 = false;
        if (interstitialAd && PackageAlive()) (void)interstitialAd->Show();
    }
    check1 = false;
    check2 = false;
    loadinterstitial();
}

void AdsFB_RewardVideoController::Awake() {
    instance = this;
    // The route has no show or load callback. VideoChain tests both before calling them, so while
    // isLoaded is false this network is simply passed by.
    rewardedRoute_ =
        AdRoutes::Register(AdRouteKind::Rewarded, {"audience",
                                                   [] { return instance && instance->isLoaded; },
                                                   {},
                                                   {},
                                                   "RewardVideo Facebook"});
}

void AdsFB_BannerController::Awake() {
    instance = this;
    // Ready on the manager's flag; the banner is taken down only when that flag says it came up.
    bannerRoute_ = AdRoutes::Register(
        AdRouteKind::Banner, {"audience",
                              [] {
                                  // The manager sets its instance in Awake and clears it in
                                  // OnDestroy, so it can be null here, and then the banner is not
                                  // ready.
                                  AdsMainManagerController* m = AdsMainManagerController::instance;
                                  return m && m->is_facebookbaner;
                              },
                              {},
                              {},
                              "ADShow Banner Facebook",
                              [] { return instance && instance->is_fb_bannershow; },
                              [] {
                                  AdsMainManagerController* m = AdsMainManagerController::instance;
                                  AdsFB_BannerController* fb = instance.get();
                                  if (m && m->is_facebookbaner && fb && fb->is_fb_bannershow)
                                      fb->DestroyBanner();
                              }});
}

REFLECT(AdsFBInterstitialController, fields(isLoaded, check1, check2, fb_idSelector, interID),
        methods(LoadInterstitial, loadinterstitial, get_FBInterid, get_FBInterid_Exit,
                get_FBInterid_Panel, ShowInterstitial))
REFLECT(AdsFB_RewardVideoController, fields(isLoaded, check1, check2, interID),
        methods(LoadRewardedVideo, loadrewardedvideo, get_FBVideoid, ShowRewardedVideo))
REFLECT(AdsFB_BannerController, fields(is_fb_bannershow),
        methods(LoadBanner, loadbanner, showBanner, DestroyBanner))

}  // namespace ads
