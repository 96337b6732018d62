#pragma once
// The Orrery ad network: AdsOrreryAdsController has empty operations; OrreryBanner starts the
// package and shows the banner "banner" once the package says it is ready.

#include <string>

#include "platform/core/game_object.h"
#include "platform/core/hooks.h"

namespace ads {

class AdsOrreryAdsController : public engine::Behaviour {
  public:
    static engine::Ref<AdsOrreryAdsController> instance;

    void Awake() override;
    void Start() override {}

    void show_interestAd() {}
    void ShowRewardedAd() {}
    void HandleRewardResult(int /*result*/) {}
    void HandleInterstitialResult(int /*result*/) {}
};

class OrreryBanner : public engine::Behaviour {
  public:
    static constexpr const char* kPlacement = "banner";
    static engine::Ref<OrreryBanner> BannerAds_ins;

    // True from a show request until a hide.
    bool orrerybannershow = false;

    void Awake() override;
    void Start() override;

    void ShowOrreryBanner();
    // Polls the package every 0.5 s of game time, without limit; a hide does not stop it.
    engine::Routine ShowBannerWhenReady();
    void HideBanner();
    void LoadBanner();
    void OnBannerShow();
    void OnBannerHide();
    void OnLoad();
    void OnLoadError(const std::string& message);

  private:
    engine::Subscription bannerRoute_;  // this network's banner route
};

}  // namespace ads
