#pragma once
// The reward of a rewarded view, paid exactly once. Networks report "reward" and "closed" for
// each view in either order, sometimes twice, sometimes late; the gate pays the first reward of
// the view that the current request started, and refuses (with a log line) everything else.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/object.h"

namespace ads {

class RewardGate {
  public:
    // Pays the view (the manager's give_Reward).
    explicit RewardGate(std::function<void()> pay) : pay_(std::move(pay)) {}

    int paid() const { return paid_; }

  private:
    std::function<void()> pay_;
    int paid_ = 0;
};

}  // namespace ads
