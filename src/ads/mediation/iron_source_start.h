#pragma once
// The IronSource adapter: starts the agent and passes it the pause state. It subscribes to no
// event; the manager polls the agent's readiness itself.

#include "platform/core/game_object.h"
#include "platform/core/hooks.h"

namespace ads {

class IronSourceStart : public engine::Behaviour {
  public:
    static constexpr const char* kUserId = "uniqueUserId";

    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;

    void Back();

  private:
    engine::Subscription interstitialRoute_, rewardedRoute_;  // this network's routes
};

}  // namespace ads
