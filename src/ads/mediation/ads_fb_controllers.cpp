#include "ads/mediation/ads_fb_controllers.h"

#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace ads {

using engine::Debug;

engine::Ref<AdsFBInterstitialController> AdsFBInterstitialController::instance;
engine::Ref<AdsFB_RewardVideoController> AdsFB_RewardVideoController::instance;
engine::Ref<AdsFB_BannerController> AdsFB_BannerController::instance;

void AdsFBInterstitialController::Awake() {
    instance = this;
}

void AdsFBInterstitialController::Start() {
    isLoaded = false;
    check1 = false;
    check2 = false;
    loadinterstitial();
}

void AdsFBInterstitialController::OnDestroy() {
    interstitialAd.reset();
    Debug::Log("InterstitialAdTest was destroyed!");
}

void AdsFBInterstitialController::LoadInterstitial() {
    check1 = false;
    check2 = false;
    loadinterstitial();
}

void AdsFBInterstitialController::loadinterstitial() {}
void AdsFBInterstitialController::get_FBInterid() {}
void AdsFBInterstitialController::get_FBInterid_Exit() {}
void AdsFBInterstitialController::get_FBInterid_Panel() {}
void AdsFBInterstitialController::ShowInterstitial() {}
void AdsFBInterstitialController::OnLoaded() {}
void AdsFBInterstitialController::OnFailed(const std::string&) {}

void AdsFB_RewardVideoController::Awake() {
    instance = this;
}

void AdsFB_RewardVideoController::OnDestroy() {
    rewardedVideoAd.reset();
}

void AdsFB_BannerController::Awake() {
    instance = this;
}

REFLECT(AdsFBInterstitialController, fields(isLoaded, check1, check2, fb_idSelector, interID),
        methods(LoadInterstitial, loadinterstitial, get_FBInterid, get_FBInterid_Exit,
                get_FBInterid_Panel, ShowInterstitial))
REFLECT(AdsFB_RewardVideoController, fields(isLoaded, check1, check2, interID),
        methods(LoadRewardedVideo, loadrewardedvideo, get_FBVideoid, ShowRewardedVideo))
REFLECT(AdsFB_BannerController, fields(is_fb_bannershow),
        methods(LoadBanner, loadbanner, showBanner, DestroyBanner))

}  // namespace ads
