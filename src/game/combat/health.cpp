/*
 * Turns contacts and direct damage calls into lost hit points, reactions, sounds and deaths. A hit
 * box filters a contact through its own cooldown, finds the character's health component and
 * passes the contact to `OnHit` or, for an enemy struck while the hero is in big form, kills at
 * once. The contact forms of `OnHit` test `hp` before subtracting, whereas the number forms
 * subtract first; both lead to `Die`, where `deathReported_` keeps the mission report to one per
 * character.
 */
#include "game/combat/health.h"

#include <array>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "game/combat/hit_feel.h"
#include "game/mission/game_manager.h"
#include "game/mission/objective_handler.h"
#include "game/mission/side_calls.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/saturating.h"
#include "platform/physics/physics.h"
#include "platform/ui/widgets.h"

namespace game {
namespace {

using engine::GameObject;

// The rotation whose forward is `forward` and whose up leans to `up` (identity when either is
// degenerate), as the engine's LookAt builds it.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
    if (glm::dot(forward, forward) < 1e-12f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 f = glm::normalize(forward);
    // The matrix columns are right, up and forward. With up (0,1,0) and forward (0,0,1) this
    // product is (1,0,0), which gives the identity. Parallel inputs give a zero vector, caught
    // below before normalizing would divide by zero.
    glm::vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-12f) return glm::quat(1, 0, 0, 0);
    r = glm::normalize(r);
    return glm::quat_cast(glm::mat3(r, glm::cross(f, r), f));
}

}  // namespace

// ---- HealthManager ----

void HealthManager::Start() {
    // Play starts at full health; an `hp` loaded from the scene is overwritten.
    hp = HP;
    ShowFill();
}

void HealthManager::OnCollisionEnter(const engine::Collision& c) {
    if (Took || !c.gameObject || c.gameObject->tag != EnemyTag) return;
    OnHit(c);
    Took = true;
    Invoke("ResetTook", 1.f);
}

void HealthManager::ResetTook() {
    Took = false;
}

engine::Animator* HealthManager::Anim() const {
    if (auto* a = GetComponent<engine::Animator>()) return a;
    return GetComponentInChildren<engine::Animator>();
}

void HealthManager::ShowFill() {
    // Cast before dividing: 30 of 100 gives 0.3, where integer division would give 0.
    if (engine::Image* bar = HealthBar.get())
        bar->SetFillAmount(static_cast<float>(hp) / static_cast<float>(HP));
}

void HealthManager::PlayRandom(const std::vector<engine::AudioClipRef>& from) const {
    if (from.empty()) return;
    const auto& clip =
        from[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(from.size())))];
    if (!clip) return;
    // The sound is placed at the main camera rather than at the character, or at the world origin
    // when there is no camera.
    const GameObject* cam = MainCamera();
    engine::AudioSource::PlayClipAtPoint(clip, cam ? cam->transform()->position() : glm::vec3(0.f),
                                         1.f);
}

void HealthManager::React(bool playBodyhit, bool knockBack) {
    if (playBodyhit)
        if (auto* a = Anim()) a->SetTrigger("Bodyhit");
    // The hero gets at most the body animation; the bar and the knock-back below are for enemies.
    if (!CompareTag("Enemy")) return;
    if (engine::Image* bar = HealthBar.get())
        if (engine::Transform* frame = bar->transform()->parent())
            frame->gameObject()->SetActive(true);
    Invoke("off_enemyhealthbar", 2.f);
    if (knockBack)
        if (engine::Transform* to = transform()->Find("Hittransform"))
            transform()->SetPosition(to->position());
}

void HealthManager::Damage(const GameObject* striker) {
    const auto* giver = striker ? striker->GetComponent<damageGiver>() : nullptr;
    if (!giver) return;
    // Saturating, so extreme amounts stop at the integer limit instead of wrapping round. A
    // negative amount raises `hp`.
    hp = engine::SaturatingSub(hp, giver->DamageToGive);
    ShowFill();
}

// With 100 points and blows of 50, the first leaves 50, the second leaves 0 but still plays the
// reaction, and the third finds 0 and kills. `Landed` comes before `Die` because `Die` sets
// `deathReported_`, which would turn the felling flag false.
void HealthManager::OnHit(const engine::Collision& col) {
    HitFeel::Landed(*gameObject(),
                    col.contacts.empty() ? transform()->position() + glm::vec3(0.f, 1.2f, 0.f)
                                         : col.contacts.front().point,
                    hp <= 0 && !deathReported_);
    if (hp <= 0)
        Die();
    else
        React(!CombatLinks::HeroInBigForm(), true);
    PlayRandom(gunhitclips);
    const auto* giver = col.gameObject ? col.gameObject->GetComponent<damageGiver>() : nullptr;
    // A striker without a `damageGiver` has still caused the reaction and the sound; it just costs
    // no points.
    if (!giver) return;
    if (const GameObject* fx = giver->HitFx.get(); fx && !col.contacts.empty()) {
        const glm::vec3 p = col.contacts.front().point;
        const glm::quat rot = LookRotation(glm::cross(transform()->right(), p), p);
        if (GameObject* copy = engine::Instantiate(fx, p, rot)) engine::Destroy(copy, 0.5f);
    }
    Damage(col.gameObject);
}

// A trigger gives no contact point, so the striker's own position stands in, and there is no
// knock-back or effect copy. A null collider still brings the reaction and sound but takes no
// points.
void HealthManager::OnHit(engine::Collider* col) {
    HitFeel::Landed(
        *gameObject(),
        col ? col->transform()->position() : transform()->position() + glm::vec3(0.f, 1.2f, 0.f),
        hp <= 0 && !deathReported_);
    if (hp <= 0)
        Die();
    else
        React(true, false);
    PlayRandom(clips);
    Damage(col ? col->gameObject() : nullptr);
}

void HealthManager::OnHit() {
    hp = 0;
    Die();
}

// Subtracts before testing, so here the emptying blow kills: 30 points less 30 is 0 and `Die` runs
// in the same call.
void HealthManager::OnHit(int dmg, const GameObject* fx, glm::vec3 pos, glm::quat rot) {
    PlayRandom(clips);
    hp = engine::SaturatingSub(hp, dmg);
    if (fx) engine::Instantiate(fx, pos, rot);
    if (hp <= 0) Die();
}

void HealthManager::OnHit(int dmg) {
    PlayRandom(clips);
    hp = engine::SaturatingSub(hp, dmg);
    if (hp <= 0) Die();
}

void HealthManager::off_enemyhealthbar() {
    if (engine::Image* bar = HealthBar.get())
        if (engine::Transform* frame = bar->transform()->parent())
            frame->gameObject()->SetActive(false);
}

// May run repeatedly on one character: each call replays the animation and sound, while what
// follows the `first` test runs once. An object tagged neither "Player" nor "Enemy" gets no death
// at all.
void HealthManager::Die() {
    const bool first = !deathReported_;
    if (CompareTag("Player")) {
        if (auto* a = Anim()) a->SetTrigger("Dead");
        PlayRandom(gunhitclips);
        if (!first) return;
        deathReported_ = true;
        if (GameManager_LS3* gm = GameManager_LS3::instance.get())
            gm->OnFailAfter(2.f);
        else
            engine::Debug::LogError(
                "HealthManager: the hero died but the scene has no GameManager_LS3");
    } else if (CompareTag("Enemy")) {
        // This optional callback fires on repeated deaths as well, unlike the kill count below.
        if (CombatLinks::enemyDown) CombatLinks::enemyDown(*gameObject());
        if (auto* a = Anim()) {
            // Set before the trigger, so that the type is in place when the animator acts on
            // "Dead".
            a->SetInteger("type", CombatLinks::HeroInBigForm() ? 1 : 2);
            a->SetTrigger("Dead");
        }
        PlayRandom(gunhitclips);
        Invoke("offthis_obj", 4.f);
        if (!first) return;
        deathReported_ = true;
        if (ObjectiveHandler_LS3* o = ObjectiveHandler_LS3::instance.get()) o->EnemyKilled();
    }
}

void HealthManager::offthis_obj() {
    gameObject()->SetActive(false);
}

// ---- HitBoxEnemy ----

bool HitBoxEnemy::IsBulletName(std::string_view name) {
    // The match is exact, "(Clone)" included, so a renamed bullet template has to be renamed here
    // too.
    static constexpr std::array<std::string_view, 3> kBullets = {
        "bullet_normal(Clone)", "bullet_normal spider(Clone)", "bullet_normal 1(Clone)"};
    for (auto b : kBullets)
        if (name == b) return true;
    return false;
}

void HitBoxEnemy::Start() {
    resetanim = true;
}

// A true result has already used up the box for 1.5 s, so the collision form checks the bullet
// name before calling. Each box has its own cooldown; a hit on one leaves the character's others
// ready.
bool HitBoxEnemy::Take(const GameObject* striker) {
    if (!striker || !striker->CompareTag("Hit") || !resetanim) return false;
    resetanim = false;
    Invoke("onresetcharacterhit", 1.5f);
    return true;
}

HealthManager* HitBoxEnemy::ParentHealth() const {
    GameObject* p = parentobj.get();
    HealthManager* h = p ? p->GetComponent<HealthManager>() : nullptr;
    // An unset or wrongly named parent is the scene loader's to report.
    if (p && !h && !warnedNoHealth_) {
        // The lookup is const; the cast lets it remember that the warning was given.
        const_cast<HitBoxEnemy*>(this)->warnedNoHealth_ = true;
        engine::Debug::LogWarning(
            fmt::format("HitBoxEnemy on '{}': parentobj '{}' has no HealthManager",
                        transform()->path(), p->transform()->path()));
    }
    return h;
}

void HitBoxEnemy::OnCollisionEnter(const engine::Collision& c) {
    if (!c.gameObject || !IsBulletName(c.gameObject->name) || !Take(c.gameObject)) return;
    GameObject* p = parentobj.get();
    if (!p) return;
    if (p->CompareTag("Enemy") && CombatLinks::HeroInBigForm()) {
        ondamage();
    } else if (p->CompareTag("Player") || p->CompareTag("Enemy")) {
        if (HealthManager* h = ParentHealth()) h->OnHit(c);
    }
}

void HitBoxEnemy::OnTriggerEnter(engine::Collider* other) {
    if (!other || !Take(other->gameObject())) return;
    GameObject* p = parentobj.get();
    if (!p) return;
    if (p->CompareTag("Enemy") && CombatLinks::HeroInBigForm()) {
        ondamage();
    } else if (p->CompareTag("Player") || p->CompareTag("Enemy")) {
        if (HealthManager* h = ParentHealth()) h->OnHit(other);
    }
}

void HitBoxEnemy::ondamage() {
    if (HealthManager* h = ParentHealth()) {
        // The flag has to be read before `Die` sets it, or the kill would not count as a felling
        // blow.
        HitFeel::Landed(*h->gameObject(), transform()->position(), !h->deathReported());
        h->hp = 0;
        h->Die();
    }
}

void HitBoxEnemy::onresetcharacterhit() {
    resetanim = true;
}

// The names passed to `Invoke` in these classes appear in their method lists and must be kept in
// step.
REFLECT(damageGiver, fields(DamageToGive, HitFx))
REFLECT(HealthManager, fields(HealthBar, EnemyTag, HP, hp, clips, gunhitclips, Took),
        methods(ResetTook, off_enemyhealthbar, Die, offthis_obj))
REFLECT(HitBoxEnemy, fields(parentobj, resetanim), methods(ondamage, onresetcharacterhit))
REFLECT_RANGE(damageGiver, DamageToGive, -1000000, 1000000)
REFLECT_RANGE(HealthManager, HP, 0, 1000000)
REFLECT_RANGE(HealthManager, hp, -1000000, 1000000)

}  // namespace game
