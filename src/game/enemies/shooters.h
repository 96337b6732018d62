#pragma once
// Armed enemies: the stationary shooter (`EnemyShoot`), the patrolling officer
// (`ShooterControler`), the waypoint patrol they and the street enemies walk
// (`NavMeshMovementPoints`), and the shooters' health bar (`ShooterHealth`).

#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/game_object.h"
#include "platform/nav/nav_mesh.h"
#include "platform/ui/widgets.h"

namespace game {

// Signed smallest difference in degrees from `from` to `to`, in (-180, 180].
float DeltaAngle(float from, float to);
// The object's heading about y, degrees.
float YawOf(const engine::Transform* t);

class NavMeshMovementPoints : public engine::Behaviour {
  public:
    engine::Ref<engine::NavMeshAgent> agent;
    engine::Ref<engine::Transform> MovingPoints;  // its children are the waypoints, in order
    std::vector<engine::Ref<engine::Transform>> targertArray;
    int pointCount = 0;
    engine::Ref<engine::Transform> destination;
    engine::Ref<engine::Transform> agentDestination;  // child "ReferenceMovingPoint"
    float distance = 0.f;
    bool canMove = false;
    float targetSwitchDistance = 5.f;
    engine::Ref<engine::Animator> anim;

    void Awake() override;
    void Update() override;

    void PauseMovement() { canMove = false; }
    void ResumeMovement() { canMove = true; }
    void setcanmove(bool move) { canMove = move; }

  private:
    bool warned_ = false;
};

class EnemyShoot : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> Target;
    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::GameObject> shoot;  // the gun, removed on death
    std::vector<engine::Ref<engine::GameObject>> WeaponLists;
    int CurrentWeapon = 0;
    bool dead = false;

    static constexpr float kRange = 20.f;

    void Start() override;
    void Update() override;
    void LaunchWeapon();
    void Die();
    void onHit();
    void offthis_obj();
};

class ShooterControler : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> Target;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::GameObject> Weaponshoot;  // its parent is the holder shown while firing
    bool dead = false;
    float max_followdistance = 25.f;
    float firerate = 2.f;
    float stopdistance = 2.f;
    engine::Ref<engine::NavMeshAgent> navAgent;
    bool canPunch = false;
    float distance = 0.f;
    float m_Yaw = 0.f;
    float YPrevAngle = 0.f;
    float rate = 0.f;

    static constexpr float kAimRange = 20.f;

    void Awake() override;
    void Start() override;
    void Update() override;
    void LaunchWeapon();
    void Die();
    void onHit();
    void offthis_obj();

  private:
    void ShowHolder(bool shown);
};

class ShooterHealth : public engine::Behaviour {
  public:
    engine::Ref<engine::Image> HealthBar;  // optional; its parent is the bar's frame
    engine::Ref<engine::GameObject> Target;
    std::vector<engine::AudioClipRef> clips;

    static constexpr float kReach = 15.f;
    static constexpr float kPerHit = 0.2f;

    void Start() override;
    // One hit: 0.2 of the bar, all of it from an officer while the hero is transformed.
    void EnemyHealth();
    void offhealth();
    void OnTriggerEnter(engine::Collider* other) override;
    void OnCollisionEnter(const engine::Collision& c) override;

    // The fill, kept here too so a shooter without a bar still counts its hits.
    float fill() const { return fill_; }

  private:
    float fill_ = 1.f;
    bool gone_ = false;  // the component is being removed: later hits do nothing
};

}  // namespace game
