/*
 * Carries an attack from button press to damage. A button arms limb, layer, reaction and window
 * through Arm; FixedUpdate then calls LaunchAttack at each step while the window is open, which
 * gathers colliders and hands them to Strike. Strike asks the bite record which sides are still
 * open, and Hurt decides from the enemy's animator state whether the blow lands. The armed fields
 * are the only link between press and strike. The car kick and the demonstration driver stand
 * apart from this path.
 */
#include "game/combat/fighter.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "game/combat/combat_links.h"
#include "game/combat/fighter_enemy.h"
#include "game/combat/hit_feel.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_loader.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/ui/widgets.h"

namespace game {

using engine::Collider;
using engine::GameObject;

std::vector<Collider*> StrikeTargets(const Collider& limb, std::string_view layerName) {
    const int layer = engine::LayerMask::NameToLayer(layerName);
    // The layer becomes a bit of a 32-bit mask below, so an index outside 0 to 31 cannot be
    // shifted.
    if (layer < 0 || layer > 31) {
        static std::vector<std::string> warned;
        if (std::find(warned.begin(), warned.end(), layerName) == warned.end()) {
            warned.emplace_back(layerName);
            engine::Debug::LogWarning(fmt::format("Strike from '{}': no physics layer named '{}'",
                                                  limb.transform()->path(), layerName));
        }
        return {};
    }
    return engine::Physics::OverlapSphere(limb.bounds().center, 0.2f, 1 << layer);
}

engine::Animator* AnimatorOf(const GameObject* g) {
    if (!g) return nullptr;
    if (auto* a = g->GetComponent<engine::Animator>()) return a;
    return g->GetComponentInChildren<engine::Animator>();
}

void SetFightTimeScale(float scale) {
    if (engine::Time::timeScale() > 0.f) engine::Time::SetTimeScale(scale);
}

// Example: a side bitten at fixed time 1.00 may be bitten again at 1.00, is refused at 1.02 in the
// same frame, and is open again in the next frame, when the whole record counts as stale.
bool BiteRecord::Allows(const GameObject& side) const {
    const engine::FrameClock& c = engine::World::current().clock;
    if (frame_ != c.frameCount) return true;
    for (const auto& [h, step] : sides_)
        if (h == side.handle()) return step == c.fixedTime;
    return true;
}

void BiteRecord::Note(const GameObject& side) {
    const engine::FrameClock& c = engine::World::current().clock;
    // The first bite of a new frame empties the list, so it never holds sides from two frames.
    if (frame_ != c.frameCount) {
        frame_ = c.frameCount;
        sides_.clear();
    }
    for (auto& [h, step] : sides_)
        if (h == side.handle()) {
            step = c.fixedTime;
            return;
        }
    sides_.push_back({side.handle(), c.fixedTime});
}

namespace {

bool InState(const engine::Animator* a, std::string_view state) {
    return a && a->GetCurrentAnimatorStateInfo(0).IsName(state);
}

}  // namespace

// ---- Fighter ----

void Fighter::Start() {
    playerHealth = GameObject::Find("Player1Life (1)");
    audio = GetComponent<engine::AudioSource>();
}

void Fighter::Arm(int hitNumber, const engine::Ref<Collider>& limb, const char* layer, int reaction,
                  float window) {
    engine::Animator* a = AnimatorOf(gameObject());
    // A press outside "Idle" changes nothing, so an attack under way keeps its limb, reaction and
    // window.
    if (!InState(a, "Idle")) return;
    a->SetInteger("HitNumber", hitNumber);
    a->SetTrigger("HitTrigger");
    Invoke("ResetHitNumber", 0.1f);
    otherRef = limb;
    reactionNumberRef = reaction;
    hitBoxCollisionActiveTime = window;
    layerMaskNameRef = layer;
}

void Fighter::PunchButton1() {
    Arm(1, hitBoxRightHand, "Head", 1, 0.5f);
}
void Fighter::PunchButton2() {
    // Arm does not tell whether it accepted the press. Without this test a refused press would
    // still set the second hand and turn another attack into a two-handed one.
    if (!InState(AnimatorOf(gameObject()), "Idle")) return;
    Arm(2, hitBoxRightHand, "Body", 2, 1.5f);
    otherRef2 = hitBoxLeftHand;
}
void Fighter::PunchButton3() {
    Arm(3, hitBoxLeftUpperHand, "Body", 3, 0.3f);
}
void Fighter::KickButton1() {
    Arm(4, hitBoxRightLeg, "Body", 4, 0.4f);
}
void Fighter::KickButton2() {
    Arm(5, hitBoxRightLeg, "Head", 5, 0.4f);
}
void Fighter::KickButton3() {
    Arm(6, hitBoxRightLeg, "Body", 6, 0.5f);
}

void Fighter::FixedUpdate() {
    // Shrinks before it is tested and goes on below zero when nothing is armed; only its sign
    // matters.
    hitBoxCollisionActiveTime -= engine::Time::deltaTime();
    if (InState(AnimatorOf(gameObject()), "Movement")) {
        SetFightTimeScale(1.f);
        // Clearing the limbs, reaction and layer name keeps the strike from running again until a
        // button arms a new one, even if time is left in the window.
        otherRef = nullptr;
        otherRef2 = nullptr;
        reactionNumberRef = 0;
        layerMaskNameRef.clear();
        return;
    }
    const bool armed =
        !layerMaskNameRef.empty() && reactionNumberRef != 0 && hitBoxCollisionActiveTime > 0.f;
    if (!armed || !otherRef) return;
    // The second limb picks the overload, and with it the loss: 0.08 a bite for two hands, 0.15
    // for one.
    if (otherRef2)
        LaunchAttack(otherRef.get(), otherRef2.get(), layerMaskNameRef, reactionNumberRef);
    else
        LaunchAttack(otherRef.get(), layerMaskNameRef, reactionNumberRef);
}

// The tag and the animator state are tested before anything changes, so a refused blow leaves no
// trigger, sound or health loss behind.
bool Fighter::Hurt(Collider* target, int reactionNumber, float loss, bool say) {
    GameObject* root = target->transform()->root()->gameObject();
    if (!root->CompareTag("Enemy")) return false;
    engine::Animator* a = AnimatorOf(root);
    if (!a) return false;
    const engine::AnimatorStateInfo now = a->GetCurrentAnimatorStateInfo(0);
    // An enemy in "Movement" can react at once; one in a state tagged "HitTag" first gets the
    // trigger from action to reaction. Any other state refuses the blow.
    if (!now.IsName("Movement")) {
        if (!now.IsTag("HitTag")) return false;
        a->SetTrigger("ActionToReaction");
    }
    if (say) engine::Debug::Log(fmt::format("{} {}", target->gameObject()->name, root->name));
    a->SetInteger("ReactionNumber", reactionNumber);
    a->SetTrigger("ReactionTrigger");
    Invoke("ResetReactionNumber", 0.1f);
    bool fells = false;
    if (auto* e = root->GetComponent<FighterEnemy>()) {
        e->hideEnemyHealthAmount = 5.f;
        // Worked out before the subtraction, so only the blow that crosses zero fells. With 0.10
        // left, a loss of 0.15 gives true; the next blow starts at -0.05 and gives false.
        fells = e->enemyHealthAmount > 0.f && e->enemyHealthAmount - loss <= 0.f;
        e->enemyHealthAmount -= loss;
        // The health is used directly as the bar's fill amount, so the two share one scale.
        if (engine::Image* bar = e->enemyHealth.get()) bar->SetFillAmount(e->enemyHealthAmount);
    }
    HitFeel::Landed(*root, target->transform()->position(), fells);
    if (engine::AudioSource* s = audio.get()) s->Play();
    return true;
}

// Only blows that land are noted, so a collider refused by Hurt does not close its side for later
// steps of the frame.
void Fighter::Strike(const std::vector<Collider*>& hits, int reactionNumber, float loss, bool say) {
    // Decided before any bite of this step: both hands may bite one side in the same step.
    std::vector<Collider*> open;
    for (Collider* c : hits)
        if (bites_.Allows(*c->transform()->root()->gameObject())) open.push_back(c);
    for (Collider* c : open)
        if (Hurt(c, reactionNumber, loss, say)) bites_.Note(*c->transform()->root()->gameObject());
}

void Fighter::LaunchAttack(Collider* other, const std::string& layerMaskName, int reactionNumber) {
    if (!other) return;
    Strike(StrikeTargets(*other, layerMaskName), reactionNumber, 0.15f, false);
}

void Fighter::LaunchAttack(Collider* other, Collider* other2, const std::string& layerMaskName,
                           int reactionNumber) {
    // A collider within reach of both hands is listed twice on purpose of the count: if both bites
    // land, the side loses 0.16 in one step.
    std::vector<Collider*> hits;
    for (Collider* limb : {other, other2})
        if (limb)
            for (Collider* c : StrikeTargets(*limb, layerMaskName)) hits.push_back(c);
    Strike(hits, reactionNumber, 0.08f, true);
}

void Fighter::ResetHitNumber() {
    if (auto* a = AnimatorOf(gameObject())) a->SetInteger("HitNumber", 0);
}

void Fighter::ResetReactionNumber() {
    if (auto* a = AnimatorOf(GameObject::FindWithTag("Enemy"))) a->SetInteger("ReactionNumber", 0);
}

void Fighter::LookAtEnemy() {
    const glm::vec3 me = transform()->position();
    GameObject* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (GameObject* e : GameObject::FindGameObjectsWithTag("Enemy")) {
        const glm::vec3 d = e->transform()->position() - me;
        // Squared distances sort like distances, so no root is needed. The strict comparison keeps
        // the first of two equally near enemies.
        if (const float d2 = glm::dot(d, d); d2 < best) best = d2, nearest = e;
    }
    if (nearest) transform()->LookAt(nearest->transform());
}

// ---- Kickcollidercontrols ----

void Kickcollidercontrols::OnTriggerEnter(Collider* c) {
    if (!c) return;
    engine::Transform* t = c->transform();
    // The tag is looked for exactly three parents above the touched collider. A shorter chain ends
    // in null, logs an empty tag and is ignored.
    for (int i = 0; i < 3 && t; ++i) t = t->parent();
    engine::Debug::Log(fmt::format("{}-{}", c->gameObject()->name, t ? t->gameObject()->tag : ""));
    if (!t || !t->gameObject()->CompareTag("TrafficCar") || !CombatLinks::HeroKicking()) return;
    GameObject* car = t->gameObject();
    if (CombatLinks::explodeCar) CombatLinks::explodeCar(*gameObject(), *car);
    // Kept in a field because the delayed call takes no argument; it reads the car from here two
    // seconds later.
    tempcar = car;
    Invoke("off_thisgameobject", 2.f);
}

void Kickcollidercontrols::off_thisgameobject() {
    if (GameObject* car = tempcar.get()) car->SetActive(false);
}

// ---- ActionReactionAnim ----

void ActionReactionAnim::Play(int hitNumber) {
    GameObject* p = player.get();
    engine::Animator* a = AnimatorOf(p);
    // AnimatorOf gives nullptr for a null object, so past this line the player is known to exist.
    if (!a) return;
    // Turns the model to the last entry of the list before the attack starts; with an empty list
    // it plays facing as it stands.
    if (!enemy.empty())
        if (GameObject* target = enemy.back().get()) p->transform()->LookAt(target->transform());
    a->SetInteger("HitNumber", hitNumber);
    a->SetTrigger("HitTrigger");
    Invoke("ResetHitNumber", 0.1f);
}

void ActionReactionAnim::ResetHitNumber() {
    if (auto* a = AnimatorOf(player.get())) a->SetInteger("HitNumber", 0);
}

// The names passed to Invoke above also appear in these method lists, so a rename has to change
// the method, its string and its entry here.
REFLECT(Fighter,
        fields(hitBoxLeftHand, hitBoxLeftUpperHand, hitBoxRightHand, hitBoxRightUpperHand,
               hitBoxLeftLeg, hitBoxLeftUpperLeg, hitBoxRightLeg, hitBoxRightUpperLeg,
               hitBoxCollisionActiveTime, otherRef, otherRef2, layerMaskNameRef, reactionNumberRef,
               playerHealth, audio),
        methods(PunchButton1, PunchButton2, PunchButton3, KickButton1, KickButton2, KickButton3,
                ResetHitNumber, ResetReactionNumber, LookAtEnemy))
REFLECT(Kickcollidercontrols, fields(tempcar), methods(off_thisgameobject))
REFLECT(ActionReactionAnim, fields(player, enemy),
        methods(PunchButton1, PunchButton2, PunchButton3, KickButton1, KickButton2, KickButton3,
                ResetHitNumber))

}  // namespace game
