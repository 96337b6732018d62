#pragma once
// The gameplay scene's hero (its components and limbs as the scene file has them) on a floor
// with the camera looking along +z, and street enemies from the real templates, on the real
// physics, navigation and animators. What the fights are tuned with is read from the files the
// game loads, so the tests hold the tuning, not a copy of it.

#include <string>
#include <vector>

#include "game/combat/health.h"
#include "game/combat/hero_controller.h"
#include "platform/core/settings.h"
#include "support/world_fixture.h"

namespace combat_test {

struct EnemyAt {
    std::string name;
    glm::vec3 position;
    float yaw = 180.f;   // facing the hero at the origin from +z
    bool moves = false;  // its street movement runs (chases and punches)
    std::string kind = "Police";
};

class BrawlTest : public testing_support::WorldTest {
  protected:
    BrawlTest();
    ~BrawlTest() override;

    // The hero at the origin facing +z, and the enemies; `canvas` adds the hero's health bar
    // and warning as the scene has them.
    void Load(const std::vector<EnemyAt>& enemies, bool canvas = false);

    engine::GameObject* hero() { return Obj("/Hero"); }
    game::BasicBehaviour* Basic() { return hero()->GetComponent<game::BasicBehaviour>(); }
    game::HealthManager* Health(const std::string& path) {
        return Obj(path)->GetComponent<game::HealthManager>();
    }
    // The furthest a strike of the object's limbs (sphere colliders tagged "Hit" among its
    // children, or those of `limbs`) reaches forward from its position.
    float LimbReach(const std::string& path, const std::vector<std::string>& limbs = {});
    // Half the depth of the object's hit box (its child "HitBox").
    float HitBoxHalfDepth(const std::string& path);
    // A hero punch: the button, then the strike window.
    void Punch();

    // The scene file's hero object, its paths made root paths.
    static std::string HeroJson();
};

}  // namespace combat_test
