#pragma once
// The Audience Network adapters. Only the interstitial one works: it keeps one interstitial
// loading or loaded, and a failed load walks the placement identifiers custom -> plain -> all
// before it waits for the next request. The rewarded-video and banner adapters hold the flags
// the manager tests; their operations are empty, so those stay false.

#include <memory>
#include <string>

#include "platform/core/game_object.h"

namespace engine {
class AudienceInterstitialAd;
}

namespace ads {

class AdsFBInterstitialController : public engine::Behaviour {
  public:
    static engine::Ref<AdsFBInterstitialController> instance;

    // Replaced on every load.
    std::shared_ptr<engine::AudienceInterstitialAd> interstitialAd;
    bool isLoaded = false;
    // Where the identifier fallback stands: clear/any custom, set/clear plain, set/set all.
    bool check1 = false;
    bool check2 = false;
    // 0 general, 1 exit, 2 panel; nothing in the game sets it.
    int fb_idSelector = 0;
    std::string interID;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void LoadInterstitial();
    void loadinterstitial();
    void get_FBInterid();
    void get_FBInterid_Exit();
    void get_FBInterid_Panel();
    void ShowInterstitial();

  private:
    void OnLoaded();
    void OnFailed(const std::string& error);
};

class AdsFB_RewardVideoController : public engine::Behaviour {
  public:
    static engine::Ref<AdsFB_RewardVideoController> instance;

    // Never created in this build.
    std::shared_ptr<engine::AudienceInterstitialAd> rewardedVideoAd;
    bool isLoaded = false;
    bool check1 = false;
    bool check2 = false;
    std::string interID;

    void Awake() override;
    void OnDestroy() override;

    void LoadRewardedVideo() {}
    void loadrewardedvideo() {}
    void get_FBVideoid() {}
    void ShowRewardedVideo() {}
};

class AdsFB_BannerController : public engine::Behaviour {
  public:
    static engine::Ref<AdsFB_BannerController> instance;

    bool is_fb_bannershow = false;

    void Awake() override;

    void LoadBanner() {}
    void loadbanner() {}
    void showBanner() {}
    void DestroyBanner() {}
};

}  // namespace ads
