#pragma once
// A rotation tween: while enabled, turns its object's local rotation from `from` to `to` (Euler
// degrees) over `duration` seconds of game time, then back again when `pingPong` is set (a
// swing), or stays at `to`. Enabling it starts it over from `from`; scenes place it disabled and
// a behaviour enables it to start the motion.

#include <glm/vec3.hpp>

#include "platform/core/game_object.h"

namespace engine {

class RotationTween : public Behaviour {
  public:
    glm::vec3 from{0.f};
    glm::vec3 to{0.f, 0.f, 90.f};
    float duration = 1.f;
    bool pingPong = true;

    void OnEnable() override;
    void Update() override;

  private:
    float elapsed_ = 0.f;
};

}  // namespace engine
