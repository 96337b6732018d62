#pragma once
// Hazards of the laser corridors and gates: the blocker that sweeps across a corridor
// (`LaserBeamBlockerScript`), the one that spins (`LaserMMBlockerScript`), the laser mine
// (`FireLaser_Mine`) and the hammer that swings at gates (`PickHammer`).

#include <glm/vec3.hpp>

#include "platform/core/game_object.h"
#include "props/weapons.h"

namespace props {

// Sweeps along its own x between world x −4 and 4, pausing one frame at each turn.
class LaserBeamBlockerScript : public engine::Behaviour {
  public:
    float BlockerMoveSpeed = 10.f;
    bool movingUp = false;
    glm::vec3 moveUpDirection{-1.f, 0.f, 0.f};
    glm::vec3 moveDownDirection{1.f, 0.f, 0.f};

    static constexpr float kTurnX = 4.f;

    void Update() override;
};

class LaserMMBlockerScript : public engine::Behaviour {
  public:
    float BlockerRotationSpeed = 2.f;  // degrees per second about its own up axis
    void Update() override;
};

// The first trigger arms the beam's automatic fire; every later one disarms it and fires once.
class FireLaser_Mine : public engine::Behaviour {
  public:
    engine::Ref<LaserBeam> LaserBeams;
    int count = 0;

    void Awake() override;
    void startfirelaser();
};

class PickHammer : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> Hammer;

    static constexpr float kDelay = 3.f;

    void OnCollisionEnter(const engine::Collision& c) override;
    void OnTriggerEnter(engine::Collider* other) override;
    void hammeron();
    void hammeroff();

  private:
    void Contact(const engine::GameObject* other);
};

}  // namespace props
