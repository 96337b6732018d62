#pragma once
// Scene-wiring helpers of the story missions' level: the pointer over the hero's head that
// points at the running objective, and enemies made at run time that aim at the hero. And the
// rescue missions' zones the rescue controller leaves to the scene.

#include <glm/vec3.hpp>

#include "platform/core/events.h"
#include "platform/core/game_object.h"

namespace app {

// Keeps its object by `hero` (else the object tagged "Player"): `offset` above his feet and
// `ahead` metres out toward the running objective, both grown as much as a big form stands taller,
// its tip `tilt` degrees down so that the camera behind and above him sees the arrow's face, not
// its edge. The TargetPod on it aims at the running objective's object still in play: its
// checkpoint, or the enemy of a kill objective still up nearest the hero (not what the objective
// switches off when done). With nothing to point at (before the objectives start, while the banner
// hands over, after the last) its children, the arrow's looks, hide.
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

// Holds the game behind the play button (GameManager_LS3.Startfunc) once `delay` game seconds
// have passed since its start: the story missions' intro does the same after starting their
// objectives, which a scripted scene has none of.
class HoldBehindPlay : public engine::Behaviour {
  public:
    float delay = 0.5f;

    void Start() override;
    void Hold();
};

// Where the hero starts one rescue mission: in that mission it puts `hero` at its own position
// and rotation at creation (the others start where the scene puts the hero).
class RescueStartPoint : public engine::Behaviour {
  public:
    int mission = -1;
    engine::Ref<engine::Transform> hero;

    void Awake() override;
};

// A trigger zone of one rescue mission: in any other mission it hides itself. In its own it
// waits `after` game seconds from its start (the mission's opening cut-scene), then shows its
// looks (its children), aims `pointer`'s TargetPod at itself and, once the hero stands in it,
// runs `onReached` (the win, or the next cut-scene by name) once and hides.
class RescueGoal : public engine::Behaviour {
  public:
    int mission = -1;
    float after = 0.f;
    engine::Ref<engine::GameObject> pointer;
    engine::Event onReached;

    void Start() override;
    void Arm();
    void OnTriggerStay(engine::Collider* other) override;

  private:
    void ShowLooks(bool shown);
    bool armed_ = false;
};

}  // namespace app
