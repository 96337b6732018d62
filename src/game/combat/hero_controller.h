#pragma once
// The story hero's third-person controller: a manager (BasicBehaviour) that reads the input and
// runs one movement mode at a time, the ground mode (MoveBehaviour), flight (FlyBehaviour), and
// the orbit camera (ThirdPersonOrbitCam) that follows the hero. The hero moves by physics: the
// modes set its rigid body's velocity and forces in their physics step. Keys mode (`touch`
// false) reads the named axes and buttons; touch mode reads the on-screen joystick and the
// button operations the touch interface calls.

#include <string>
#include <vector>

#include "game/combat/combat_links.h"
#include "platform/anim/animator.h"
#include "platform/core/events.h"
#include "platform/core/game_object.h"
#include "platform/input/joystick.h"
#include "platform/physics/physics.h"

namespace engine {
class Camera;
class Button;
}  // namespace engine

namespace game {

class BasicBehaviour;
class ThirdPersonOrbitCam;
class Stamina_Controls;

// A movement mode: subscribes to the manager at its start; the manager runs the physics step of
// the current one.
class GenericBehaviour : public engine::Behaviour {
  public:
    void Awake() override;
    virtual void LocalFixedUpdate() {}
    virtual bool AllowSprint() const { return true; }
    int GetBehaviourCode() const { return behaviourCode_; }

  protected:
    BasicBehaviour* manager() const { return manager_.get(); }
    engine::Ref<BasicBehaviour> manager_;
    int behaviourCode_ = 0;
};

class BasicBehaviour : public engine::Behaviour {
  public:
    engine::Ref<engine::Transform> playerCamera;
    float turnSmoothing = 3.f;
    float sprintFOV = 100.f;
    bool touch = false;
    engine::Ref<engine::Joystick> joystick;  // touch mode's on-screen joystick
    // The hero's limb colliders: even positions kick, odd ones punch.
    std::vector<engine::Ref<engine::GameObject>> p_hitcol;
    // The on-screen joystick and button panels, hidden in keys mode.
    std::vector<engine::Ref<engine::GameObject>> touchPanels;
    // Strike assist (setting "strikeAssist", on unless set false): a punch or kick that starts
    // with an enemy within `assistReach` metres and at most `assistAngle` degrees off the
    // camera's way (in front or beside, never behind) turns the hero to the nearest such enemy
    // for that strike.
    float assistReach = 2.2f;
    float assistAngle = 100.f;

    static bool Touch_controlls;
    static bool kick_mode;

    float h = 0.f, v = 0.f;
    bool sprint = false;
    bool offjoystickinput = false;
    int currentBehaviour = 0, defaultBehaviour = 0;
    glm::vec3 lastDirection{0.f};

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    // Touch buttons.
    void onsprintbtdown();
    void onsprintbtup();
    void onpunchbtn();
    void onkickbtn();
    void off_p_col();
    void onfirethrow();

    // Mode arbitration.
    void SubscribeBehaviour(GenericBehaviour* b);
    void RegisterDefaultBehaviour(int code);
    void RegisterBehaviour(int code);
    void UnregisterBehaviour(int code);
    bool IsCurrentBehaviour(int code) const { return currentBehaviour == code; }

    // |h| or |v| above 0.1.
    bool IsMoving() const;
    bool IsSprinting() const;
    // A short ray down from the feet hits something solid.
    bool IsGrounded() const;
    // The camera's forward direction on the ground plane (the hero's forward without a camera).
    glm::vec3 CameraFlatForward() const;
    // While an assisted strike lasts, the way the hero keeps facing (zero otherwise).
    glm::vec3 strikeHeading() const { return strikeHeading_; }

    engine::Animator* anim() const { return anim_.get(); }
    engine::Rigidbody* rbody() const { return rbody_.get(); }
    ThirdPersonOrbitCam* camScript() const { return camScript_.get(); }

  private:
    void Strike(int first);  // colliders first, first + 2, ... on for 0.7 s
    // Turns the hero to the enemy the strike assist picks, if any.
    void AssistTurn();
    engine::Ref<engine::Animator> anim_;
    engine::Ref<engine::Rigidbody> rbody_;
    engine::Ref<ThirdPersonOrbitCam> camScript_;
    std::vector<engine::Ref<GenericBehaviour>> behaviours_;
    bool sprintView_ = false;
    glm::vec3 strikeHeading_{0.f};
    // The ground check's hits, kept between the checks (two a step) so they allocate nothing.
    mutable std::vector<engine::RaycastHit> groundHits_;
};

class MoveBehaviour : public GenericBehaviour {
  public:
    float walkSpeed = 0.15f;
    float runSpeed = 1.0f;
    float sprintSpeed = 2.0f;
    float speedDampTime = 0.1f;
    float jumpHeight = 1.0f;
    float aimTurnSmoothing = 15.f;
    // Ground speed in metres per second for one unit of the animator's "Speed".
    float metresPerSpeed = 7.f;
    bool run = false;
    bool jump = false;
    bool soundcheck = true;
    engine::Ref<engine::GameObject> audio;  // the main camera's audio source, found at start

    void Start() override;
    void Update() override;
    void LocalFixedUpdate() override;

    void onrunbtdown() { run = runHeld_ = true; }
    void onrunbtup() { run = runHeld_ = false; }
    bool runHeld() const { return runHeld_; }
    void onjumpbt();
    void setsoundcheck(bool on) { soundcheck = on; }

    float speed() const { return speed_; }

  private:
    float speed_ = 0.f;
    bool impulseGiven_ = false;
    bool runHeld_ = false;
};

class FlyBehaviour : public GenericBehaviour {
  public:
    float flySpeed = 4.0f;
    float sprintFactor = 2.0f;
    float flyMaxVerticalAngle = 60.f;
    bool fly = false;
    bool flybtn = false;
    bool goupcheck = false;
    engine::Ref<engine::GameObject> audio;

    static engine::Ref<FlyBehaviour> instance;

    void Awake() override;
    void Start() override;
    void Update() override;
    void LocalFixedUpdate() override;
    bool AllowSprint() const override { return true; }

    void flybtndown();
    void flybtnup();
    void goingupstop();

  private:
    Stamina_Controls* stamina() const;
};

// How tall `character` is drawn against its usual size: kBigFormSize while its animator is in the
// big form ("Hulk"), else 1.
float DrawnSize(const engine::GameObject& character);

// Orbits the camera around `player` by the axes `Axis_X` and `Axis_Y`, looking over the hero's
// shoulder; a ray from the hero keeps it in front of walls.
class ThirdPersonOrbitCam : public engine::Behaviour {
  public:
    engine::Ref<engine::Transform> player;
    glm::vec3 pivotOffset{0.f, 1.7f, 0.f};
    glm::vec3 camOffset{0.f, 0.4f, -4.f};
    float smooth = 10.f;
    float horizontalAimingSpeed = 120.f;  // degrees per second at full axis
    float verticalAimingSpeed = 90.f;
    float maxVerticalAngle = 40.f;
    float minVerticalAngle = -50.f;
    float startVerticalAngle = -12.f;
    // Closer than this to the pivot behind a wall, the camera rises over the hero.
    float minClearDistance = 1.6f;
    // The rise over a wall looks down at most this many degrees (the player's own angle may look
    // lower): steeper, the ground round the hero is all a player sees.
    float maxWallLookDown = 45.f;
    // Against a wall higher than that rise clears, the point looked at goes up to this many
    // metres over the pivot.
    float maxPivotRise = 2.5f;
    // The big form stands this many times taller: the view pulls back and up by as much.
    float bigFormScale = kBigFormSize;
    std::string Axis_X = "Mouse X";
    std::string Axis_Y = "Mouse Y";

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    float GetH() const { return angleH_; }
    float GetV() const { return angleV_; }
    void SetTargetOffsets(glm::vec3 pivot, glm::vec3 cam);
    void ResetTargetOffsets();
    void SetFOV(float fov) { targetFOV_ = fov; }
    void ResetFOV() { targetFOV_ = defaultFOV_; }
    void SetMaxVerticalAngle(float a) { targetMaxVerticalAngle_ = a; }
    void ResetMaxVerticalAngle() { targetMaxVerticalAngle_ = maxVerticalAngle; }
    // Axis_X and horizontalAimingSpeed back to the scene's values.
    void ResetAiming();
    float defaultFOV() const { return defaultFOV_; }
    // Where the camera would stand and what stopped it short, for tests.
    bool blocked() const { return blocked_; }

  private:
    void Place(float t);
    float angleH_ = 0.f, angleV_ = 0.f;
    glm::vec3 smoothPivot_{0.f}, smoothCam_{0.f};
    glm::vec3 targetPivot_{0.f}, targetCam_{0.f};
    float defaultFOV_ = 60.f, targetFOV_ = 60.f;
    std::string defaultAxisX_;
    float defaultAimingSpeed_ = 0.f;
    float targetMaxVerticalAngle_ = 40.f;
    float distance_ = 0.f;  // the camera's distance from the pivot, eased back after a wall
    float rise_ = 0.f;      // how far the pivot stands raised over a high wall, eased back
    float size_ = 1.f;      // eased toward bigFormScale while the hero is in the big form
    bool blocked_ = false;
    engine::Ref<engine::Camera> cam_;
    std::vector<engine::RaycastHit> wallHits_;  // kept between frames
};

// An interface button held down by the pointer: onDown when the press starts, onUp when it ends
// (the touch controls' run, sprint and fly buttons).
class HoldButton : public engine::Behaviour {
  public:
    engine::Event onDown;
    engine::Event onUp;

    void Update() override;
    void OnDisable() override;

  private:
    bool held_ = false;
};

}  // namespace game
