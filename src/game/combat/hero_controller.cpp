/*
 * Moves the hero and the camera that follows him, and turns key, mouse and touch input into
 * strikes, jumps and flight. `BasicBehaviour` gathers input in `Update` and, at each physics step,
 * calls `LocalFixedUpdate` on the enabled movement mode whose code is current; the modes read `h`,
 * `v` and the sprint state back from it. Modes find the manager in `Awake` and subscribe in
 * `Start`, with walking as the default and flight taking over on request. The orbit camera updates
 * late, and its heading steers both modes.
 */
#include "game/combat/hero_controller.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/combat/controls.h"
#include "game/combat/health.h"
#include "game/combat/power_modes.h"
#include "game/mission/side_calls.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/components.h"
#include "platform/ui/widgets.h"

namespace game {

using engine::Input;
using engine::Time;

// A static copy of `touch`, refreshed in `Awake` and at each `Update`, so other classes can read
// the input mode without a pointer to the hero. Writing to it has no lasting effect; change
// `touch` instead.
bool BasicBehaviour::Touch_controlls = false;
// Follows the animator: true only while the named kick state plays, as last seen by `Update`.
bool BasicBehaviour::kick_mode = false;
engine::Ref<FlyBehaviour> FlyBehaviour::instance;

namespace {

constexpr glm::vec3 kUp{0.f, 1.f, 0.f};

// The rotation that looks along a horizontal direction (+z forward).
glm::quat Heading(glm::vec3 flatDir) {
    // The arguments are x then z, so the angle is measured from +z: direction (0,0,1) gives 0
    // degrees and (1,0,0) gives 90.
    return glm::angleAxis(std::atan2(flatDir.x, flatDir.z), kUp);
}

bool InIdleState(const engine::Animator* a) {
    if (!a) return false;
    const auto s = a->GetCurrentAnimatorStateInfo(0);
    return s.IsName("Idle") || s.IsName("Idle 0") || s.IsName("Idle 1");
}

// A collider that belongs to a character (the hero or an enemy) rather than to the level.
bool OnCharacter(const engine::Collider* c) {
    // The tag may sit on the collider's own object, on the root of its hierarchy or on the body it
    // is attached to, so all three are asked.
    const engine::GameObject* root = c->transform()->root()->gameObject();
    return c->gameObject()->CompareTag("Player") || c->gameObject()->CompareTag("Enemy") ||
           root->CompareTag("Player") || root->CompareTag("Enemy") ||
           (c->attachedRigidbody() && (c->attachedRigidbody()->CompareTag("Player") ||
                                       c->attachedRigidbody()->CompareTag("Enemy")));
}

}  // namespace

// ---- GenericBehaviour ----

void GenericBehaviour::Awake() {
    manager_ = GetComponent<BasicBehaviour>();
    // The code is a hash of the concrete type's name, so each mode class has its own without a
    // central list. It has to exist before `Start`, where the walking mode registers it as the
    // default.
    behaviourCode_ = engine::Animator::StringToHash(type() ? type()->name : "mode");
    if (!manager_)
        engine::Debug::LogWarning(fmt::format("{} on {}: no BasicBehaviour on the object",
                                              type() ? type()->name : "mode", transform()->path()));
}

// ---- BasicBehaviour ----

void BasicBehaviour::Awake() {
    Touch_controlls = touch;
    offjoystickinput = false;
    anim_ = GetComponent<engine::Animator>();
    rbody_ = GetComponent<engine::Rigidbody>();
    // A camera set in the scene wins; the main camera is only the fallback. `camScript_` stays
    // null if that camera has no orbit script, so its users test it.
    if (!playerCamera)
        if (engine::GameObject* cam = MainCamera()) playerCamera = cam->transform();
    if (playerCamera) camScript_ = playerCamera->GetComponent<ThirdPersonOrbitCam>();
    // Gives the idle turn in `FixedUpdate` a heading before any movement has set one.
    lastDirection = engine::FlatDirection(transform()->forward());
}

// What the scene loader cannot tell: the parts the controller needs on its own object and on
// the limbs. Each is said once; the hero plays on without it.
void BasicBehaviour::Start() {
    const std::string at = transform()->path();
    if (!rbody_)
        engine::Debug::LogWarning(
            fmt::format("BasicBehaviour on {}: no Rigidbody, the hero cannot move", at));
    if (!anim_)
        engine::Debug::LogWarning(
            fmt::format("BasicBehaviour on {}: no Animator, the hero strikes nothing", at));
    for (size_t i = 0; i < p_hitcol.size(); ++i)
        if (engine::GameObject* g = p_hitcol[i].get(); g && !g->GetComponent<engine::Collider>())
            engine::Debug::LogWarning(
                fmt::format("BasicBehaviour on {}: p_hitcol[{}] ({}) has no collider", at, i,
                            g->transform()->path()));
    if (touch && !joystick)
        engine::Debug::LogWarning(
            fmt::format("BasicBehaviour on {}: touch mode without a joystick", at));
    if (!playerCamera)
        engine::Debug::LogWarning(fmt::format(
            "BasicBehaviour on {}: no camera (playerCamera, or one tagged \"MainCamera\")", at));
}

void BasicBehaviour::SubscribeBehaviour(GenericBehaviour* b) {
    behaviours_.emplace_back(b);
}

// The default also becomes current at once, so there is a mode to run from the first physics step
// after registration.
void BasicBehaviour::RegisterDefaultBehaviour(int code) {
    defaultBehaviour = code;
    currentBehaviour = code;
}

// A mode can take over only from the default; while another one holds control the request is
// ignored without a sign. A caller learns the outcome by asking `IsCurrentBehaviour`, as the
// flight mode does.
void BasicBehaviour::RegisterBehaviour(int code) {
    if (currentBehaviour == defaultBehaviour) currentBehaviour = code;
}

// Only the mode in control can give it back, so a late call from another mode changes nothing.
void BasicBehaviour::UnregisterBehaviour(int code) {
    if (currentBehaviour == code) currentBehaviour = defaultBehaviour;
}

bool BasicBehaviour::IsMoving() const {
    // Input up to 0.1 on both axes counts as rest, which keeps a slightly off-centre stick from
    // moving the hero.
    return std::fabs(h) > 0.1f || std::fabs(v) > 0.1f;
}

bool BasicBehaviour::IsSprinting() const {
    if (!sprint || !IsMoving()) return false;
    // Any subscribed mode can forbid sprinting, whether or not it is the current one.
    for (const auto& b : behaviours_)
        if (b && !b->AllowSprint()) return false;
    return true;
}

bool BasicBehaviour::IsGrounded() const {
    // The ray starts 0.2 above the feet and is 0.35 long, so ground counts down to 0.15 below
    // them. Starting higher keeps the origin out of a floor the feet touch or slightly sink into.
    const glm::vec3 feet = transform()->position() + kUp * 0.2f;
    engine::Physics::RaycastAll(feet, -kUp, groundHits_, 0.35f,
                                engine::Physics::DefaultRaycastLayers,
                                engine::QueryTriggerInteraction::Ignore);
    for (const engine::RaycastHit& hit : groundHits_) {
        // All hits are gathered because the hero's own colliders may come first along the ray;
        // those attached to his body are skipped, and anything else is ground.
        const engine::Collider* c = hit.collider.get();
        if (c && c->attachedRigidbody() != rbody_.get()) return true;
    }
    return false;
}

glm::vec3 BasicBehaviour::CameraFlatForward() const {
    const glm::vec3 f =
        engine::FlatDirection(playerCamera ? playerCamera->forward() : transform()->forward());
    // A camera looking straight up or down has no horizontal direction, so the hero's own facing
    // stands in.
    return f == glm::vec3(0.f) ? engine::FlatDirection(transform()->forward()) : f;
}

void BasicBehaviour::Update() {
    Touch_controlls = touch;
    // Repeated each frame, so a panel that something switches on during desktop play is hidden
    // again.
    if (!touch)
        for (const auto& panel : touchPanels)
            if (engine::GameObject* g = panel.get(); g && g->activeSelf()) g->SetActive(false);
    MoveBehaviour* ground = GetComponent<MoveBehaviour>();
    if (!touch) {
        const ControlsValue& c = HeroControls::Current();
        h = c.move.x;
        v = c.move.y;
        sprint = c.sprint;
        // The controls' punch and kick are the touch buttons' strikes; a click on the held
        // start or a dialog is no blow.
        const bool running = Time::timeScale() > 0.f;
        // Stricter than `onkickbtn`, which also accepts "Idle 0" and "Idle 1": the desktop kick
        // starts from "Idle" alone.
        if (running && c.kick.pressed && anim_ &&
            anim_->GetCurrentAnimatorStateInfo(0).IsName("Idle"))
            onkickbtn();
        if (running && c.punch.pressed) onpunchbtn();
    } else if (!offjoystickinput) {
        h = joystick ? joystick->GetAxis("Mouse X") : 0.f;
        v = joystick ? joystick->GetAxis("Vertical") : 0.f;
        // The sprint button alone is full forward.
        if (sprint && !IsMoving()) v = 1.f;
    } else {
        // With the joystick switched off, touch input reads as rest instead of keeping the last
        // stick position.
        h = v = 0.f;
    }
    if (ground) ground->run = v > 0.8f || (touch && ground->runHeld());
    if (anim_) {
        anim_->SetFloat("H", h);
        anim_->SetFloat("V", v);
    }
    const bool sprinting = IsSprinting();
    // The field of view is set only when sprinting starts or stops, not in each frame, so a value
    // set elsewhere in between is left alone.
    if (camScript_ && sprinting != sprintView_) {
        if (sprinting)
            camScript_->SetFOV(sprintFOV);
        else
            camScript_->ResetFOV();
    }
    sprintView_ = sprinting;
    kick_mode = anim_ && anim_->GetCurrentAnimatorStateInfo(0).IsName("KB_p_MidKickStraight_R");
}

void BasicBehaviour::FixedUpdate() {
    bool any = false;
    for (const auto& ref : behaviours_) {
        GenericBehaviour* b = ref.get();
        // The code comparison leaves only the mode in control. A disabled mode does not run even
        // if it is still the current one, and then the fallback below takes over.
        if (!b || !b->isActiveAndEnabled() || !IsCurrentBehaviour(b->GetBehaviourCode())) continue;
        any = true;
        if (!offjoystickinput) {
            b->LocalFixedUpdate();
        } else {
            if (anim_) anim_->SetFloat("Speed", 0.f);
            if (rbody_) {
                // Input is off: horizontal speed is removed, but the vertical part is kept so that
                // a hero in the air goes on falling.
                const glm::vec3 vel = rbody_->velocity();
                rbody_->SetVelocity({0.f, vel.y, 0.f});
            }
        }
    }
    if (any) return;
    engine::Debug::Log("direction");
    // Nobody is in control, so gravity is restored in case the last mode had switched it off, and
    // the hero turns towards his last heading.
    if (rbody_) rbody_->useGravity = true;
    const glm::vec3 dir = engine::FlatDirection(lastDirection);
    if (dir != glm::vec3(0.f) && rbody_) {
        // The share of the remaining turn made in this step, capped at 1 so that a long step
        // cannot overshoot: a product of 0.1 closes a tenth of the angle.
        const float t = std::clamp(turnSmoothing * Time::deltaTime(), 0.f, 1.f);
        rbody_->MoveRotation(glm::slerp(transform()->rotation(), Heading(dir), t));
    }
}

void BasicBehaviour::onsprintbtdown() {
    sprint = true;
    // Covers the time until the next `Update`, which then keeps `v` at 1 while the button is held
    // and the stick rests.
    v = 1.f;
}

void BasicBehaviour::onsprintbtup() {
    sprint = false;
}

// Turns the hero to the nearest live enemy within `assistReach` and within `assistAngle` of the
// camera's direction. Without such an enemy, or with the setting off, he keeps his facing and the
// strike goes ahead anyway.
void BasicBehaviour::AssistTurn() {
    if (!engine::Settings::GetBool("strikeAssist", true)) return;
    const glm::vec3 self = transform()->position();
    // Front and side as the player sees them: the camera's way, not wherever the last strike
    // left the hero facing.
    const glm::vec3 facing = CameraFlatForward();
    // Angles are compared by cosine: a limit of 60 degrees gives 0.5, so an enemy with a dot
    // product of 0.7 passes and one with 0.3 does not.
    const float minCos = std::cos(glm::radians(assistAngle));
    glm::vec3 best{0.f};
    // Starts as the range limit and shrinks to each better candidate, so one comparison serves
    // both range and nearest.
    float bestDistance = assistReach;
    for (engine::GameObject* enemy : engine::GameObject::FindGameObjectsWithTag("Enemy")) {
        if (!enemy->activeInHierarchy()) continue;
        // A fallen enemy is no target; an emptied one (the next blow fells it) still is.
        if (const auto* health = enemy->GetComponent<HealthManager>();
            health && health->deathReported())
            continue;
        glm::vec3 to = enemy->transform()->position() - self;
        // Height is ignored: an enemy on a step above is as near as its distance on the ground.
        to.y = 0.f;
        const float d = glm::length(to);
        // The lower limit drops an enemy standing at the hero's very spot, where the division
        // below would have no direction to give.
        if (d > bestDistance || d < 1e-4f) continue;
        if (glm::dot(to / d, facing) < minCos) continue;
        bestDistance = d;
        best = to / d;
    }
    if (best == glm::vec3(0.f)) return;
    // At once, so the strike's colliders open where the enemy is; the body follows the transform.
    transform()->SetRotation(Heading(best));
    // Both headings are needed: `lastDirection` keeps the idle turn from undoing this one, and a
    // non-zero `strikeHeading_` stops the walking mode from turning him to the camera until
    // `off_p_col` clears it.
    lastDirection = best;
    strikeHeading_ = best;
}

// The limbs alternate in `p_hitcol`: even indices serve kicks and odd ones punches, so `first` 0
// opens 0, 2 and so on. Reordering the list in the scene changes which limbs strike.
void BasicBehaviour::Strike(int first) {
    AssistTurn();
    for (size_t i = static_cast<size_t>(first); i < p_hitcol.size(); i += 2)
        if (engine::GameObject* g = p_hitcol[i].get())
            if (auto* c = g->GetComponent<engine::Collider>()) c->SetEnabled(true);
    // The colliders stay open for 0.7 s of waiting, then `off_p_col` closes them whatever the
    // animation is doing.
    Invoke("off_p_col", 0.7f);
}

void BasicBehaviour::onpunchbtn() {
    // Also guards the pointer: a missing animator is never idle, so the next line can use it.
    if (!InIdleState(anim_.get())) return;
    // Draws variant 1 or 2; the value 0, set by `off_p_col`, means no punch.
    anim_->SetInteger("Punch", engine::Random::Range(1, 3));
    Strike(1);
}

void BasicBehaviour::onkickbtn() {
    if (!InIdleState(anim_.get())) return;
    anim_->SetInteger("Kick", engine::Random::Range(1, 3));
    Strike(0);
}

// Ends punches and kicks alike: it closes the even and the odd limbs, so it need not know which
// strike opened them.
void BasicBehaviour::off_p_col() {
    strikeHeading_ = glm::vec3(0.f);
    if (anim_) {
        anim_->SetInteger("Kick", 0);
        anim_->SetInteger("Punch", 0);
    }
    for (const auto& r : p_hitcol)
        if (engine::GameObject* g = r.get())
            if (auto* c = g->GetComponent<engine::Collider>()) c->SetEnabled(false);
}

void BasicBehaviour::onfirethrow() {
    if (anim_) anim_->SetTrigger("Firethrow");
}

// ---- MoveBehaviour ----

void MoveBehaviour::Start() {
    // Without a sound object of its own the mode uses the main camera's.
    if (!audio) audio = MainCamera();
    if (BasicBehaviour* m = manager()) {
        m->SubscribeBehaviour(this);
        m->RegisterDefaultBehaviour(behaviourCode_);
    }
}

void MoveBehaviour::Update() {
    BasicBehaviour* m = manager();
    // In touch mode the on-screen buttons call the methods directly, so the desktop controls are
    // left unread.
    if (!m || BasicBehaviour::Touch_controlls) return;
    const ControlsValue& c = HeroControls::Current();
    run = c.run;
    if (c.jump.pressed) onjumpbt();
}

// Only records a request; the jump itself starts in `LocalFixedUpdate`. Presses in the air are
// dropped, so they do not queue up for the landing.
void MoveBehaviour::onjumpbt() {
    BasicBehaviour* m = manager();
    if (m && m->IsGrounded()) jump = true;
}

void MoveBehaviour::LocalFixedUpdate() {
    // Not tested for null: the manager is what calls this, and a mode without one never
    // subscribes.
    BasicBehaviour* m = manager();
    engine::Animator* anim = m->anim();
    engine::Rigidbody* body = m->rbody();
    if (!body) return;
    const float dt = Time::deltaTime();
    const bool grounded = m->IsGrounded();
    if (anim) anim->SetBool("Grounded", grounded);

    // Sprinting outranks running, which outranks walking; with no input the speed is 0 and the
    // force below brakes the hero.
    speed_ = !m->IsMoving() ? 0.f : m->IsSprinting() ? sprintSpeed : run ? runSpeed : walkSpeed;
    // Only the animation value is damped; the movement below uses the undamped speed.
    if (anim) anim->SetFloat("Speed", speed_, speedDampTime, dt);

    // Input relative to the camera; the hero faces the camera's way whatever the input.
    const glm::vec3 fwd = m->CameraFlatForward();
    // Up crossed with forward points right: for forward (0,0,1) the result is (1,0,0).
    const glm::vec3 right = glm::cross(kUp, fwd);
    glm::vec3 dir = fwd * m->v + right * m->h;
    // Full input on both axes has a length of about 1.41, so without this diagonals would be
    // faster. It also lengthens short input, so the stick sets the direction and not the speed.
    if (glm::length(dir) > 1e-4f) dir = glm::normalize(dir);
    const glm::vec3 target = dir * speed_ * metresPerSpeed;
    const glm::vec3 vel = body->velocity();
    // Adds just the missing velocity: with a target of 3 and a current 1 along x, 2 is added. The
    // vertical part is 0, which leaves falling and jumping to gravity and the jump impulse.
    body->AddForce({target.x - vel.x, 0.f, target.z - vel.z}, engine::ForceMode::VelocityChange);
    // An assisted strike keeps the hero on its enemy until the strike ends.
    if (speed_ > 0.f && m->strikeHeading() == glm::vec3(0.f)) {
        const float t = std::clamp(aimTurnSmoothing * dt, 0.f, 1.f);
        body->MoveRotation(glm::slerp(transform()->rotation(), Heading(fwd), t));
        m->lastDirection = fwd;
    }

    if (anim) {
        const bool jumping = anim->GetBool("Jump");
        // The request, the animator flag and the ground must agree, so holding the request through
        // several steps gives one impulse and not one per step.
        if (jump && !jumping && grounded) {
            anim->SetBool("Jump", true);
            impulseGiven_ = speed_ > 0.f;
            // An impulse divided by the mass is the speed gained, so the mass cancels out: a
            // `jumpHeight` of 0.5 gives 5 m/s upwards for any body. A jump from standing is
            // animation only.
            if (impulseGiven_)
                body->AddForce(kUp * (jumpHeight * body->mass * 10.f), engine::ForceMode::Impulse);
        } else if (jumping && (body->velocity().y < 0.f || (!impulseGiven_ && grounded))) {
            anim->SetBool("Jump", false);
            // A moving jump ends once the hero falls, because the ground ray still reaches the
            // floor just after take-off and would end it too early. A standing jump has no fall,
            // so the ground test ends it.
            jump = false;
        }
        if (anim->GetBool("Grounded")) body->useGravity = true;
    }
}

// ---- FlyBehaviour ----

void FlyBehaviour::Awake() {
    // The base version finds the manager and builds the mode code, so an override has to call it.
    GenericBehaviour::Awake();
    instance = this;
}

void FlyBehaviour::Start() {
    // Subscribes without registering: flight asks for control at take-off, in `Update`.
    if (BasicBehaviour* m = manager()) m->SubscribeBehaviour(this);
}

Stamina_Controls* FlyBehaviour::stamina() const {
    return GetComponent<Stamina_Controls>();
}

void FlyBehaviour::flybtndown() {
    // A pending press that `Update` consumes, which lets the touch button share the toggle with
    // the desktop key.
    flybtn = true;
    goupcheck = true;
    // Drops the stop left over from an earlier press; otherwise a second press 1.5 s later would
    // rise for only 0.5 s.
    CancelInvoke("goingupstop");
    Invoke("goingupstop", 2.f);
    if (Stamina_Controls* s = stamina()) s->set_stamina_order(false);
}

void FlyBehaviour::flybtnup() {
    if (Stamina_Controls* s = stamina(); s && !s->get_staminarate()) s->set_stamina_order(true);
    flybtn = false;
}

void FlyBehaviour::goingupstop() {
    goupcheck = false;
}

void FlyBehaviour::Update() {
    BasicBehaviour* m = manager();
    if (!m) return;
    const bool press = !BasicBehaviour::Touch_controlls && HeroControls::Current().fly.pressed;
    // A press counts when the hero already flies, to end it, or when the default mode is in
    // control, to begin. During any other mode it does not start flight.
    if ((press || flybtn) && (fly || m->IsCurrentBehaviour(m->defaultBehaviour))) {
        // Consumed here, or a button held down would switch flight on and off in each frame.
        flybtn = false;
        fly = !fly;
        if (engine::Rigidbody* body = m->rbody()) body->useGravity = !fly;
        if (fly) {
            m->RegisterBehaviour(behaviourCode_);
        } else {
            // Flight changes the camera's offsets, angle limit and steering axis at each of its
            // steps, so they are put back when it ends.
            if (ThirdPersonOrbitCam* cam = m->camScript()) {
                cam->ResetTargetOffsets();
                cam->ResetMaxVerticalAngle();
                cam->ResetAiming();
            }
            m->UnregisterBehaviour(behaviourCode_);
        }
    }
    // If the manager refused the mode or another has taken control, the flag follows, so `fly`
    // never stays true without control.
    fly = fly && m->IsCurrentBehaviour(behaviourCode_);
    // Rising belongs to flight: the press that ends it (or a forced landing) does not lift.
    if (goupcheck && fly) transform()->Translate(kUp * Time::deltaTime(), engine::Space::World);
    if (engine::Animator* a = m->anim()) {
        a->SetBool("Fly", fly);
        a->SetBool("Grounded", m->IsGrounded());
    }
}

void FlyBehaviour::LocalFixedUpdate() {
    BasicBehaviour* m = manager();
    engine::Rigidbody* body = m->rbody();
    ThirdPersonOrbitCam* cam = m->camScript();
    if (cam) {
        cam->SetMaxVerticalAngle(flyMaxVerticalAngle);
        // Sets targets only; the camera glides to them. Repeating it at each step is what holds
        // the flight view.
        cam->SetTargetOffsets(cam->pivotOffset, {0.f, 0.5f, -3.f});
    }
    const bool moving = m->IsMoving();
    // Touch mode steers the flying camera as the touch interface expects; the desktop's mouse
    // keeps turning it as on the ground.
    if (cam && BasicBehaviour::Touch_controlls) {
        // While moving, the camera turns slowly with the "Horizontal" input; at rest it turns
        // faster with "Mouse X". `ResetAiming` restores both values on landing.
        cam->Axis_X = moving ? "Horizontal" : "Mouse X";
        cam->horizontalAimingSpeed = moving ? 35.f : 400.f;
    }
    if (!moving) {
        if (MoveBehaviour* ground = GetComponent<MoveBehaviour>()) ground->setsoundcheck(false);
        AudioStop(audio.get());
    }
    if (!body) return;
    const glm::vec3 camFwd = m->playerCamera ? m->playerCamera->forward() : transform()->forward();
    // Forward keeps the camera's tilt, so looking up and pressing forward climbs, while sideways
    // is built from the flattened direction and stays level.
    const glm::vec3 camRight = glm::cross(kUp, engine::FlatDirection(camFwd));
    glm::vec3 dir = camFwd * m->v + camRight * m->h;
    if (glm::length(dir) > 1e-4f) dir = glm::normalize(dir);
    // With a `flySpeed` of 4 the target is 8 m/s, and a `sprintFactor` of 2 makes it 16.
    const float factor = m->IsSprinting() ? sprintFactor : 1.f;
    // A force that takes the hero to flySpeed × 2 metres per second along the flight direction
    // (rising 1 m/s while going up), hovering when there is no input.
    glm::vec3 target = moving ? dir * flySpeed * 2.f * factor : glm::vec3(0.f);
    // During the first rise a downward view cannot pull the hero down; the climb itself comes from
    // the translation in `Update`.
    if (goupcheck) target.y = std::max(target.y, 0.f);
    // Unlike walking, this corrects the vertical speed too, so at rest the target of zero stops a
    // drift up or down.
    body->AddForce(target - body->velocity(), engine::ForceMode::VelocityChange);
    const glm::vec3 heading = m->CameraFlatForward();
    const float t = std::clamp(m->turnSmoothing * 3.f * Time::deltaTime(), 0.f, 1.f);
    body->MoveRotation(glm::slerp(transform()->rotation(), Heading(heading), t));
    // Keeps the heading, so the idle turn does not swing him back if control is lost.
    m->lastDirection = heading;
}

// ---- ThirdPersonOrbitCam ----

void ThirdPersonOrbitCam::Awake() {
    cam_ = GetComponent<engine::Camera>();
    if (cam_) defaultFOV_ = targetFOV_ = cam_->fieldOfView;
    // The eased values start equal to their targets, so the view does not glide in from zero when
    // the scene opens.
    targetPivot_ = smoothPivot_ = pivotOffset;
    targetCam_ = smoothCam_ = camOffset;
    targetMaxVerticalAngle_ = maxVerticalAngle;
    distance_ = glm::length(camOffset);
    defaultAxisX_ = Axis_X;
    defaultAimingSpeed_ = horizontalAimingSpeed;
}

void ThirdPersonOrbitCam::ResetAiming() {
    Axis_X = defaultAxisX_;
    horizontalAimingSpeed = defaultAimingSpeed_;
}

void ThirdPersonOrbitCam::Start() {
    if (!player)
        if (engine::GameObject* g = engine::GameObject::FindWithTag("Player"))
            player = g->transform();
    if (player) {
        const glm::vec3 f = engine::FlatDirection(player->forward());
        // Starts the view behind the hero, along his own heading.
        angleH_ = glm::degrees(std::atan2(f.x, f.z));
    } else {
        engine::Debug::LogWarning(fmt::format(
            "ThirdPersonOrbitCam on {}: no player to follow (none set, none tagged \"Player\")",
            transform()->path()));
    }
    angleV_ = startVerticalAngle;
    // A share of 1 puts the camera in its place at once instead of easing towards it.
    Place(1.f);
}

float DrawnSize(const engine::GameObject& character) {
    const auto* a = character.GetComponentInChildren<engine::Animator>();
    const engine::AnimatorController* c = a ? a->runtimeController() : nullptr;
    // The parameter is looked up before it is read, so characters whose controller has no "Hulk"
    // count as normal size.
    return c && c->FindParameter("Hulk") >= 0 && a->GetBool("Hulk") ? kBigFormSize : 1.f;
}

void ThirdPersonOrbitCam::SetTargetOffsets(glm::vec3 pivot, glm::vec3 cam) {
    targetPivot_ = pivot;
    targetCam_ = cam;
}

void ThirdPersonOrbitCam::ResetTargetOffsets() {
    targetPivot_ = pivotOffset;
    targetCam_ = camOffset;
}

void ThirdPersonOrbitCam::LateUpdate() {
    const float dt = Time::deltaTime();
    if (dt <= 0.f) return;  // held or paused: the view stands still
    const ControlsValue& c = HeroControls::Current();
    angleH_ += c.Axis(Axis_X) * horizontalAimingSpeed * dt;
    // Keeps the angle small over long play: 370 becomes 10 and -370 becomes -10, the same
    // directions.
    angleH_ = std::fmod(angleH_, 360.f);
    angleV_ += c.Axis(Axis_Y) * verticalAimingSpeed * dt;
    // The lower limit is fixed, while the upper one is a target that flight can change.
    angleV_ = std::clamp(angleV_, minVerticalAngle, targetMaxVerticalAngle_);
    const float t = std::clamp(smooth * dt, 0.f, 1.f);
    const float size = player && DrawnSize(*player->gameObject()) > 1.f
                           ? std::clamp(bigFormScale, 0.1f, 10.f)
                           : 1.f;
    size_ += (size - size_) * t;
    Place(t);
    if (cam_) cam_->fieldOfView += (targetFOV_ - cam_->fieldOfView) * t;
}

// Moves the view the share `t` of the way to its targets, then shortens or raises it around walls.
// The steps go from mild to strong: look from higher up, raise the point looked at, and last come
// closer.
void ThirdPersonOrbitCam::Place(float t) {
    if (!player) return;
    const glm::quat yaw = engine::QuatFromEuler({0.f, angleH_, 0.f});
    smoothPivot_ += (targetPivot_ - smoothPivot_) * t;
    smoothCam_ += (targetCam_ - smoothCam_) * t;
    // Only the yaw turns the pivot, so looking up or down does not swing the point beside the
    // hero.
    const glm::vec3 pivot = player->position() + yaw * (smoothPivot_ * size_);
    const glm::vec3 offset = smoothCam_ * size_;
    const float len = glm::length(offset);
    // How far the camera may go from `from` along `want` before the nearest solid thing that is
    // not a character.
    auto reachAlong = [&](const glm::vec3& from, const glm::vec3& want, bool& blocked) {
        constexpr float kMargin = 0.3f;
        blocked = false;
        const float wantLen = glm::length(want);
        if (wantLen <= 1e-4f) return wantLen;
        // The ray runs 0.3 past the wanted distance and the result stops 0.3 short of the wall,
        // never under 0.2: a wall at 2.0 gives 1.7, one at 0.4 gives 0.2. The loop takes the first
        // wall it meets, so it relies on hits ordered by distance.
        engine::Physics::RaycastAll(from, want / wantLen, wallHits_, wantLen + kMargin,
                                    engine::Physics::DefaultRaycastLayers,
                                    engine::QueryTriggerInteraction::Ignore);
        for (const engine::RaycastHit& hit : wallHits_) {
            const engine::Collider* c = hit.collider.get();
            if (!c || OnCharacter(c)) continue;
            blocked = true;
            return std::max(hit.distance - kMargin, 0.2f);
        }
        return wantLen;
    };
    glm::quat aim = engine::QuatFromEuler({-angleV_, angleH_, 0.f});
    glm::vec3 want = aim * offset;
    float reach = reachAlong(pivot, want, blocked_);
    // Backed against a wall, the view rises over the hero instead of into his head (or into the
    // big form's body); the player's own angle comes back once the wall is behind.
    const float lowest = std::min(angleV_, -maxWallLookDown);  // a lower angle looks down
    for (float lift = 15.f;
         blocked_ && reach < minClearDistance * size_ && angleV_ - lift >= lowest - 15.f;
         lift += 15.f) {
        // The last try lands on the limit itself: from -10 with a limit of -45 the angles are -25,
        // -40 and then -45 in place of -55.
        const float v = std::max(angleV_ - lift, lowest);
        const glm::quat higher = engine::QuatFromEuler({-v, angleH_, 0.f});
        bool higherBlocked = false;
        const float higherReach = reachAlong(pivot, higher * offset, higherBlocked);
        // Only a longer view replaces the current one, so a higher angle that is just as blocked
        // is not taken.
        if (higherReach <= reach) continue;
        aim = higher;
        want = higher * offset;
        reach = higherReach;
        blocked_ = higherBlocked;
    }
    // A wall too high to look over at that angle: the point looked at goes up over the hero's
    // head (below any ceiling), so the view still clears the wall and shows him low in the frame.
    float rise = 0.f;
    if (blocked_ && reach < minClearDistance * size_) {
        bool upBlocked = false;
        const float headroom = reachAlong(pivot, kUp * (maxPivotRise * size_), upBlocked);
        // Tries half-unit steps scaled by the hero's size: with 1.5 of headroom, 0.5, 1.0 and 1.5.
        // The small tolerance keeps rounding from losing the last one.
        for (float r = 0.5f * size_; r <= headroom + 1e-4f; r += 0.5f * size_) {
            bool higherBlocked = false;
            const float higherReach = reachAlong(pivot + kUp * r, want, higherBlocked);
            if (higherReach <= reach) continue;
            rise = r;
            reach = higherReach;
            // The lowest rise that clears the wall is enough; if none does, the best found so far
            // stays.
            if (reach >= minClearDistance * size_) break;
        }
    }
    // Up at once, down smoothly; the way out is looked at again from where the view stands.
    rise_ = rise >= rise_ ? rise : rise_ + (rise - rise_) * t;
    const glm::vec3 from = pivot + kUp * rise_;
    if (rise_ != rise) reach = reachAlong(from, want, blocked_);
    // In at once in front of a wall, back out smoothly.
    distance_ = blocked_ || reach < distance_ ? reach : distance_ + (reach - distance_) * t;
    // `want` is `offset` turned, so `len` is its length as well. A zero offset falls back to a
    // fixed direction.
    const glm::vec3 dir = len > 1e-4f ? want / len : glm::vec3(0.f, 0.f, -1.f);
    transform()->SetPosition(from + dir * distance_);
    transform()->SetRotation(aim);
}

// ---- HoldButton ----

void HoldButton::Update() {
    const engine::Button* self = GetComponent<engine::Button>();
    const bool held = self && Input::pressedButton() == self;
    // Acts on changes only, so the handlers fire once per press and once per release however long
    // the button is held.
    if (held == held_) return;
    held_ = held;
    (held ? onDown : onUp).Invoke();
}

// A button hidden while pressed gets no further `Update`, so the release is sent here; otherwise a
// held action such as sprinting would stay on. The flag is cleared first so that the release goes
// out once.
void HoldButton::OnDisable() {
    if (held_) {
        held_ = false;
        onUp.Invoke();
    }
}

// The methods named in `Invoke` and `CancelInvoke` calls, `off_p_col` and `goingupstop`, are
// listed here; a rename must cover both places.
REFLECT(GenericBehaviour)
REFLECT(BasicBehaviour,
        fields(playerCamera, turnSmoothing, sprintFOV, touch, joystick, p_hitcol, touchPanels,
               assistReach, assistAngle, h, v, sprint, offjoystickinput),
        methods(onsprintbtdown, onsprintbtup, onpunchbtn, onkickbtn, off_p_col, onfirethrow))
REFLECT(MoveBehaviour, base(GenericBehaviour),
        fields(walkSpeed, runSpeed, sprintSpeed, speedDampTime, jumpHeight, aimTurnSmoothing,
               metresPerSpeed, run, jump, soundcheck, audio),
        methods(onrunbtdown, onrunbtup, onjumpbt, setsoundcheck))
REFLECT(FlyBehaviour, base(GenericBehaviour),
        fields(flySpeed, sprintFactor, flyMaxVerticalAngle, fly, flybtn, goupcheck, audio),
        methods(flybtndown, flybtnup, goingupstop))
REFLECT(ThirdPersonOrbitCam,
        fields(player, pivotOffset, camOffset, smooth, horizontalAimingSpeed, verticalAimingSpeed,
               maxVerticalAngle, minVerticalAngle, startVerticalAngle, minClearDistance,
               maxWallLookDown, maxPivotRise, bigFormScale, Axis_X, Axis_Y))
REFLECT(HoldButton, fields(onDown, onUp))
REFLECT_STATIC(BasicBehaviour, Touch_controlls)
REFLECT_STATIC(BasicBehaviour, kick_mode)

}  // namespace game
