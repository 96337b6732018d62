/*
 * Moves armed enemies along waypoints, aims and fires at a target by distance, and takes them from
 * hit to death. Patrol drives the navigation agent while its `canMove` is set; the officer clears
 * that flag to chase and sets it again when the target is far. Hits enter through ShooterHealth,
 * which keeps the fill and calls onHit or Die on whichever shooter shares its object. Die sets
 * `dead`, which ends that shooter's steering and aiming, reports the kill and switches the object
 * off after a delay.
 */
#include "game/enemies/shooters.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "game/enemies/hero_form.h"
#include "game/mission/objective_handler.h"
#include "game/mission/side_calls.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "props/weapons.h"

namespace game {

using namespace engine;

float DeltaAngle(float from, float to) {
    // fmod leaves a value between -360 and 360, so one correction is enough. From 350 to 10 gives
    // -340, then 20; from 180 to 0 gives -180, which becomes 180, so a half turn has a single
    // sign.
    float d = std::fmod(to - from, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d <= -180.f) d += 360.f;
    return d;
}

float YawOf(const Transform* t) {
    const glm::vec3 f = t->forward();
    // Facing +z is 0 and +x is 90; the result lies within -180 to 180, unlike a heading counted
    // from 0 to 360.
    return glm::degrees(std::atan2(f.x, f.z));
}

namespace {

void Missing(const Behaviour* b, const char* type, const char* field) {
    Debug::LogWarning(fmt::format("'{}': {} has no {}", b->transform()->path(), type, field));
}

// Turns about y only, to face `target` at the object's own height.
void FaceFlat(Transform* self, glm::vec3 target) {
    const glm::vec3 p = self->position();
    // Directly above or below there is no flat direction to look in, so the heading is kept.
    if (std::abs(target.x - p.x) + std::abs(target.z - p.z) < 1e-5f) return;
    self->LookAt({target.x, p.y, target.z});
}

// Does nothing when the weapon is gone or carries no launcher.
void Shoot(const Ref<GameObject>& weapon) {
    if (GameObject* w = weapon.get())
        if (auto* launcher = w->GetComponent<props::WeaponLauncher>()) launcher->shoot();
}

void ReportKill() {
    if (auto* tracker = ObjectiveHandler_LS3::instance.get()) tracker->EnemyKilled();
}

}  // namespace

// ---- patrol ----

void NavMeshMovementPoints::Awake() {
    // A patrol that starts switched off skips this setup; switched on later, it has only what was
    // set in its fields.
    if (!canMove) return;
    if (Transform* points = MovingPoints.get()) {
        // Appends in child order to whatever the list already holds, and that order is the walking
        // order.
        for (Transform* c : points->children()) targertArray.emplace_back(c);
    } else {
        Missing(this, "NavMeshMovementPoints", "MovingPoints");
    }
    agentDestination = transform()->Find("ReferenceMovingPoint");
    if (!agentDestination) Missing(this, "NavMeshMovementPoints", "child 'ReferenceMovingPoint'");
    agent = GetComponent<NavMeshAgent>();
    if (!agent) Missing(this, "NavMeshMovementPoints", "NavMeshAgent");
    if (agent && agentDestination) (void)agent->SetDestination(agentDestination->position());
}

void NavMeshMovementPoints::Update() {
    if (!canMove) return;
    if (targertArray.empty() || !agent || !agentDestination) {
        // Set running without its waypoints (or agent): said once, then it stands.
        if (!warned_ && targertArray.empty()) Missing(this, "NavMeshMovementPoints", "waypoints");
        warned_ = true;
        return;
    }
    if (Animator* a = anim.get()) a->SetFloat("speed", 0.5f);
    // Set each frame because a chase leaves a longer stopping distance on the agent, which could
    // halt the walker well short of its waypoint.
    agent->stoppingDistance = 0.1f;
    const int count = static_cast<int>(targertArray.size());
    // The index is an exposed field and may hold anything, so it is brought into range before use.
    if (pointCount < 0 || pointCount >= count) pointCount = 0;
    destination = targertArray[static_cast<size_t>(pointCount)];
    if (!destination) return;  // a waypoint removed from the scene
    (void)agent->SetDestination(agentDestination->position());
    // The marker is a child and travels with the walker, so it is put back on the waypoint each
    // frame. The agent was given its place before this move, so a new waypoint reaches the agent
    // one frame later.
    agentDestination->SetPosition(destination->position());
    distance = glm::distance(transform()->position(), destination->position());
    // Turns to the next waypoint before reaching this one, 5 units early by default. Three
    // waypoints go 0, 1, 2, 0.
    if (distance < targetSwitchDistance) {
        if (pointCount != count) ++pointCount;
        if (pointCount >= count) pointCount = 0;
    }
}

// ---- stationary shooter ----

void EnemyShoot::Start() {
    if (!Target) Missing(this, "EnemyShoot", "Target");
    // An animator assigned in the scene wins over the one on this object.
    if (!anim) anim = GetComponent<Animator>();
}

void EnemyShoot::Update() {
    if (dead) return;
    GameObject* target = Target.get();
    if (!target) return;
    const glm::vec3 t = target->transform()->position();
    // Exactly 20 units away already counts as out of range. The pose and heading then stay as they
    // were.
    if (glm::distance(transform()->position(), t) >= kRange) return;
    if (Animator* a = anim.get()) a->SetBool("Shoot", true);
    FaceFlat(transform(), t);
    // Asked for on every frame in range, each time one second ahead; no firing interval is kept
    // here.
    Invoke("LaunchWeapon", 1.f);
}

void EnemyShoot::LaunchWeapon() {
    // Covers an empty list as well as a bad index: nothing is fired.
    if (CurrentWeapon < 0 || CurrentWeapon >= static_cast<int>(WeaponLists.size())) return;
    Shoot(WeaponLists[static_cast<size_t>(CurrentWeapon)]);
}

void EnemyShoot::Die() {
    // Stops Update from aiming and asking for more shots. Die must run once, as a second call
    // would report another kill; ShooterHealth sees to that with `gone_`.
    dead = true;
    if (Animator* a = anim.get()) a->SetTrigger("Dead");
    Destroy(shoot);
    // The object stays active for five seconds, leaving time for the death animation.
    Invoke("offthis_obj", 5.f);
    ReportKill();
}

void EnemyShoot::onHit() {
    if (Animator* a = anim.get()) a->SetTrigger("Hit");
}

void EnemyShoot::offthis_obj() {
    gameObject()->SetActive(false);
}

// ---- patrolling officer ----

void ShooterControler::Awake() {
    animator = GetComponent<Animator>();
}

void ShooterControler::Start() {
    if (!Target) Missing(this, "ShooterControler", "Target");
    if (!navAgent) Missing(this, "ShooterControler", "navAgent");
    if (!Weaponshoot) Missing(this, "ShooterControler", "Weaponshoot");
}

void ShooterControler::ShowHolder(bool shown) {
    // Switches the weapon's parent, so the weapon and whatever else hangs there show and hide
    // together. A weapon without a parent is left alone.
    if (GameObject* w = Weaponshoot.get())
        if (Transform* holder = w->transform()->parent()) holder->gameObject()->SetActive(shown);
}

void ShooterControler::Update() {
    GameObject* target = Target.get();
    if (!target) return;
    const glm::vec3 t = target->transform()->position();
    distance = glm::distance(transform()->position(), t);
    // Placed after the distance, which stays current for a dead officer, and before ShowHolder,
    // which would otherwise bring the gun back.
    if (dead) return;

    auto* patrol = GetComponent<NavMeshMovementPoints>();
    // At exactly the follow distance neither line applies, so patrol keeps its last state.
    if (patrol && distance < max_followdistance) patrol->canMove = false;
    if (patrol && distance > max_followdistance) patrol->canMove = true;

    NavMeshAgent* agent = navAgent.get();
    Animator* a = animator.get();
    if (distance < max_followdistance && agent) {
        if (!agent->enabled()) agent->SetEnabled(true);
        agent->stoppingDistance = stopdistance;
        (void)agent->SetDestination(t);
        if (a && agent->speed > 0.f)
            a->SetFloat("speed", glm::length(agent->velocity()) / agent->speed);
    }

    // The agent's own stopping distance decides; the chase above has just set it to
    // `stopdistance`. The gun's holder is shown only within it.
    canPunch = distance <= (agent ? agent->stoppingDistance : stopdistance);
    ShowHolder(canPunch);
    if (a) a->SetBool("canPunch", canPunch);

    m_Yaw = DeltaAngle(YPrevAngle, YawOf(transform()));
    if (a) a->SetFloat("yaw", m_Yaw);

    if (!canPunch) return;
    if (a) {
        const AnimatorStateInfo s = a->GetCurrentAnimatorStateInfo(0);
        // The shot waits until the firing state is past 60 percent of its clip, and is then asked
        // for on each frame until the state ends.
        if (s.IsName("OfficerGun") && s.normalizedTime > 0.6f) LaunchWeapon();
    }
    // Matters only when `stopdistance` is above 20; with the default of 2 an officer that gets
    // here is well inside the aiming range.
    if (distance < kAimRange) FaceFlat(transform(), t);
    // Counts seconds in firing range only, so with the default the first trigger comes after a
    // little over 2 seconds there. Stepping out keeps the count.
    if (rate > firerate) {
        if (a) a->SetTrigger("Fire");
        rate = 0.f;
    } else {
        rate += Time::deltaTime();
    }
}

void ShooterControler::LaunchWeapon() {
    Shoot(Weaponshoot);
}

void ShooterControler::Die() {
    dead = true;
    if (Animator* a = animator.get()) a->SetTrigger("Dead");
    ShowHolder(false);
    Invoke("offthis_obj", 5.f);
    ReportKill();
}

void ShooterControler::onHit() {
    if (Animator* a = animator.get()) a->SetTrigger("Hit");
}

void ShooterControler::offthis_obj() {
    gameObject()->SetActive(false);
}

// ---- health ----

void ShooterHealth::Start() {
    // The bar is optional: without one the hits are counted here alone.
    if (Image* bar = HealthBar.get()) fill_ = bar->fillAmount();
    if (!Target) Missing(this, "ShooterHealth", "Target");
}

void ShooterHealth::EnemyHealth() {
    if (gone_) return;
    GameObject* target = Target.get();
    // A hit without a target, or with the target 15 or more units away, is ignored, with no sound
    // and no loss.
    if (!target ||
        glm::distance(transform()->position(), target->transform()->position()) >= kReach)
        return;
    if (auto* source = GetComponent<AudioSource>()) source->Play();
    auto* stationary = GetComponent<EnemyShoot>();
    auto* officer = GetComponent<ShooterControler>();
    // Emptied before the usual loss, and the clamp below holds it at 0, so the officer dies from
    // this hit. A stationary shooter loses the normal 0.2.
    if (!stationary && officer && HeroForm::Transformed()) fill_ = 0.f;
    Invoke("offhealth", 2.f);
    fill_ = std::clamp(fill_ - kPerHit, 0.f, 1.f);
    if (Image* bar = HealthBar.get()) bar->SetFillAmount(fill_);
    if (fill_ <= 0.f) {
        if (stationary)
            stationary->Die();
        else if (officer)
            officer->Die();
        // This call goes on to use `clips`, so it relies on the removal being deferred; until then
        // the flag turns away further hits, which would call Die again.
        gone_ = true;
        Destroy(this);
    } else if (stationary) {
        stationary->onHit();
    } else if (officer) {
        officer->onHit();
    }
    if (!clips.empty()) {
        // The upper bound is exclusive, so each index is valid. The clip plays for a fatal hit
        // too.
        const auto& clip =
            clips[static_cast<size_t>(Random::Range(0, static_cast<int>(clips.size())))];
        // Played at the camera so that distance doesn't weaken it; without a camera it plays at
        // the world's origin.
        GameObject* cam = MainCamera();
        if (clip)
            AudioSource::PlayClipAtPoint(clip, cam ? cam->transform()->position() : glm::vec3{0.f});
    }
}

void ShooterHealth::offhealth() {
    if (auto* source = GetComponent<AudioSource>()) source->Stop();
    // Hides the whole frame around the bar, not just the fill. The count in `fill_` goes on
    // regardless.
    if (Image* bar = HealthBar.get())
        if (Transform* frame = bar->transform()->parent()) frame->gameObject()->SetActive(false);
}

// Hit boxes may be triggers or solid colliders; this and OnCollisionEnter lead to the same hit.
void ShooterHealth::OnTriggerEnter(Collider* other) {
    if (other && other->CompareTag("Hit")) EnemyHealth();
}

void ShooterHealth::OnCollisionEnter(const Collision& c) {
    if (c.gameObject && c.gameObject->CompareTag("Hit")) EnemyHealth();
}

REFLECT(NavMeshMovementPoints,
        fields(agent, MovingPoints, targertArray, pointCount, destination, agentDestination,
               distance, canMove, targetSwitchDistance, anim),
        methods(PauseMovement, ResumeMovement, setcanmove))
REFLECT(EnemyShoot, fields(Target, anim, shoot, WeaponLists, CurrentWeapon, dead),
        methods(LaunchWeapon, Die, onHit, offthis_obj))
REFLECT(ShooterControler,
        fields(Target, animator, Weaponshoot, dead, max_followdistance, firerate, stopdistance,
               navAgent, canPunch, distance, m_Yaw, YPrevAngle, rate),
        methods(LaunchWeapon, Die, onHit, offthis_obj))
REFLECT(ShooterHealth, fields(HealthBar, Target, clips), methods(EnemyHealth, offhealth))

}  // namespace game
