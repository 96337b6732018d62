#pragma once
// The Audience Network adapters. Only the interstitial one works: it keeps one interstitial
// loading or loaded, and a failed load walks the placement identifiers custom -> plain -> all
// before it waits for the next request. The rewarded-video and banner adapters hold the flags
// the manager tests; their operations are empty, so those stay false.

#include <memory>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/hooks.h"
#include "platform/services/ad_networks.h"

namespace ads {

class AdsFBInterstitialController : public engine::Behaviour {
  public:
    static engine::Ref<AdsFBInterstitialController> instance;

    // Replaced on every load; null without an Audience Network package.
    std::unique_ptr<engine::AudienceInterstitialAd> interstitialAd;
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
    engine::Subscription interstitialRoute_;  // this network's interstitial route
    void OnLoaded();
    void OnFailed(const std::string& error);
    // The ad last disposed, kept until the next one is: a load may be restarted from inside
    // the old ad's own callback, which must not be destroyed while it runs.
    std::unique_ptr<engine::AudienceInterstitialAd> disposed_;
    // Whether the package the ad came from is still there (tests and shutdown end it first).
    std::weak_ptr<const bool> package_;
    bool PackageAlive() const {
        auto p = package_.lock();
        return p && *p;
    }
    void DisposeAd();
};

class AdsFB_RewardVideoController : public engine::Behaviour {
  public:
    static engine::Ref<AdsFB_RewardVideoController> instance;

    // The package's rewarded-video object is never created here, so there is none to hold or
    // dispose.
    bool isLoaded = false;
    bool check1 = false;
    bool check2 = false;
    std::string interID;

    void Awake() override;

    void LoadRewardedVideo() {}
    void loadrewardedvideo() {}
    void get_FBVideoid() {}
    void ShowRewardedVideo() {}

  private:
    engine::Subscription rewardedRoute_;  // this network's rewarded route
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

  private:
    engine::Subscription bannerRoute_;  // this network's banner route
};

}  // namespace ads
