#pragma once
// The StartApp adapter: every operation is empty and its flags stay false, so the manager always
// finds StartApp not ready. The listener classes only write debug lines.

#include <memory>

#include "platform/core/game_object.h"
#include "platform/core/hooks.h"
#include "platform/services/ad_networks.h"

namespace ads {

class AdEventListenerImplementation : public engine::StartAppAdEventListener {
  public:
    void onReceiveAd() override;
    void onFailedToReceiveAd() override;
};

class AdEventListenerImplementationVideo : public engine::StartAppAdEventListener {
  public:
    void onReceiveAd() override;
    void onFailedToReceiveAd() override;
};

class AdDisplayListenerImplementation : public engine::StartAppAdDisplayListener {
  public:
    void adHidden() override;
    void adDisplayed() override;
    void adClicked() override;
};

class VideoListenerImplementation : public engine::StartAppVideoListener {
  public:
    void onVideoCompleted() override {}
};

class AdsStartappAdController : public engine::Behaviour {
  public:
    static engine::Ref<AdsStartappAdController> instance;

    bool is_interstAvailable = false;
    bool is_videoAvailble = false;
    bool is_videocomplete = false;
    // Never created.
    std::unique_ptr<AdEventListenerImplementation> adEventListener;
    std::unique_ptr<AdEventListenerImplementationVideo> adEventListenervideo;
    std::unique_ptr<VideoListenerImplementation> videoListener;
    std::unique_ptr<AdDisplayListenerImplementation> adDisplayListener;

    void Awake() override;
    void Start() override;

    void request_interstad() {}
    void show_interestitialad() {}
    void request_rewardvideoad() {}
    void show_rewardad() {}

  private:
    engine::Subscription rewardedRoute_;  // this network's rewarded route
};

}  // namespace ads
