#pragma once
// Something hazards wear down by damage points (crates, barrels, gates): `health` falls by each
// blow and `onDestroyed` is raised once, when it first reaches 0.

#include "platform/core/events.h"
#include "platform/core/game_object.h"

namespace props {

class Damageable : public engine::Behaviour {
  public:
    float health = 100.f;
    engine::Event onDestroyed;

    void ApplyDamage(int points);
    bool destroyed() const { return destroyed_; }

  private:
    bool destroyed_ = false;
};

}  // namespace props
