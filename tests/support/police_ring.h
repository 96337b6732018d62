#pragma once
// The fight the benches and the allocation test run: the hero in the yard of mission 1 (already
// playing), unbeatable, with `enemies` policemen in two rings round him (5 and 9 m) chasing him.
// Header-only: benches use it too.

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "game/combat/health.h"
#include "game/enemies/fighting_ped.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace testing_support {

inline engine::GameObject* RingHeroWithPolice(engine::World& w, int enemies) {
    engine::GameObject* hero = engine::GameObject::Find("/Level/Hero");
    hero->GetComponent<game::HealthManager>()->hp = 1 << 30;  // stands the whole run
    engine::GameObject* police = w.Template("Police");
    for (int i = 0; i < enemies; ++i) {
        const float a = 6.2831853f * float(i) / float(enemies);
        const float r = i % 2 ? 9.f : 5.f;
        engine::GameObject* e = engine::Instantiate(
            police, {r * std::cos(a), 0.f, 20.f + r * std::sin(a)}, glm::quat(1, 0, 0, 0));
        e->GetComponent<game::FightingPed>()->Target = hero->transform();
    }
    hero->transform()->SetPosition({0, 0, 20});
    return hero;
}

}  // namespace testing_support
