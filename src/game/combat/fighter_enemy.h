#pragma once
// The arena's gangster (`FighterEnemy`) and the props the hero knocks away (`ProbAI`).
//
// Each physics step of a gangster, in this order: its death once its bar is empty; its bar's
// visibility; the attack window shrinks and it turns to the player; while out of "Movement" with
// at least 0.4 s of window left it attacks (the chase stops, the third near attack in a row plays
// at time scale 0.3); once the window has run out the chase is released and the time scale
// restored (0.5 after a slow attack); last, a ray of 2.8 from 0.7 above its feet senses the player
// in front and starts a near attack, at most one every 2 s of game time.

#include <string>

#include "game/combat/fighter.h"
#include "platform/audio/audio.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"

namespace engine {
class Image;
}

namespace game {

class FighterEnemy : public engine::Behaviour {
  public:
    engine::Ref<engine::Collider> hitBoxLeftHand, hitBoxLeftUpperHand, hitBoxRightHand,
        hitBoxRightUpperHand, hitBoxLeftLeg, hitBoxLeftUpperLeg, hitBoxRightLeg,
        hitBoxRightUpperLeg;
    float hitBoxCollisionActiveTime = 0.f;
    engine::Ref<engine::Collider> otherRef;
    std::string layerMaskNameRef;
    int reactionNumberRef = 0;
    engine::Ray rayNear;
    engine::RaycastHit hitNear;
    bool hitNearCheck = false;
    bool attackCheck = true;
    int slowMoCount = 0;
    engine::Ref<engine::GameObject> playerHealth;  // the player's bar image
    engine::Ref<engine::Image> enemyHealth;        // its parent is the bar's frame
    float enemyHealthAmount = 1.f;
    float hideEnemyHealthAmount = 0.f;
    bool lostgamecheck = true;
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
    engine::Routine AttackCallsNear();
    engine::Routine AttackCallsFar();
    void LookAtPlayer();
    void ResetHitNumber();
    void ResetReactionNumber();
    void DestroyGameObject();
    void INc_enemyhealthamount();

  private:
    void Arm(int hitNumber, const engine::Ref<engine::Collider>& limb, const char* layer,
             int reaction, float window, bool near);
    void DefeatCheck();
    // The death has been played: a bar driven below the -0.2 mark in one step still dies once.
    bool deathPlayed_ = false;
    bool warnedNoCounter_ = false;
    BiteRecord bites_;
};

class ProbAI : public engine::Behaviour {
  public:
    float force = 0.f;

    void Start() override;
    void OnCollisionEnter(const engine::Collision& c) override;
    void OnTriggerEnter(engine::Collider* other) override;
    void play_Hit_Sound();

  private:
    void Struck(engine::GameObject* striker);
    bool warnedNoBody_ = false;
};

}  // namespace game
