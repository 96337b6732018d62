/*
 * Blockers move by a speed times the frame time, so their pace doesn't depend on the frame rate.
 * The mine switches a LaserBeam from steady light to single shots, using count to tell its first
 * trigger from later ones. The hammer gets collisions and triggers through one shared path and
 * changes visibility by delayed calls.
 */
#include "props/hazards.h"

#include "platform/anim/tween.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace props {

using namespace engine;

void LaserBeamBlockerScript::Update() {
    const float x = transform()->position().x;
    const float step = BlockerMoveSpeed * Time::deltaTime();
    // Turning takes the frame: the blocker stands still for it.
    if (movingUp) {
        // The limit is tested before the move, so a sweep can overshoot by up to one step: at
        // speed 10 and 0.02 s frames, x = -3.9 goes to -4.1 and the next frame turns. Limits are
        // in world x but steps follow the object's own axes, so the two must line up.
        if (x > -kTurnX)
            transform()->Translate(moveUpDirection * step, Space::Self);
        else
            movingUp = false;
        return;
    }
    if (x < kTurnX)
        transform()->Translate(moveDownDirection * step, Space::Self);
    else
        movingUp = true;
}

void LaserMMBlockerScript::Update() {
    transform()->Rotate({0.f, BlockerRotationSpeed * Time::deltaTime(), 0.f}, Space::Self);
}

void FireLaser_Mine::Awake() {
    count = 0;
}

void FireLaser_Mine::startfirelaser() {
    LaserBeam* beam = LaserBeams.get();
    if (!beam) {
        Debug::LogWarning(
            fmt::format("'{}': FireLaser_Mine has no LaserBeams", transform()->path()));
        return;
    }
    // count stops at 1, so this branch runs once after Awake.
    if (count == 0) {
        beam->SetAutoFire(true);
        ++count;
        return;
    }
    // Steady fire must end first: while it is on, the beam stays lit and the shot's end would not
    // show.
    beam->SetAutoFire(false);
    beam->Fire();
}

void PickHammer::Contact(const GameObject* other) {
    if (!other) return;
    Invoke("hammeron", kDelay);
    Debug::Log(fmt::format("{}    {}", other->name, other->tag));
    // Contact with other objects ends here; only a gate also starts the swing.
    if (!other->CompareTag("opengate")) return;
    if (auto* swing = GetComponent<RotationTween>())
        swing->SetEnabled(true);
    else
        Debug::LogWarning(
            fmt::format("'{}': PickHammer has no RotationTween", transform()->path()));
    Invoke("hammeroff", kDelay);
    Debug::Log("OPENgATEs");
}

void PickHammer::OnCollisionEnter(const Collision& c) {
    Contact(c.gameObject);
}

void PickHammer::OnTriggerEnter(Collider* other) {
    if (other) Contact(other->gameObject());
}

void PickHammer::hammeron() {
    if (GameObject* h = Hammer.get()) h->SetActive(true);
}

void PickHammer::hammeroff() {
    if (GameObject* h = Hammer.get()) h->SetActive(false);
}

REFLECT(LaserBeamBlockerScript,
        fields(BlockerMoveSpeed, movingUp, moveUpDirection, moveDownDirection))
REFLECT(LaserMMBlockerScript, fields(BlockerRotationSpeed))
REFLECT(FireLaser_Mine, fields(LaserBeams, count), methods(startfirelaser))
REFLECT(PickHammer, fields(Hammer), methods(hammeron, hammeroff))

}  // namespace props
