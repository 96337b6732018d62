/*
 * Puts AdMob behind the manager's routes and turns the package's events into the flags those
 * routes read. Awake registers a rewarded, an interstitial and a banner route; Start then resets
 * the readiness flags and hands the package's client to StartPackage. Interstitial and rewarded
 * readiness are kept in this object, while normal-banner readiness is also copied to
 * AdsMainManagerController, and that copy is the one the banner route asks for. The remaining
 * handlers only write debug lines.
 */
#include "ads/mediation/ads_manager_main_menu.h"

#include "ads/mediation/ad_routes.h"
#include "ads/mediation/ads_main_manager_controller.h"
#include "ads/mediation/network_clients.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace ads {

using engine::Debug;

// The route lambdas capture nothing and reach the adapter through this reference, testing it on
// each call. While it is empty, a ready or shown test answers false and an action does nothing.
engine::Ref<AdsManagerMainMenu> AdsManagerMainMenu::instance;

namespace {
// With no manager the value is dropped and not sent again later; only the adapter's own
// checknormalbanner remembers the event.
void SetManagerAdmobBanner(bool loaded) {
    if (AdsMainManagerController* m = AdsMainManagerController::instance) m->is_admobbaner = loaded;
}
}  // namespace

void AdsManagerMainMenu::Awake() {
    // Set before the routes are registered, because their tests read it.
    instance = this;
    // The entries are, in order: network name, ready test, show action, load action and event
    // text; a banner route adds a shown test and a hide action. Empty braces leave that action
    // out. The returned subscription is kept in a member so that the route lasts with the adapter.
    rewardedRoute_ = AdRoutes::Register(AdRouteKind::Rewarded,
                                        {"admob",
                                         [] { return instance && instance->check_VideoAdmob; },
                                         {},
                                         {},
                                         "RewardVideo Admob"});
    // Nothing is shown besides the event.
    interstitialRoute_ = AdRoutes::Register(
        AdRouteKind::Interstitial, {"admob",
                                    [] { return instance && instance->check_interestitialAdmob; },
                                    {},
                                    [] {
                                        // Sets the same two flags as request_interestitial.
                                        // Neither is part of the ready test, so asking for a load
                                        // does not by itself make the interstitial ready.
                                        if (AdsManagerMainMenu* a = instance.get()) {
                                            a->check1 = true;
                                            a->check2 = true;
                                        }
                                    },
                                    "ADShow Admob"});
    // Ready when the normal-banner handlers told the manager; nothing is shown besides the event.
    bannerRoute_ = AdRoutes::Register(
        AdRouteKind::Banner, {"admob",
                              [] {
                                  AdsMainManagerController* m = AdsMainManagerController::instance;
                                  return m && m->is_admobbaner;
                              },
                              {},
                              {},
                              "ADShow Banner Admob",
                              [] { return instance && instance->is_admobban_show; },
                              [] {
                                  // One flag, is_admobban_show, stands for whichever kind of
                                  // banner is up, so the hide goes to all three kinds.
                                  if (AdsManagerMainMenu* a = instance.get()) {
                                      a->hidebanner();
                                      a->hide_normal_banner();
                                      a->hide_Big_banner();
                                  }
                              }});
}

void AdsManagerMainMenu::Start() {
    // Runs after Awake, so the routes already exist by now; a readiness value set before this
    // point is discarded. checknormalbanner, check1 and check2 are not reset here.
    is_admobban_show = false;
    check_interestitialAdmob = false;
    check_VideoAdmob = false;
    // No AdMob call is made, but the package is the one the consent answer is meant for.
    if (engine::AdNetworks* n = AdPackages()) StartPackage(n->admob().client());
}

// Repeated calls change nothing further, since both flags are simply set to true.
void AdsManagerMainMenu::request_interestitial() {
    check1 = true;
    check2 = true;
}

// Both flags must change together here and in the failure handler: the route reads the manager's,
// the adapter keeps its own.
void AdsManagerMainMenu::Normal_HandleAdLoaded() {
    checknormalbanner = true;
    SetManagerAdmobBanner(true);
    Debug::Log("HandleAdLoaded event received.");
}

// A failure takes back an earlier success: after loaded and then failed, the banner route's ready
// test is false again. The message is only logged.
void AdsManagerMainMenu::Normal_HandleAdFailedToLoad(const std::string& message) {
    checknormalbanner = false;
    SetManagerAdmobBanner(false);
    Debug::Log("HandleFailedToReceiveAd event received with message: " + message);
}

void AdsManagerMainMenu::Normal_HandleAdClosed() {
    Debug::Log("HandleAdClosed event received");
}

void AdsManagerMainMenu::Normal_HandleAdLeftApplication() {
    Debug::Log("HandleAdLeftApplication event received");
}

void AdsManagerMainMenu::BigHandleAdLeftApplication() {
    Debug::Log("BigHandleAdLeftApplication event received");
}

// Writes the same text as Normal_HandleAdLoaded but changes no flag, so the log line alone does
// not tell which of the two ran.
void AdsManagerMainMenu::HandleAdLoaded() {
    Debug::Log("HandleAdLoaded event received.");
}

void AdsManagerMainMenu::HandleAdFailedToLoad(const std::string& message) {
    Debug::Log("HandleFailedToReceiveAd event received with message: " + message);
}

void AdsManagerMainMenu::HandleAdClosed() {
    Debug::Log("HandleAdClosed event received");
}

void AdsManagerMainMenu::HandleAdLeftApplication() {
    Debug::Log("HandleAdLeftApplication event received");
}

// From here on the interstitial route's ready test answers true, as long as the adapter exists.
void AdsManagerMainMenu::Interstitial_HandleAdLoaded() {
    check_interestitialAdmob = true;
    Debug::Log("Interstitial_HandleAdLoaded event received.");
}

void AdsManagerMainMenu::Interstitial_HandleAdClosed() {
    Debug::Log("Interstitial_HandleAdClosed event received");
}

void AdsManagerMainMenu::Interstitial_HandleAdLeftApplication() {
    Debug::Log("Interstitial_HandleAdLeftApplication event received");
}

void AdsManagerMainMenu::RewardBasedVideo_OnAdOpening() {
    Debug::Log("onvideo adopened");
}

void AdsManagerMainMenu::RewardBasedVideo_OnAdRewarded() {
    // No reward is paid here.
    Debug::Log("onvideo give reward");
}

// The message is left out of the log, unlike in the banner failure handlers, and check_VideoAdmob
// is not touched.
void AdsManagerMainMenu::RewardBasedVideo_OnAdFailedToLoad(const std::string&) {
    Debug::Log("onvideo failedtoload");
}

// These names are what reflection knows, spelling included, so a rename must be matched wherever
// one is used by name. The event handlers are not listed.
REFLECT(AdsManagerMainMenu,
        fields(checksmartbanner, checknormalbanner, checkbigbanner, is_admobban_show,
               check_interestitialAdmob, check_VideoAdmob, check1, check2),
        methods(showsmartbanner, hidebanner, show_normal_banner, hide_normal_banner,
                show_Big_banner, hide_Big_banner, request_normal_banner, request_smart_banner,
                request_Big_banner, Request_AdmobInterestitial, show_interestitial,
                request_rewardvideo, showrewardvideo, watchvideomopub, request_interestitial))

}  // namespace ads
