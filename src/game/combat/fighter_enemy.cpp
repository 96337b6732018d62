/*
 * Runs an arena enemy that turns to the player, picks attacks and drains the player's bar, and
 * lets tagged strikers knock props away. An attack has two stages: `Arm` stores the limb, target
 * layer, reaction number and time window, and later `FixedUpdate` steps hand these to
 * `LaunchAttack` until the window is nearly spent. The animator's "Movement" state gates both
 * stages: arming needs it, striking needs to have left it. Delayed resets go through `Invoke` by
 * method name, and `attackCheck` spaces the attack routines.
 */
#include "game/combat/fighter_enemy.h"

#include <fmt/format.h>

#include "game/combat/combat_links.h"
#include "game/combat/fighter.h"
#include "game/combat/hit_feel.h"
#include "game/mission/game_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/ui/widgets.h"

namespace game {

using engine::Collider;
using engine::GameObject;

namespace {

// A missing animator counts as being in no state, so a caller that passes this test may use the
// pointer.
bool InState(const engine::Animator* a, std::string_view state) {
    return a && a->GetCurrentAnimatorStateInfo(0).IsName(state);
}

engine::Image* ImageOf(const engine::Ref<GameObject>& r) {
    GameObject* g = r.get();
    return g ? g->GetComponent<engine::Image>() : nullptr;
}

}  // namespace

// ---- FighterEnemy ----

void FighterEnemy::Start() {
    enemyHealthAmount = 1.f;
    lostgamecheck = true;
    hideEnemyHealthAmount = 0.f;
    audio = GetComponent<engine::AudioSource>();
    // A reference the scene file names wrongly is the loader's to report; one to an object that
    // is no bar is reported here.
    if (playerHealth && !ImageOf(playerHealth))
        engine::Debug::LogWarning(
            fmt::format("FighterEnemy on '{}': playerHealth '{}' has no Image", transform()->path(),
                        playerHealth->transform()->path()));
}

void FighterEnemy::FixedUpdate() {
    engine::Animator* anim = AnimatorOf(gameObject());

    // The latch keeps this to one run: the amount stays below zero afterwards, so without
    // `deathPlayed_` the trigger and the five-second `Invoke` would repeat at each step.
    if (enemyHealthAmount <= 0.f && !deathPlayed_) {
        deathPlayed_ = true;
        if (anim) anim->SetTrigger("Death");
        enemyHealthAmount = -0.2f;
        Invoke("DestroyGameObject", 5.f);
    }

    if (engine::Image* bar = enemyHealth.get()) {
        engine::Transform* frame = bar->transform()->parent();
        if (hideEnemyHealthAmount > 0.f) {
            // Counts steps, not seconds: a value of 1 shows the bar for about ten steps.
            hideEnemyHealthAmount -= 0.1f;
            if (frame) frame->gameObject()->SetActive(true);
        } else if (frame) {
            frame->gameObject()->SetActive(false);
        }
    } else if (hideEnemyHealthAmount > 0.f) {
        hideEnemyHealthAmount -= 0.1f;
    }

    hitBoxCollisionActiveTime -= engine::Time::deltaTime();
    LookAtPlayer();

    // A window of 1 s strikes while 1.0 to 0.4 s remain, so for at most 0.6 s. Between 0.4 s and
    // zero neither branch runs: the limb no longer hits, but a stopped chase stays stopped until
    // the window ends.
    if (!InState(anim, "Movement") && hitBoxCollisionActiveTime >= 0.4f) {
        CombatLinks::SetChaseCanMove(false);
        if (slowMoCount > 2) SetFightTimeScale(0.3f);
        if (otherRef && !layerMaskNameRef.empty() && reactionNumberRef != 0 &&
            hitBoxCollisionActiveTime > 0.f)
            LaunchAttack(otherRef.get(), layerMaskNameRef, reactionNumberRef);
    } else if (hitBoxCollisionActiveTime <= 0.f) {
        // After a slowed attack the count restarts at 1, so two more near attacks bring it to 3
        // and slow time again. If no new attack is armed, the next step finds the count low and
        // raises the scale from 0.5 to 1.
        if (slowMoCount > 2) {
            SetFightTimeScale(0.5f);
            slowMoCount = 1;
        } else {
            SetFightTimeScale(1.f);
        }
        CombatLinks::SetChaseCanMove(true);
        // With these three cleared the launch test above fails until `Arm` fills them again.
        otherRef = nullptr;
        reactionNumberRef = 0;
        layerMaskNameRef.clear();
    }

    rayNear.origin = transform()->position() + transform()->up() * 0.7f;
    rayNear.direction = transform()->forward();
    if (engine::Physics::Raycast(rayNear, hitNear, 2.8f) && hitNear.transform &&
        hitNear.transform->root()->gameObject()->CompareTag("Player")) {
        hitNearCheck = true;
        // Started at each step the player is in reach; `attackCheck` turns the surplus starts into
        // immediate returns.
        StartCoroutine("AttackCallsNear");
    } else {
        hitNearCheck = false;
    }
}

// Prepares an attack; nothing is hit here. Outside "Movement", or without an animator, the call is
// dropped and the stored attack stays as it was. Only `near` attacks count towards slow motion.
void FighterEnemy::Arm(int hitNumber, const engine::Ref<Collider>& limb, const char* layer,
                       int reaction, float window, bool near) {
    engine::Animator* a = AnimatorOf(gameObject());
    if (!InState(a, "Movement")) return;
    if (near) slowMoCount += 1;
    LookAtPlayer();
    a->SetInteger("HitNumber", hitNumber);
    a->SetTrigger("HitTrigger");
    // The number goes back to 0 after the animator has had 0.1 s to read it with the trigger.
    Invoke("ResetHitNumber", 0.1f);
    otherRef = limb;
    reactionNumberRef = reaction;
    hitBoxCollisionActiveTime = window;
    layerMaskNameRef = layer;
}

void FighterEnemy::PunchButton1() {
    Arm(1, hitBoxRightHand, "Head", 1, 1.f, true);
}
// The longer window leaves up to 1.1 s of striking before the 0.4 s cut-off.
void FighterEnemy::PunchButton2() {
    Arm(2, hitBoxRightHand, "Body", 2, 1.5f, false);
}
void FighterEnemy::PunchButton3() {
    Arm(3, hitBoxLeftUpperHand, "Body", 3, 1.f, false);
}
void FighterEnemy::KickButton1() {
    Arm(4, hitBoxRightLeg, "Body", 4, 1.f, true);
}
void FighterEnemy::KickButton2() {
    Arm(5, hitBoxRightLeg, "Body", 5, 1.f, false);
}
void FighterEnemy::KickButton3() {
    Arm(6, hitBoxRightLeg, "Body", 6, 1.f, false);
}

// Called after landed and refused blows alike, so a bar emptied elsewhere is noticed too.
// `lostgamecheck` drops before the manager is looked up, so the failure, or the error, comes once
// until `Start` sets it again.
void FighterEnemy::DefeatCheck() {
    engine::Image* bar = ImageOf(playerHealth);
    if (!bar || bar->fillAmount() > 0.f || !lostgamecheck) return;
    lostgamecheck = false;
    if (GameManager_LS3* gm = GameManager_LS3::instance.get())
        gm->OnFail();
    else
        engine::Debug::LogError(
            "FighterEnemy: the player lost but the scene has no GameManager_LS3");
}

// Runs at each striking step. The player takes the blow only in "Idle" or in a state tagged
// "HitTag"; in other states it costs no health.
void FighterEnemy::LaunchAttack(Collider* other, const std::string& layerMaskName,
                                int reactionNumber) {
    if (!other) return;
    for (Collider* c : StrikeTargets(*other, layerMaskName)) {
        GameObject* root = c->transform()->root()->gameObject();
        if (!root->CompareTag("Player")) continue;
        engine::Animator* a = AnimatorOf(root);
        if (!bites_.Allows(*root)) {  // bitten at an earlier step of this frame
            DefeatCheck();
            continue;
        }
        const bool idle = InState(a, "Idle");
        if (!idle && !(a && a->GetCurrentAnimatorStateInfo(0).IsTag("HitTag"))) {
            DefeatCheck();
            continue;
        }
        // `a` is non-null from here: without an animator both state tests fail and the loop has
        // moved on.
        if (!idle) a->SetTrigger("ActionToReaction");
        a->SetInteger("ReactionNumber", reactionNumber);
        a->SetTrigger("ReactionTrigger");
        Invoke("ResetReactionNumber", 0.1f);
        bites_.Note(*root);
        bool fells = false;
        if (engine::Image* bar = ImageOf(playerHealth)) {
            // Computed before the fill changes. A bar at 0.05 gives true, since 0.05 - 0.1 is
            // below zero; one at 0.5 gives false, and so does one already at 0, which cannot be
            // felled again.
            fells = bar->fillAmount() > 0.f && bar->fillAmount() - 0.1f <= 0.f;
            bar->SetFillAmount(bar->fillAmount() - 0.1f);
        }
        HitFeel::Landed(*root, c->transform()->position(), fells);
        if (engine::AudioSource* s = audio.get()) s->Play();
        DefeatCheck();
    }
}

// Of the draws 0 to 3, 0 and 2 punch, 1 and 3 kick. The 2 s pause runs even when `Arm` drops the
// attack, and `AttackCallsFar` uses the same flag, so one routine's pause also blocks the other.
engine::Routine FighterEnemy::AttackCallsNear() {
    if (!attackCheck) co_return;
    attackCheck = false;
    const int r = engine::Random::Range(0, 4);
    if (r == 0 || r == 2)
        PunchButton1();
    else
        KickButton1();
    co_await engine::WaitForSeconds(2.f);
    attackCheck = true;
}

engine::Routine FighterEnemy::AttackCallsFar() {
    if (!attackCheck) co_return;
    attackCheck = false;
    PunchButton2();
    co_await engine::WaitForSeconds(1.f);
    attackCheck = true;
}

void FighterEnemy::LookAtPlayer() {
    if (GameObject* p = GameObject::FindWithTag("Player")) transform()->LookAt(p->transform());
}

void FighterEnemy::ResetHitNumber() {
    if (auto* a = AnimatorOf(gameObject())) a->SetInteger("HitNumber", 0);
}

void FighterEnemy::ResetReactionNumber() {
    if (auto* a = AnimatorOf(GameObject::FindWithTag("Player"))) a->SetInteger("ReactionNumber", 0);
}

// Deactivates the object rather than destroying it, then reports the fall to the controller by
// method name.
void FighterEnemy::DestroyGameObject() {
    gameObject()->SetActive(false);
    if (engine::CallByName(GameObject::FindWithTag("GameController"), "Counter_enemy")) return;
    if (!warnedNoCounter_) {
        warnedNoCounter_ = true;
        engine::Debug::LogWarning(fmt::format(
            "FighterEnemy on '{}': no Counter_enemy on the object tagged GameController",
            transform()->path()));
    }
}

void FighterEnemy::INc_enemyhealthamount() {
    enemyHealthAmount = 1.f;
}

// ---- ProbAI ----

void ProbAI::Start() {
    // Only a starting value: `Struck` picks the force anew for each accepted striker.
    force = CompareTag("tree") ? 50.f : 500.f;
}

void ProbAI::OnCollisionEnter(const engine::Collision& c) {
    Struck(c.gameObject);
}

void ProbAI::OnTriggerEnter(Collider* other) {
    Struck(other ? other->gameObject() : nullptr);
}

// Collision and trigger contacts both end here. An object named "RightHand" or "RightFoot" pushes
// with a fifth of the force of other strikers: 10 against 50 on a tree, 100 against 500 elsewhere.
void ProbAI::Struck(GameObject* striker) {
    if (!striker || !(striker->CompareTag("HammerJump") || striker->CompareTag("Hit"))) return;
    const bool tree = CompareTag("tree");
    if (striker->name == "RightHand" || striker->name == "RightFoot")
        force = tree ? 10.f : 100.f;
    else
        force = tree ? 50.f : 500.f;
    auto* body = GetComponent<engine::Rigidbody>();
    if (!body) {
        if (warnedNoBody_) return;
        warnedNoBody_ = true;
        engine::Debug::LogWarning(
            fmt::format("ProbAI on '{}': no Rigidbody to push", transform()->path()));
        return;
    }
    // Released first, because a kinematic body does not answer to forces.
    body->isKinematic = false;
    const engine::Transform* s = striker->transform();
    // Up and forward add to one diagonal push: at 100 each, about 141 between the two directions.
    body->AddForce(s->up() * force);
    body->AddForce(s->forward() * force);
    body->AddRelativeTorque(s->forward() * force);
    Invoke("play_Hit_Sound", 0.1f);
}

void ProbAI::play_Hit_Sound() {
    if (auto* s = GetComponent<engine::AudioSource>()) s->Play();
}

// The method names given as strings to `Invoke` and `StartCoroutine` above are in this list, so a
// rename has to change both.
REFLECT(FighterEnemy,
        fields(hitBoxLeftHand, hitBoxLeftUpperHand, hitBoxRightHand, hitBoxRightUpperHand,
               hitBoxLeftLeg, hitBoxLeftUpperLeg, hitBoxRightLeg, hitBoxRightUpperLeg,
               hitBoxCollisionActiveTime, otherRef, layerMaskNameRef, reactionNumberRef,
               hitNearCheck, attackCheck, slowMoCount, playerHealth, enemyHealth, enemyHealthAmount,
               hideEnemyHealthAmount, lostgamecheck, audio),
        methods(PunchButton1, PunchButton2, PunchButton3, KickButton1, KickButton2, KickButton3,
                AttackCallsNear, AttackCallsFar, LookAtPlayer, ResetHitNumber, ResetReactionNumber,
                DestroyGameObject, INc_enemyhealthamount))
REFLECT(ProbAI, fields(force), methods(play_Hit_Sound))

}  // namespace game
