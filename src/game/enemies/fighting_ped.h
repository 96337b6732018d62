#pragma once
// The street enemy's movement and punches: patrols while the hero is far, chases it with its
// navigation agent within the follow distance, turns to face it at punching range and opens
// its fist colliders for a punch window each time the punch timer runs out, once its animator
// stands in the fighting idle "Firststate". The health component stops it through `dead`.

#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/game_object.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics.h"

namespace game {

class FightingPed : public engine::Behaviour {
  public:
    engine::Ref<engine::Animator> animator;
    float speed = 0.f, direction = 0.f;
    engine::Ref<engine::Rigidbody> body;
    bool notPed = false;
    engine::Ref<engine::NavMeshAgent> navAgent;
    float distance = 0.f;
    float TargetDistance = 0.f;
    engine::Ref<engine::Transform> Target;
    bool dead = false;
    float YPrevAngle = 0.f;
    float m_Yaw = 0.f;
    bool punch = false;
    bool canPunch = false;
    float punchRate = 1.f;
    float max_followdistance = 25.f;
    float rate = 0.f;
    bool a = false;
    std::vector<engine::Ref<engine::SphereCollider>> enemycol;
    int temphitnumber = 0;
    engine::Ref<engine::GameObject> effect, GroundImact, Ragdollplayer;
    engine::Ref<engine::Transform> PunchImpactPosition;
    bool checkplayerinrange = false;
    bool effectonetime = false;

    static constexpr float kChaseStop = 2.f;
    static constexpr float kTurnRate = 6.f;

    void Start() override;
    void Update() override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    void UpdateRotation();
    void numbertozero();
    void re_offcollider();
    void backrealplayer() { rate = 0.f; }

  private:
    void SetColliders(bool on);
};

}  // namespace game
