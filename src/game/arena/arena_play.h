#pragma once
// The arena as a person plays it: the player's fighter walked and turned by the controls value
// and its six attacks pressed by the controls' buttons (`FighterControls`), a camera that keeps
// the gangster in view over the fighter's shoulder (`ArenaCamera`), and the hold behind the
// play button at the start (`ArenaIntro`).

#include <glm/vec3.hpp>

#include "platform/core/game_object.h"

namespace engine {
class Rigidbody;
}

namespace game {

// The nearest active object tagged "Enemy" to `from`, or nullptr: the gangster fighting now
// (the next one comes in only after the last has gone).
engine::GameObject* NearestGangster(glm::vec3 from);

// On the player's arena fighter, beside its `Fighter`. While the fighter is ready ("Idle") or
// getting back ("Movement") the move of the controls value walks it at `speed`, relative to
// the camera's flat forward (`playerCamera`; else the fighter's own); attacking or struck it
// stands. It always turns towards the nearest gangster, at most `turnSpeed` degrees a second.
// The attack buttons of the controls value press `PunchButton1` … `KickButton3`; the story's
// punch and kick press the first punch and the first kick.
class FighterControls : public engine::Behaviour {
  public:
    float speed = 2.6f;
    float turnSpeed = 540.f;
    engine::Ref<engine::Transform> playerCamera;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    // The camera's flat forward, or the fighter's own without a camera.
    glm::vec3 ViewForward() const;

  private:
    engine::Ref<engine::Rigidbody> body_;
};

// Stands `distance` behind the fighter on the line from the current gangster, `side` to its
// right and `height` up (over its shoulder, so the fighter never hides the gangster), and looks
// at chest height at the point `lookAhead` of the way from the fighter to the gangster, easing
// there at `smoothing` a second. Without a gangster it stays behind the fighter's back.
class ArenaCamera : public engine::Behaviour {
  public:
    engine::Ref<engine::Transform> fighter;
    float distance = 3.8f;
    float side = 1.1f;
    float height = 3.f;
    float lookAhead = 0.6f;
    float smoothing = 5.f;

    void LateUpdate() override;

  private:
    bool placed_ = false;
};

// Holds the fight behind the play button once the scene has started (GameManager_LS3.Startfunc).
class ArenaIntro : public engine::Behaviour {
  public:
    void Start() override;
};

}  // namespace game
