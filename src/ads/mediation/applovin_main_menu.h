#pragma once
// The AppLovin adapter: starts the SDK, preloads an interstitial and a rewarded (incentivised)
// interstitial, shows them and the banner, and reads the package's event strings.

#include <string>

#include "platform/core/game_object.h"
#include "platform/core/hooks.h"

namespace ads {

class ApplovinMainMenu : public engine::Behaviour {
  public:
    // The package's position codes.
    static constexpr float kCentre = -10000.f;
    static constexpr float kTop = -40000.f;
    static constexpr float kBottom = -50000.f;

    static engine::Ref<ApplovinMainMenu> ApplovinMainMenu_ins;

    // Copied from AdIDs::AppLovinId when the object is constructed (a copy of the ad-manager
    // template too: not a scene field, so the template's value taken earlier is never copied).
    std::string SDK_KEY;
    bool IsPreloadingRewardedVideo = false;
    bool bannershow = false;

    ApplovinMainMenu();
    void Awake() override;
    void Start() override;

    void ShowBanner();
    void hideBanner();
    void ShowInterstitial();
    void ShowRewardedInterstitial();
    void LoadRewardedInterstitial();
    void PreloadOrShowRewardedInterstitial();
    // The package's event callback, called by name on the registered object.
    void onAppLovinEventReceived(const std::string& ev);
    void Log(const std::string& message);
    void Back();

  private:
    engine::Subscription interstitialRoute_, rewardedRoute_, bannerRoute_;  // this network's routes
};

}  // namespace ads
