#pragma once
// The AdMob adapter. This build makes no AdMob call: no ad object is created and no handler is
// attached, so the readiness flags stay false and the manager always finds AdMob not ready. The
// handlers are here for the events the package would raise.

#include <string>

#include "platform/core/game_object.h"
#include "platform/core/hooks.h"

namespace ads {

class AdsManagerMainMenu : public engine::Behaviour {
  public:
    // Set at creation; the object lasts across scene loads.
    static engine::Ref<AdsManagerMainMenu> instance;

    bool checksmartbanner = false;
    bool checknormalbanner = false;
    bool checkbigbanner = false;
    bool is_admobban_show = false;
    bool check_interestitialAdmob = false;
    bool check_VideoAdmob = false;
    // Interstitial request flags: only ever become true.
    bool check1 = false;
    bool check2 = false;

    void Awake() override;
    void Start() override;

    // Empty: nothing is shown, hidden or requested.
    void showsmartbanner() {}
    void hidebanner() {}
    void show_normal_banner() {}
    void hide_normal_banner() {}
    void show_Big_banner() {}
    void hide_Big_banner() {}
    void request_normal_banner() {}
    void request_smart_banner() {}
    void request_Big_banner() {}
    void Request_AdmobInterestitial() {}
    void show_interestitial() {}
    void request_rewardvideo() {}
    void showrewardvideo() {}
    void watchvideomopub() {}

    void request_interestitial();

    // The package's events; the sender is never read.
    void Normal_HandleAdLoaded();
    void Normal_HandleAdFailedToLoad(const std::string& message);
    void Normal_HandleAdClosed();
    void Normal_HandleAdLeftApplication();
    void BigHandleAdLoaded() {}
    void BigHandleAdFailedToLoad(const std::string& /*message*/) {}
    void BigHandleAdClosed() {}
    void BigHandleAdLeftApplication();
    void HandleAdLoaded();
    void HandleAdFailedToLoad(const std::string& message);
    void HandleAdClosed();
    void HandleAdLeftApplication();
    void Interstitial_HandleAdLoaded();
    void Interstitial_HandleAdFailedToLoad(const std::string& /*message*/) {}
    void Interstitial_HandleAdOpened() {}
    void Interstitial_HandleAdClosed();
    void Interstitial_HandleAdLeftApplication();
    void RewardBasedVideo_OnAdOpening();
    void RewardBasedVideo_OnAdRewarded();
    void RewardBasedVideo_OnAdFailedToLoad(const std::string& message);
    void RewardBasedVideo_OnAdLoaded() {}

  private:
    engine::Subscription interstitialRoute_, rewardedRoute_, bannerRoute_;  // this network's routes
};

}  // namespace ads
