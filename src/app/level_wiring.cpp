#include "app/level_wiring.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/combat/health.h"
#include "game/combat/hero_controller.h"
#include "game/enemies/fighting_ped.h"
#include "game/enemies/shooters.h"
#include "game/mission/level_flow.h"
#include "game/mission/objective_handler.h"
#include "platform/core/reflect.h"
#include "props/motion.h"

namespace app {

REFLECT(ObjectivePointer, fields(hero, offset, ahead, tilt))
REFLECT(TargetsHero)
REFLECT(SizeWithin, fields(minScale, maxScale))

namespace {

// Down, or on its way out: nothing left to go to.
bool Felled(const engine::GameObject* g) {
    if (auto* h = g->GetComponent<game::HealthManager>(); h && h->deathReported()) return true;
    if (auto* f = g->GetComponent<game::FightingPed>(); f && f->dead) return true;
    if (auto* s = g->GetComponent<game::EnemyShoot>(); s && s->dead) return true;
    if (auto* s = g->GetComponent<game::ShooterControler>(); s && s->dead) return true;
    return false;
}

engine::GameObject* RunningTarget() {
    const game::ObjectiveHandler_LS3* tracker = game::ObjectiveHandler_LS3::instance.get();
    if (!tracker || !tracker->Started || tracker->currentLevel < 0 ||
        tracker->currentLevel >= static_cast<int>(tracker->AllObjectives.size()))
        return nullptr;
    const auto& all = tracker->AllObjectives[tracker->currentLevel].All;
    if (tracker->Progress < 0 || tracker->Progress >= static_cast<int>(all.size())) return nullptr;
    const game::Objective& o = all[tracker->Progress];
    const bool kill = o.type == game::ObjectiveTypes::Kill;
    for (const game::AssociatedObject& a : o.AsociatedObjects) {
        engine::GameObject* g = a.AObject.get();
        if (!g || !g->activeInHierarchy()) continue;
        // The place to reach, not the door it opens; the enemies, not the spawner.
        if (kill ? !a.DisableOnNext && !Felled(g) : g->GetComponent<game::CheckPoint>() != nullptr)
            return g;
    }
    return nullptr;
}

}  // namespace

void ObjectivePointer::Start() {
    if (!hero)
        if (engine::GameObject* g = engine::GameObject::FindWithTag("Player"))
            hero = g->transform();
}

void ObjectivePointer::LateUpdate() {
    engine::GameObject* target = RunningTarget();
    if (hero) {
        const float size = game::DrawnSize(*hero->gameObject());
        glm::vec3 at = hero->position() + offset * size;
        if (target) {
            glm::vec3 way = target->transform()->position() - hero->position();
            way.y = 0.f;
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
            const float yaw = glm::degrees(std::atan2(f.x, f.z));
            transform()->SetRotation(engine::QuatFromEuler({tilt, yaw, 0.f}));
        }
    }
    Show(target != nullptr);
}

void ObjectivePointer::Show(bool shown) {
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
    const float kept = std::clamp(size, minScale, maxScale);
    transform()->SetLocalScale(transform()->localScale() * (kept / size));
}

}  // namespace app
