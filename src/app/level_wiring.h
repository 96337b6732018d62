#pragma once
// Scene-wiring helpers of the story missions' level: the pointer over the hero's head that
// points at the running objective, and enemies made at run time that aim at the hero.

#include <glm/vec3.hpp>

#include "platform/core/game_object.h"

namespace app {

// Keeps its object by `hero` (else the object tagged "Player"): `offset` above his feet and
// `ahead` metres out toward the running objective, both grown as much as a big form stands taller,
// its tip `tilt` degrees down so that the camera behind and above him sees the arrow's face, not
// its edge. The TargetPod on it aims at the running objective's first object still in play: its
// checkpoint, or the first enemy of a kill objective still up (not what the objective switches
// off when done). With nothing to point at (before the objectives start, while the banner hands
// over, after the last) its children, the arrow's looks, hide.
class ObjectivePointer : public engine::Behaviour {
  public:
    engine::Ref<engine::Transform> hero;
    glm::vec3 offset{0.f, 2.3f, 0.f};
    float ahead = 0.6f;
    float tilt = 35.f;

    void Start() override;
    void LateUpdate() override;

  private:
    void Show(bool shown);
    bool shown_ = true;
};

// Gives the behaviours of its own object that fight the hero (FightingPed, EnemyShoot,
// ShooterControler, ShooterHealth) the hero (the object tagged "Player") as their `Target` at
// creation, before they start: an enemy copied from a template at run time (a spawner's) has no
// scene reference to it. A target already set stays.
class TargetsHero : public engine::Behaviour {
  public:
    void Awake() override;
};

// Keeps its object's size within `minScale` … `maxScale` once it starts, whatever scale it was
// copied at: a spawner drops its copies at scales from 5 to 19, which for a fighter of the
// hero's size means one too small to be struck or too large to be reached.
class SizeWithin : public engine::Behaviour {
  public:
    float minScale = 0.8f;
    float maxScale = 1.3f;

    void Start() override;
};

}  // namespace app
