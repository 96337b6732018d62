#pragma once
// What brings things into a level and walks them: the periodic enemy spawner (`Spawner`), the
// agent that follows a moving target one step behind (`NavMeshMovement`) and the environment
// spawner (`start`).

#include "platform/anim/animator.h"
#include "platform/core/game_object.h"
#include "platform/nav/nav_mesh.h"

namespace props {

class Spawner : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> ObjectSpawn;  // template
    float TimeSpawn = 20.f;
    float ObjectCount = 0.f;  // most enemies ("Enemy"-tagged objects) at a time
    int Radiun = 0;           // scatter, in whole units either way
    float timeSpawnTemp = 0.f;

    static constexpr float kHeight = 20.f;  // copies drop in from above
    static constexpr int kMinScale = 5;
    static constexpr int kMaxScale = 20;  // exclusive

    void Awake() override;
    void Update() override;
};

class NavMeshMovement : public engine::Behaviour {
  public:
    engine::Ref<engine::NavMeshAgent> agent;
    engine::Ref<engine::Transform> MovingPoints;      // the target
    engine::Ref<engine::Transform> agentDestination;  // child "ReferenceMovingPoint"
    float stopDistanceCode = 2.f;
    float distance = 0.f;
    // Whether walkers walk: one flag for all of them, also set by the fights.
    static bool canMove;

    void Awake() override;
    void FixedUpdate() override;

    void gettarget(engine::GameObject* target);
    void PauseMovement();
    void ResumeMovement();

  private:
    engine::Ref<engine::Animator> anim_;
};

class start : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> Env;  // template
    void Awake() override;
};

}  // namespace props
