#pragma once
// The IronSource adapter: starts the agent and passes it the pause state. It subscribes to no
// event; the manager polls the agent's readiness itself.

#include "platform/core/game_object.h"

namespace ads {

class IronSourceStart : public engine::Behaviour {
  public:
    static constexpr const char* kUserId = "uniqueUserId";

    void Start() override;
    void OnApplicationPause(bool paused) override;

    void Back();
};

}  // namespace ads
