#pragma once
// The Chartboost adapter: starts the package, caches an interstitial and a rewarded video, and
// shows them at the package's default location. Readiness is asked of the package each time.

#include <string>

#include "platform/core/game_object.h"
#include "platform/core/hooks.h"

namespace ads {

class AdsChartboostController : public engine::Behaviour {
  public:
    static engine::Ref<AdsChartboostController> instance;

    void Awake() override;
    void Start() override;
    void OnDisable() override;

    void cacherewardedvideo();
    void casheinstertital();
    void showinstertitial();
    void showrewardedvideo();
    bool is_Chartboost_interestAvailable() const;
    bool is_Chartboost_VideoAvailable() const;
    // Pays nothing: the reward is not this adapter's to give.
    void didCompleteRewardedVideo(const std::string& /*location*/, int /*reward*/) {}
    void latestart() {}

  private:
    engine::Subscription interstitialRoute_, rewardedRoute_;  // this network's routes
    engine::Subscription videoCompleted_;
};

}  // namespace ads
