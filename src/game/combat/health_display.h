#pragma once
// What a player reads of a fight: the hero's low-health warning beside its health bar on the
// interface, and an enemy's health bar in the world over its head.

#include "platform/core/game_object.h"
#include "platform/ui/widgets.h"

namespace game {

class HealthManager;

// On the hero, beside its HealthManager. While the hero's hit points are below `threshold` (a
// share of its HP) the bar pulses between `warnColor` and a darker red and `warning` is shown;
// at or above it the bar has its own colour again and the warning is hidden.
class LowHealthWarning : public engine::Behaviour {
  public:
    engine::Ref<engine::Image> bar;
    engine::Ref<engine::GameObject> warning;
    float threshold = 0.3f;
    float pulseRate = 2.f;  // pulses per second
    engine::Color warnColor{1.f, 0.15f, 0.1f, 1.f};

    void Start() override;
    void Update() override;
    bool on() const { return on_; }

  private:
    engine::Color own_{1.f};
    bool on_ = false;
};

// An enemy's bar frame over its head, in the world: turns to face the camera every frame and
// stretches `fill` (an object with the Image the HealthManager fills and a quad that draws it)
// from the frame's left edge by the Image's fill amount, over `width` metres. The Image has no
// rectangle, so the interface pass leaves it to the quad.
class HeadBar : public engine::Behaviour {
  public:
    engine::Ref<engine::Image> fill;
    float width = 0.8f;

    void LateUpdate() override;
};

}  // namespace game
