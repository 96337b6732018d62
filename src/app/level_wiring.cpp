/*
 * Behaviours that tie a level's objects to the hero and the running mission. ObjectivePointer asks
 * RunningTarget for a target at each LateUpdate and hands it to the TargetPod on its own object.
 * The rescue behaviours compare their mission with GlobalScripts::CurrLevelIndex as they wake or
 * start, so that index has to be set before the scene loads. Hold and Arm are invoked by name
 * after a delay and are listed by the same names in the reflection entries.
 */
#include "app/level_wiring.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "frontend/global_scripts.h"
#include "game/combat/health.h"
#include "game/combat/hero_controller.h"
#include "game/enemies/fighting_ped.h"
#include "game/enemies/shooters.h"
#include "game/mission/game_manager.h"
#include "game/mission/level_flow.h"
#include "game/mission/objective_handler.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/physics/physics.h"
#include "props/motion.h"

namespace app {

REFLECT(ObjectivePointer, fields(hero, offset, ahead, tilt))
REFLECT(TargetsHero)
REFLECT(SizeWithin, fields(minScale, maxScale))
REFLECT(HoldBehindPlay, fields(delay), methods(Hold))
REFLECT(RescueStartPoint, fields(mission, hero))
REFLECT(RescueGoal, fields(mission, after, pointer, onReached), methods(Arm))

namespace {

// Down, or on its way out: nothing left to go to.
bool Felled(const engine::GameObject* g) {
    // Each kind of fighter keeps its own sign of death, so every component the object may carry is
    // asked, and one sign is enough.
    if (auto* h = g->GetComponent<game::HealthManager>(); h && h->deathReported()) return true;
    if (auto* f = g->GetComponent<game::FightingPed>(); f && f->dead) return true;
    if (auto* s = g->GetComponent<game::EnemyShoot>(); s && s->dead) return true;
    if (auto* s = g->GetComponent<game::ShooterControler>(); s && s->dead) return true;
    return false;
}

// The running objective's place to reach, or its standing enemy nearest `from` (the first
// in the list when there is no hero): the first in the list may be across the compound while
// another stands by, out of view.
engine::GameObject* RunningTarget(const engine::Transform* from) {
    const game::ObjectiveHandler_LS3* tracker = game::ObjectiveHandler_LS3::instance.get();
    if (!tracker || !tracker->Started || tracker->currentLevel < 0 ||
        tracker->currentLevel >= static_cast<int>(tracker->AllObjectives.size()))
        return nullptr;
    const auto& all = tracker->AllObjectives[tracker->currentLevel].All;
    // Progress may stand one past the end: with three objectives, Progress 3 gives no target and
    // the arrow hides.
    if (tracker->Progress < 0 || tracker->Progress >= static_cast<int>(all.size())) return nullptr;
    const game::Objective& o = all[tracker->Progress];
    const bool kill = o.type == game::ObjectiveTypes::Kill;
    engine::GameObject* best = nullptr;
    float bestDistance = 0.f;
    for (const game::AssociatedObject& a : o.AsociatedObjects) {
        engine::GameObject* g = a.AObject.get();
        if (!g || !g->activeInHierarchy()) continue;
        // The place to reach, not the door it opens; the enemies, not the spawner.
        if (!kill) {
            if (g->GetComponent<game::CheckPoint>()) return g;
            continue;
        }
        if (a.DisableOnNext || Felled(g)) continue;
        if (!from) return g;
        const float d = glm::distance(g->transform()->position(), from->position());
        // The first candidate is taken whatever its distance; on a tie the earlier one in the list
        // stays.
        if (!best || d < bestDistance) {
            best = g;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

void ObjectivePointer::Start() {
    if (!hero)
        if (engine::GameObject* g = engine::GameObject::FindWithTag("Player"))
            hero = g->transform();
}

void ObjectivePointer::LateUpdate() {
    engine::GameObject* target = RunningTarget(hero.get());
    if (hero) {
        const float size = game::DrawnSize(*hero->gameObject());
        glm::vec3 at = hero->position() + offset * size;
        if (target) {
            glm::vec3 way = target->transform()->position() - hero->position();
            way.y = 0.f;
            // The height difference is dropped first, so the arrow moves out level. The length
            // test keeps normalize from dividing by zero when the hero stands on the target. At
            // size 2 the defaults put the arrow 4.6 up and 1.2 out.
            if (glm::length(way) > 1e-3f) at += glm::normalize(way) * (ahead * size);
        }
        transform()->SetPosition(at);
    }
    if (auto* pod = GetComponent<props::TargetPod>()) {
        pod->setarowtarget(target);
        // Turned now, not next frame: the hero moved it after the pod's own turn.
        if (target) {
            pod->Update();
            const glm::vec3 f = transform()->forward();
            // Only the heading of the pod's aim is kept, its pitch and roll give way to `tilt`. A
            // forward of (1, 0, 0) gives a yaw of 90 degrees.
            const float yaw = glm::degrees(std::atan2(f.x, f.z));
            transform()->SetRotation(engine::QuatFromEuler({tilt, yaw, 0.f}));
        }
    }
    Show(target != nullptr);
}

void ObjectivePointer::Show(bool shown) {
    // `shown_` starts true, so the children are expected to be active in the scene; after that
    // they are touched only when the state changes.
    if (shown == shown_) return;
    shown_ = shown;
    for (engine::Transform* child : transform()->children()) child->gameObject()->SetActive(shown);
}

void TargetsHero::Awake() {
    engine::GameObject* hero = engine::GameObject::FindWithTag("Player");
    if (!hero) return;
    const auto aim = [&](auto* b) {
        if (b && !b->Target) b->Target = hero;
    };
    if (auto* f = GetComponent<game::FightingPed>(); f && !f->Target) f->Target = hero->transform();
    aim(GetComponent<game::EnemyShoot>());
    aim(GetComponent<game::ShooterControler>());
    aim(GetComponent<game::ShooterHealth>());
}

void SizeWithin::Start() {
    const float size = transform()->lossyScale().x;
    if (size <= 0.f) return;
    // The factor comes from the world scale on x but multiplies the local scale on all axes, so
    // parents count and proportions stay. A copy at 19 gets 1.3 / 19 and ends at 1.3; one already
    // in range gets a factor of 1.
    const float kept = std::clamp(size, minScale, maxScale);
    transform()->SetLocalScale(transform()->localScale() * (kept / size));
}

void HoldBehindPlay::Start() {
    Invoke("Hold", delay);
}

void HoldBehindPlay::Hold() {
    if (game::GameManager_LS3* gm = game::GameManager_LS3::instance.get())
        gm->Startfunc();
    else
        engine::Debug::LogError("HoldBehindPlay: the scene has no GameManager_LS3");
}

void RescueStartPoint::Awake() {
    engine::Transform* h = hero.get();
    if (!h || frontend::GlobalScripts::CurrLevelIndex != mission) return;
    h->SetPosition(transform()->position());
    h->SetRotation(transform()->rotation());
}

void RescueGoal::Start() {
    if (frontend::GlobalScripts::CurrLevelIndex != mission) {
        gameObject()->SetActive(false);
        return;
    }
    // The looks stay hidden until Arm, which also lets the trigger count. With no wait Arm runs at
    // once, within Start.
    ShowLooks(false);
    if (after <= 0.f)
        Arm();
    else
        Invoke("Arm", after);
}

void RescueGoal::Arm() {
    armed_ = true;
    ShowLooks(true);
    if (auto* pod = pointer ? pointer->GetComponent<props::TargetPod>() : nullptr)
        pod->setarowtarget(gameObject());
}

void RescueGoal::OnTriggerStay(engine::Collider* other) {
    // Stay rather than enter is used, so a hero already in the zone when it arms still sets it
    // off.
    if (!armed_ || !other || !other->CompareTag("Player")) return;
    // Disarmed before the event runs, so a further trigger call during the handlers cannot run
    // them twice.
    armed_ = false;
    onReached.Invoke();
    gameObject()->SetActive(false);
}

void RescueGoal::ShowLooks(bool shown) {
    for (engine::Transform* child : transform()->children()) child->gameObject()->SetActive(shown);
}

}  // namespace app
