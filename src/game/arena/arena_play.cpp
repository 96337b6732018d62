/*
 * Moves and turns the arena fighter, follows the fight with a camera and starts the round. Update
 * passes button presses to the Fighter, while FixedUpdate drives the rigidbody from the same
 * controls. Fighter and camera both call NearestGangster afresh at each step and keep no target,
 * so they switch as soon as another enemy is closer.
 */
#include "game/arena/arena_play.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "game/combat/controls.h"
#include "game/combat/fighter.h"
#include "game/mission/game_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace game {

using engine::GameObject;

namespace {

constexpr glm::vec3 kUp{0.f, 1.f, 0.f};

}  // namespace

// Compares squared distances, which order the same way and need no root. Returns null without
// enemies; on a tie the first one found stays.
GameObject* NearestGangster(glm::vec3 from) {
    GameObject* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (GameObject* e : GameObject::FindGameObjectsWithTag("Enemy")) {
        const glm::vec3 d = e->transform()->position() - from;
        if (const float d2 = glm::dot(d, d); d2 < best) best = d2, nearest = e;
    }
    return nearest;
}

// ---- FighterControls ----

void FighterControls::Start() {
    body_ = GetComponent<engine::Rigidbody>();
}

// A camera looking straight down has no horizontal direction, so world +z stands in and movement
// keeps a valid basis.
glm::vec3 FighterControls::ViewForward() const {
    const engine::Transform* cam = playerCamera.get();
    glm::vec3 f = engine::FlatDirection(cam ? cam->forward() : transform()->forward());
    return f == glm::vec3(0.f) ? glm::vec3(0.f, 0.f, 1.f) : f;
}

void FighterControls::Update() {
    auto* fighter = GetComponent<Fighter>();
    if (!fighter) return;
    const ControlsValue& c = HeroControls::Current();
    // The Fighter arms only from "Idle"; a press at another moment is lost, as a tap would be.
    if (c.attack[0].pressed || c.punch.pressed) fighter->PunchButton1();
    if (c.attack[1].pressed) fighter->PunchButton2();
    if (c.attack[2].pressed) fighter->PunchButton3();
    if (c.attack[3].pressed || c.kick.pressed) fighter->KickButton1();
    if (c.attack[4].pressed) fighter->KickButton2();
    if (c.attack[5].pressed) fighter->KickButton3();
}

void FighterControls::FixedUpdate() {
    engine::Rigidbody* body = body_.get();
    if (!body) return;
    const float dt = engine::Time::deltaTime();
    const engine::Animator* anim = AnimatorOf(gameObject());
    // In other animator states the input is ignored and horizontal velocity becomes zero, though
    // the turn towards the enemy goes on. Without an animator the fighter is always free to move.
    const bool free = !anim || anim->GetCurrentAnimatorStateInfo(0).IsName("Idle") ||
                      anim->GetCurrentAnimatorStateInfo(0).IsName("Movement");
    glm::vec3 v(0.f);
    if (free) {
        const ControlsValue& c = HeroControls::Current();
        const glm::vec3 fwd = ViewForward();
        const glm::vec3 right = glm::cross(kUp, fwd);
        v = right * c.move.x + fwd * c.move.y;
        // Full diagonal input (1, 1) has length 1.41 and is cut to 1; a half push of 0.5 stays as
        // it is.
        if (const float len = glm::length(v); len > 1.f) v /= len;
        v *= speed;
    }
    // The vertical part is kept so that falling continues.
    body->SetVelocity({v.x, body->velocity().y, v.z});

    const glm::vec3 at = transform()->position();
    GameObject* gangster = NearestGangster(at);
    const glm::vec3 to =
        gangster ? engine::FlatDirection(gangster->transform()->position() - at) : glm::vec3(0.f);
    if (to == glm::vec3(0.f) || dt <= 0.f) return;
    const glm::vec3 now = engine::FlatDirection(transform()->forward());
    const float want = std::atan2(to.x, to.z), have = std::atan2(now.x, now.z);
    // Takes the short way round: from 170° to -170° the difference of -340° becomes 20°.
    float turn = std::remainder(want - have, 2.f * glm::pi<float>());
    // turnSpeed is in degrees per second; 360 with a step of 0.02 s allows 7.2°.
    const float most = glm::radians(turnSpeed) * dt;
    turn = std::clamp(turn, -most, most);
    body->MoveRotation(glm::angleAxis(have + turn, kUp));
}

// ---- ArenaCamera ----

void ArenaCamera::LateUpdate() {
    const engine::Transform* f = fighter.get();
    if (!f) return;
    const glm::vec3 me = f->position();
    GameObject* gangster = NearestGangster(me);
    glm::vec3 dir =
        gangster ? engine::FlatDirection(gangster->transform()->position() - me) : glm::vec3(0.f);
    if (dir == glm::vec3(0.f)) dir = engine::FlatDirection(f->forward());
    if (dir == glm::vec3(0.f)) dir = {0.f, 0.f, 1.f};
    const glm::vec3 chest{0.f, 1.2f, 0.f};
    // lookAhead 0 aims at the fighter and 1 at the enemy, raised by 1.2 in both cases.
    const glm::vec3 look =
        gangster ? glm::mix(me, gangster->transform()->position(), lookAhead) + chest : me + chest;
    const glm::vec3 right = glm::cross(kUp, dir);
    const glm::vec3 want = me - dir * distance + right * side + kUp * height;
    const float dt = engine::Time::unscaledDeltaTime();
    // The first placement jumps straight to the target. After that, smoothing 5 at 0.02 s covers a
    // tenth of the gap, and the clamp stops a long frame from overshooting.
    const float t = placed_ ? std::clamp(smoothing * dt, 0.f, 1.f) : 1.f;
    placed_ = true;
    transform()->SetPosition(glm::mix(transform()->position(), want, t));
    // Aims from the new position, so it has to follow SetPosition.
    transform()->LookAt(look);
}

// ---- ArenaIntro ----

void ArenaIntro::Start() {
    if (GameManager_LS3* gm = GameManager_LS3::instance.get())
        gm->Startfunc();
    else
        engine::Debug::LogError("ArenaIntro: the scene has no GameManager_LS3");
}

REFLECT(FighterControls, fields(speed, turnSpeed, playerCamera))
REFLECT(ArenaCamera, fields(fighter, distance, side, height, lookAhead, smoothing))
REFLECT(ArenaIntro)

}  // namespace game
