/*
 * Turns scene events into calls on the mission singletons: an enabled intro starts the objectives
 * and then holds the game, and a checkpoint touched by the player advances the current objective.
 * The other behaviours are independent of that flow and work on their own timers, on the time
 * scale or on each frame.
 */
#include "game/mission/level_flow.h"

#include <glm/geometric.hpp>

#include "game/mission/game_manager.h"
#include "game/mission/objective_handler.h"
#include "game/mission/side_calls.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace game {

void LevelIntro::OnEnable() {
    EndIt();
}

// The objectives are set up before Startfunc stops the time. Each lookup has its own log line, so
// one missing singleton does not keep the other from starting.
void LevelIntro::EndIt() {
    if (ObjectiveHandler_LS3* t = ObjectiveHandler_LS3::instance.get())
        t->InitObjeiveMech();
    else
        engine::Debug::LogError("LevelIntro: the scene has no ObjectiveHandler_LS3");
    if (GameManager_LS3* gm = GameManager_LS3::instance.get())
        gm->Startfunc();
    else
        engine::Debug::LogError("LevelIntro: the scene has no GameManager_LS3");
}

void CheckPoint::Reach(const engine::GameObject* other) {
    if (!other || !other->CompareTag("Player")) return;
    PlayerReached();
}

void CheckPoint::OnTriggerEnter(engine::Collider* other) {
    if (other) Reach(other->gameObject());
}

void CheckPoint::OnCollisionEnter(const engine::Collision& c) {
    Reach(c.gameObject);
}

engine::HookList<const engine::GameObject&> CheckPoint::reached;

void CheckPoint::PlayerReached() {
    // Trigger and collision contacts both lead here; once the object is inactive, a further
    // contact ends at this test and adds no progress.
    if (!isActiveAndEnabled()) return;
    // Listeners run before the progress and the deactivation, so they see the checkpoint still
    // active and in place.
    reached.Run(*gameObject());
    if (ObjectiveHandler_LS3* t = ObjectiveHandler_LS3::instance.get()) t->Progressed();
    gameObject()->SetActive(false);
}

void Playtutorial::Start() {
    Invoke("readytopick", 4.f);
    Invoke("makechild", 6.6f);
}

void Playtutorial::readytopick() {
    AnimatorSetTrigger(player1.get(), "playanim");
}

void Playtutorial::makechild() {
    if (!player || !player1) return;
    engine::Transform* carrier = player->transform();
    engine::Transform* model = player1->transform();
    model->SetParent(carrier);
    model->SetPosition(carrier->localPosition());
    model->SetRotation(carrier->localRotation());
}

// Projects the offset onto obj1's forward axis. With obj1 at the origin facing (0,0,1), an obj2 at
// (3,0,5) gives 5 and one at (3,0,-5) gives -5. The size grows with distance, so the sign is what
// the callers use; exactly sideways gives 0, which counts as not facing.
float PositionChecker::getfacing(const engine::Transform* obj1, const engine::Transform* obj2) {
    return glm::dot(obj2->position() - obj1->position(), obj1->forward());
}

void PositionChecker::Update() {
    if (!target) return;
    if (getfacing(transform(), target.get()) > 0.f) {
        engine::Debug::Log("Player is facing");
        // The same test with the arguments swapped, so it asks whether the target looks back.
        engine::Debug::Log(getfacing(target.get(), transform()) > 0.f ? "enemy is facing"
                                                                      : "enemy is not facing");
    } else {
        engine::Debug::Log("player is not facing");
    }
}

void GamePlayScene::Start() {
    engine::Time::SetTimeScale(1.f);
}

void ActivateAfter::Start() {
    Invoke("Activate", delay);
}

void ActivateAfter::Activate() {
    SetShown(target, true);
}

REFLECT(LevelIntro, fields(delay), methods(EndIt))
REFLECT(CheckPoint, methods(PlayerReached))
REFLECT(Playtutorial, fields(player, player1), methods(readytopick, makechild))
REFLECT(PositionChecker, fields(target))
REFLECT(GamePlayScene)
REFLECT(ActivateAfter, fields(target, delay), methods(Activate))

}  // namespace game
