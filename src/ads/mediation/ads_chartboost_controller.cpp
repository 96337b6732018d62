#include "ads/mediation/ads_chartboost_controller.h"

#include "ads/config/ad_ids.h"
#include "ads/mediation/ad_routes.h"
#include "ads/mediation/network_clients.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace ads {

using engine::Debug;

engine::Ref<AdsChartboostController> AdsChartboostController::instance;

namespace {
// Null when AdPackages() gives nothing, so callers must test the result.
engine::ChartboostClient* Chartboost() {
    engine::AdNetworks* n = AdPackages();
    return n ? &n->chartboost() : nullptr;
}
}  // namespace

void AdsChartboostController::Awake() {
    instance = this;
    rewardedRoute_ = AdRoutes::Register(
        AdRouteKind::Rewarded,
        {"chartboost", [] { return instance && instance->is_Chartboost_VideoAvailable(); },
         [] { instance->showrewardedvideo(); },
         [] {
             if (AdsChartboostController* c = instance.get()) c->cacherewardedvideo();
         },
         "RewardVideo Chartboost"});
    interstitialRoute_ = AdRoutes::Register(
        AdRouteKind::Interstitial,
        {"chartboost", [] { return instance && instance->is_Chartboost_interestAvailable(); },
         [] { instance->showinstertitial(); },
         [] {
             if (AdsChartboostController* c = instance.get()) c->casheinstertital();
         },
         "Chartboost Ad show"});
    if (engine::ChartboostClient* cb = Chartboost()) {
        StartPackage(cb->client());
        cb->Create(AdIDs::ChartAppID.value_or(""), AdIDs::ChartSignID.value_or(""));
    }
}

void AdsChartboostController::Start() {
    if (engine::ChartboostClient* cb = Chartboost()) {
        cb->SetAutoCacheAds(true);
        // The handler captures this, so the subscription is kept in a member that OnDisable can
        // reset.
        videoCompleted_ =
            cb->SubscribeDidCompleteRewardedVideo([this](const std::string& location, int reward) {
                didCompleteRewardedVideo(location, reward);
            });
    }
    // Requested after subscribing, so the handler is in place before a video can complete.
    cacherewardedvideo();
    casheinstertital();
}

void AdsChartboostController::OnDisable() {
    videoCompleted_.Reset();
}

void AdsChartboostController::cacherewardedvideo() {
    engine::ChartboostClient* cb = Chartboost();
    // An ad that is already cached is kept and no second one is requested.
    if (cb && !cb->HasRewardedVideo()) cb->CacheRewardedVideo();
}

void AdsChartboostController::casheinstertital() {
    Debug::Log(" cache chartboost Called");
    engine::ChartboostClient* cb = Chartboost();
    if (!cb) return;
    if (cb->HasInterstitial()) {
        Debug::Log(" NO CACHE");
        return;
    }
    Debug::Log(" cache chartboost CBLocation Default");
    cb->CacheInterstitial();
}

void AdsChartboostController::showinstertitial() {
    Debug::Log("show chartboost interestitial");
    engine::ChartboostClient* cb = Chartboost();
    if (cb && cb->HasInterstitial()) cb->ShowInterstitial();
}

void AdsChartboostController::showrewardedvideo() {
    engine::ChartboostClient* cb = Chartboost();
    if (cb && cb->HasRewardedVideo()) cb->ShowRewardedVideo();
}

bool AdsChartboostController::is_Chartboost_interestAvailable() const {
    engine::ChartboostClient* cb = Chartboost();
    return cb && cb->HasInterstitial();
}

bool AdsChartboostController::is_Chartboost_VideoAvailable() const {
    engine::ChartboostClient* cb = Chartboost();
    return cb && cb->HasRewardedVideo();
}

REFLECT(AdsChartboostController, methods(cacherewardedvideo, casheinstertital, showinstertitial,
                                         showrewardedvideo, latestart))

}  // namespace ads
