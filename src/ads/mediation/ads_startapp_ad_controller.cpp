/*
 * Registers a rewarded route for StartApp and passes the package's client to StartPackage. The
 * route's ready test reads is_videoAvailble on the controller. The listener classes share no state
 * with the controller, so an event that reaches them leaves a line in the log and does not change
 * readiness.
 */
#include "ads/mediation/ads_startapp_ad_controller.h"

#include "ads/mediation/ad_routes.h"

#include "ads/mediation/network_clients.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace ads {

using engine::Debug;

engine::Ref<AdsStartappAdController> AdsStartappAdController::instance;

void AdEventListenerImplementation::onReceiveAd() {
    Debug::Log("Ad received");
}
void AdEventListenerImplementation::onFailedToReceiveAd() {
    Debug::Log("Ad failed to receive");
}
// The text differs from the plain listener's, so the log tells a rewarded load from another one.
void AdEventListenerImplementationVideo::onReceiveAd() {
    Debug::Log("Ad received reward video");
}
void AdEventListenerImplementationVideo::onFailedToReceiveAd() {
    Debug::Log("Ad failed to receive rewardvideo");
}
void AdDisplayListenerImplementation::adHidden() {
    Debug::Log("Ad Hidden");
}
void AdDisplayListenerImplementation::adDisplayed() {
    Debug::Log("Ad Displayed");
}
void AdDisplayListenerImplementation::adClicked() {
    Debug::Log("Ad Clicked");
}

// Sets the reference before registering, because the ready test reads it. Only a rewarded route is
// registered; its show and load actions are left empty.
void AdsStartappAdController::Awake() {
    instance = this;
    rewardedRoute_ = AdRoutes::Register(AdRouteKind::Rewarded,
                                        {"startapp",
                                         [] { return instance && instance->is_videoAvailble; },
                                         {},
                                         {},
                                         "RewardVideo StartApp"});
}

void AdsStartappAdController::Start() {
    // Nothing is asked of StartApp; only the consent answer is handed to its package.
    if (engine::AdNetworks* n = AdPackages()) StartPackage(n->startapp().client());
}

// Lists the flags and the controller's own operations; the listener objects are not reflected.
REFLECT(AdsStartappAdController, fields(is_interstAvailable, is_videoAvailble, is_videocomplete),
        methods(request_interstad, show_interestitialad, request_rewardvideoad, show_rewardad))

}  // namespace ads
