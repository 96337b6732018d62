#pragma once
// The player's side of melee combat: the arena fighter (`Fighter`), the hero's car kick
// (`Kickcollidercontrols`) and the demonstration driver (`ActionReactionAnim`).
//
// An arena attack, the order written down once:
//   1. a button in the animator's "Idle" sets "HitNumber", triggers "HitTrigger" (the number is
//      reset 0.1 s later) and arms the strike: the limb collider(s), the body layer it hits
//      ("Head" or "Body"), the reaction (1 to 6) and the window in seconds
//   2. every physics step the window shrinks by the step; while the animator is out of
//      "Movement" and the window is open, the strike runs (3); in "Movement" it is disarmed and
//      the time scale goes back to 1
//   3. a strike collects the colliders within 0.2 of each limb collider's centre on the armed
//      layer; each one whose root is tagged "Enemy" and whose root animator is in "Movement" or
//      in a state tagged "HitTag" makes that enemy react and lose 0.15 of its bar (0.08 each for
//      the two-handed punch), once per collider, at every step of contact
// Both sides strike this way; the enemy's side is in fighter_enemy.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/game_object.h"

namespace engine {
class Animator;
class Collider;
}  // namespace engine

namespace game {

// The colliders within 0.2 of the centre of `limb`'s bounds on the physics layer `layerName`.
// An unknown layer name collects nothing and is logged once.
std::vector<engine::Collider*> StrikeTargets(const engine::Collider& limb,
                                             std::string_view layerName);
// The animator of an object (on it, or else below it), or nullptr.
engine::Animator* AnimatorOf(const engine::GameObject* g);

// The sides one striker has bitten in the current frame, each with its physics step. A struck
// side starts its reaction only at its animator's next advance, once a frame, so when a frame
// holds several steps (a slow machine) the later ones must not bite it again: a blow takes one
// bite whatever the frame rate. Within one step a side may be bitten more than once (both hands
// of the two-handed punch).
class BiteRecord {
  public:
    bool Allows(const engine::GameObject& side) const;
    void Note(const engine::GameObject& side);

  private:
    uint64_t frame_ = UINT64_MAX;
    std::vector<std::pair<engine::Handle, double>> sides_;  // side, fixed time of its bite
};
// The time scale of a fight's slow motion and of its end. A game held at 0 (behind the play
// button, paused, under a result dialog) stays held: the step that runs in the frame the hold
// came in must not start the game again.
void SetFightTimeScale(float scale);

class Fighter : public engine::Behaviour {
  public:
    engine::Ref<engine::Collider> hitBoxLeftHand, hitBoxLeftUpperHand, hitBoxRightHand,
        hitBoxRightUpperHand, hitBoxLeftLeg, hitBoxLeftUpperLeg, hitBoxRightLeg,
        hitBoxRightUpperLeg;
    float hitBoxCollisionActiveTime = 1.f;
    engine::Ref<engine::Collider> otherRef, otherRef2;
    std::string layerMaskNameRef;
    int reactionNumberRef = 0;
    engine::Ref<engine::GameObject> playerHealth;  // found at start: "Player1Life (1)"
    engine::Ref<engine::AudioSource> audio;

    void Start() override;
    void FixedUpdate() override;

    void PunchButton1();
    void PunchButton2();
    void PunchButton3();
    void KickButton1();
    void KickButton2();
    void KickButton3();
    void LaunchAttack(engine::Collider* other, const std::string& layerMaskName,
                      int reactionNumber);
    void LaunchAttack(engine::Collider* other, engine::Collider* other2,
                      const std::string& layerMaskName, int reactionNumber);
    void ResetHitNumber();
    void ResetReactionNumber();
    void LookAtEnemy();

  private:
    void Arm(int hitNumber, const engine::Ref<engine::Collider>& limb, const char* layer,
             int reaction, float window);
    void Strike(const std::vector<engine::Collider*>& hits, int reactionNumber, float loss,
                bool say);
    // Whether the struck side reacted (and lost health).
    bool Hurt(engine::Collider* target, int reactionNumber, float loss, bool say);
    BiteRecord bites_;
};

// On the hero's kick collider: a kick in the straight-kick state blows up a traffic car.
class Kickcollidercontrols : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> tempcar;

    void OnTriggerEnter(engine::Collider* c) override;
    void off_thisgameobject();
};

// Plays the six attacks on a model, without damage (demonstration scenes).
class ActionReactionAnim : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> player;
    std::vector<engine::Ref<engine::GameObject>> enemy;

    void PunchButton1() { Play(1); }
    void PunchButton2() { Play(2); }
    void PunchButton3() { Play(3); }
    void KickButton1() { Play(4); }
    void KickButton2() { Play(5); }
    void KickButton3() { Play(6); }
    void ResetHitNumber();

  private:
    void Play(int hitNumber);
};

}  // namespace game
