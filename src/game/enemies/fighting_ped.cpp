/*
 * Steers one enemy each frame from its distance to the target: patrol when far, chase when near,
 * turn and punch when within stopping distance. Update does the work in that order, and `dead`,
 * set from outside, cuts it short before the chase. A punch is paced by `rate`, held pending in
 * `punch` until the animator is ready, and ended by two delayed calls that reset the animator's
 * number and close the fist colliders. The yaw sent to the animator is the turn since the previous
 * frame, so the paths out of Update store the current angle.
 */
#include "game/enemies/fighting_ped.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "game/enemies/shooters.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace game {

using namespace engine;

namespace {

// Moves `from` towards `to` by the factor t (clamped to 0 … 1), the short way round.
float LerpAngle(float from, float to, float t) {
    // From 350 to 10 with t = 0.1 the difference is +20, giving 352. The result is not wrapped: t
    // = 1 gives 370.
    return from + DeltaAngle(from, to) * std::clamp(t, 0.f, 1.f);
}

}  // namespace

void FightingPed::Start() {
    checkplayerinrange = true;
    effectonetime = true;
    body = GetComponent<Rigidbody>();
    animator = GetComponent<Animator>();
    const std::string path = transform()->path();
    // Missing parts are only reported; Update checks each one before use and carries on with the
    // rest.
    if (!Target) Debug::LogWarning(fmt::format("'{}': FightingPed has no Target", path));
    if (!navAgent) Debug::LogWarning(fmt::format("'{}': FightingPed has no navAgent", path));
    if (!animator) Debug::LogWarning(fmt::format("'{}': FightingPed has no Animator", path));
}

void FightingPed::SetColliders(bool on) {
    for (auto& c : enemycol)
        if (SphereCollider* s = c.get()) s->SetEnabled(on);
}

void FightingPed::Update() {
    Transform* self = transform();
    NavMeshAgent* agent = navAgent.get();
    Animator* anim = animator.get();
    Transform* target = Target.get();
    if (!target) {
        // Kept current while there is no target, so the first frame with one doesn't report a
        // large false turn.
        YPrevAngle = self->eulerAngles().y;
        return;
    }
    const glm::vec3 targetPos = target->position();
    distance = glm::distance(targetPos, self->position());

    // Must return before the chase below, which would enable the agent again. The agent is stopped
    // once, since it is disabled afterwards.
    if (dead) {
        if (agent && agent->enabled()) {
            agent->Stop();
            agent->SetEnabled(false);
        }
        YPrevAngle = self->eulerAngles().y;
        return;
    }

    if (auto* patrol = GetComponent<NavMeshMovementPoints>()) {
        // Patrol and chase both set destinations, so patrol is held off during a chase. At exactly
        // the follow distance neither line applies and the previous state stays.
        if (distance < max_followdistance) patrol->canMove = false;
        if (distance > max_followdistance) patrol->canMove = true;
    }

    if (distance < max_followdistance && agent) {
        if (!agent->enabled()) agent->SetEnabled(true);
        // Set on each chasing frame because patrol uses a much shorter stopping distance.
        agent->stoppingDistance = kChaseStop;
        (void)agent->SetDestination(targetPos);
        // Guards the division: the animator gets the fraction of full speed, so a velocity of 1.5
        // at speed 3 gives 0.5.
        if (anim && agent->speed > 0.f)
            anim->SetFloat("speed", glm::length(agent->velocity()) / agent->speed);
    }

    canPunch = distance <= (agent ? agent->stoppingDistance : kChaseStop);
    if (canPunch) UpdateRotation();
    if (anim) anim->SetBool("canPunch", canPunch);

    const float yaw = self->eulerAngles().y;
    // Taken after UpdateRotation, so this frame's turn counts. Going from 358 to 3 gives +5, not
    // -355.
    m_Yaw = DeltaAngle(YPrevAngle, yaw);
    if (anim) anim->SetFloat("yaw", m_Yaw);

    if (canPunch) {
        bool tryNow = true;
        // With a punch rate of 1 and frames of 0.4 s, `rate` goes 0.4, 0.8, 1.2 and the fourth
        // frame in range makes a punch due. The timer restarts then, not when the punch starts,
        // and `punch` makes later frames retry until the animator is ready.
        if (rate <= punchRate) {
            rate += Time::deltaTime();
            tryNow = punch;
        } else {
            rate = 0.f;
            effectonetime = true;
            punch = true;
        }
        // A due punch waits for the fighting idle; it is dropped below once out of range.
        if (tryNow && anim && anim->GetCurrentAnimatorStateInfo(0).IsName("Firststate")) {
            // The upper bound is exclusive, so this picks 1 to 3; 0 means no punch and is what
            // numbertozero puts back.
            temphitnumber = Random::Range(1, 4);
            anim->SetInteger("hitnumber", temphitnumber);
            SetColliders(true);
            Invoke("numbertozero", 0.4f);
            Invoke("re_offcollider", 1.5f);
            punch = false;
        }
    } else {
        // `rate` is left alone, so the count resumes where it stopped when the target comes back
        // in range.
        punch = false;
    }
    YPrevAngle = self->eulerAngles().y;
}

void FightingPed::UpdateRotation() {
    Transform* self = transform();
    if (!Target) return;
    const glm::vec3 to = Target->position() - self->position();
    // With the target straight above or below there is no heading, and atan2(0, 0) would turn the
    // enemy towards +z.
    if (std::abs(to.x) + std::abs(to.z) < 1e-5f) return;
    const float targetYaw = glm::degrees(std::atan2(to.x, to.z));
    const glm::vec3 e = self->eulerAngles();
    // Closes a share of the remaining angle: 0.12 of it in a 0.02 s frame. Frames longer than a
    // sixth of a second are clamped and land on the target without overshooting.
    self->SetEulerAngles({e.x, LerpAngle(e.y, targetYaw, kTurnRate * Time::deltaTime()), e.z});
}

void FightingPed::numbertozero() {
    if (Animator* anim = animator.get()) anim->SetInteger("hitnumber", 0);
}

void FightingPed::re_offcollider() {
    // The only place here that closes the fists; Update leaves them open when the target steps out
    // of range mid-punch.
    SetColliders(false);
}

void FightingPed::OnTriggerStay(Collider* other) {
    if (other && other->CompareTag("Player")) checkplayerinrange = true;
}

void FightingPed::OnTriggerExit(Collider* other) {
    if (other && other->CompareTag("Player")) checkplayerinrange = false;
}

REFLECT(FightingPed,
        fields(animator, speed, direction, body, notPed, navAgent, distance, TargetDistance, Target,
               dead, YPrevAngle, m_Yaw, punch, canPunch, punchRate, max_followdistance, rate, a,
               enemycol, temphitnumber, effect, GroundImact, Ragdollplayer, PunchImpactPosition,
               checkplayerinrange, effectonetime),
        methods(UpdateRotation, numbertozero, re_offcollider, backrealplayer))

}  // namespace game
