#pragma once
// Small behaviours that connect the gameplay scene to the mission flow: the level intro,
// checkpoints, the tutorial demonstration, the facing checker, the gameplay-scene marker and the
// intro's timed activation.

#include "platform/core/game_object.h"
#include "platform/core/hooks.h"

namespace game {

// Every time its object is enabled: starts the objectives and holds the game behind the play
// button.
class LevelIntro : public engine::Behaviour {
  public:
    float delay = 0.f;  // kept for the scene; the intro does not wait

    void OnEnable() override;
    void EndIt();
};

// Completes the current objective when the hero reaches it, then deactivates itself, so it
// counts once. Contacts come in through Reach(); PlayerReached() is the same for scene wiring
// and the scripted driver.
class CheckPoint : public engine::Behaviour {
  public:
    // Counts only for an object tagged "Player" while the checkpoint is active.
    void Reach(const engine::GameObject* other);
    void PlayerReached();
    void OnTriggerEnter(engine::Collider* other) override;
    void OnCollisionEnter(const engine::Collision& c) override;

    // Each checkpoint that counts, as it counts (the hero's safe point follows them).
    static engine::HookList<const engine::GameObject&> reached;
};

// A pick-up demonstration: `player1` plays "playanim" after 4 s and is attached to `player`
// 2.6 s later.
class Playtutorial : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> player;
    engine::Ref<engine::GameObject> player1;

    void Start() override;
    void readytopick();
    void makechild();
};

// A scene-building aid: logs every frame whether its object and `target` face each other.
class PositionChecker : public engine::Behaviour {
  public:
    engine::Ref<engine::Transform> target;

    void Update() override;
    // Positive when obj2 is in front of obj1.
    static float getfacing(const engine::Transform* obj1, const engine::Transform* obj2);
};

// Marks the gameplay scene: normal time when it starts.
class GamePlayScene : public engine::Behaviour {
  public:
    void Start() override;
};

// The stand-in for an intro animation: activates `target` once `delay` seconds of game time
// have passed since the first frame.
class ActivateAfter : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> target;
    float delay = 0.f;

    void Start() override;
    void Activate();
};

}  // namespace game
