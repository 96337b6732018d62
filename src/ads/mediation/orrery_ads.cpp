#include "ads/mediation/orrery_ads.h"

#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace ads {

using engine::Debug;

engine::Ref<AdsOrreryAdsController> AdsOrreryAdsController::instance;
engine::Ref<OrreryBanner> OrreryBanner::BannerAds_ins;

void AdsOrreryAdsController::Awake() {
    instance = this;
}

void OrreryBanner::Start() {
    orrerybannershow = false;
    BannerAds_ins = this;
}

void OrreryBanner::ShowOrreryBanner() {
    orrerybannershow = true;
    StartCoroutine(ShowBannerWhenReady());
}

engine::Routine OrreryBanner::ShowBannerWhenReady() {
    co_return;
}

void OrreryBanner::HideBanner() {
    orrerybannershow = false;
}

void OrreryBanner::LoadBanner() {}

void OrreryBanner::OnBannerShow() {
    Debug::Log("orreryBannerShow");
}

void OrreryBanner::OnBannerHide() {
    Debug::Log("orreryBannerhide");
}

void OrreryBanner::OnLoad() {
    Debug::Log("orreryBannerLoad");
}

void OrreryBanner::OnLoadError(const std::string&) {
    Debug::Log("orreryBannerLoad error");
}

REFLECT(AdsOrreryAdsController, methods(show_interestAd, ShowRewardedAd))
REFLECT(OrreryBanner, fields(orrerybannershow),
        methods(ShowOrreryBanner, ShowBannerWhenReady, HideBanner, LoadBanner, OnBannerShow,
                OnBannerHide, OnLoad, OnLoadError))

}  // namespace ads
