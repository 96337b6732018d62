#pragma once
// The story hero on a floor, on the real physics and the hero's animator: the controller, both
// movement modes, the two meters, ten limb colliders, the orbit camera, and the meters' widgets
// and forms. Optionally a wall behind the hero.

#include <string>

#include "game/combat/hero_controller.h"
#include "game/combat/power_modes.h"
#include "platform/input/input.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/components.h"
#include "support/world_fixture.h"

namespace combat_test {

class HeroTest : public testing_support::WorldTest {
  protected:
    HeroTest();
    ~HeroTest() override;

    // `heroExtra` is spliced into the hero's component list; `touch` picks the input mode.
    void LoadHero(bool touch = false, bool wall = false, int selectedHorse = 0);

    engine::GameObject* hero() { return Obj("/Hero"); }
    game::BasicBehaviour* Basic() { return hero()->GetComponent<game::BasicBehaviour>(); }
    game::MoveBehaviour* Move() { return hero()->GetComponent<game::MoveBehaviour>(); }
    game::FlyBehaviour* Fly() { return hero()->GetComponent<game::FlyBehaviour>(); }
    game::HulkTransformManager* Power() {
        return hero()->GetComponent<game::HulkTransformManager>();
    }
    game::Stamina_Controls* Stamina() { return hero()->GetComponent<game::Stamina_Controls>(); }
    engine::Animator* Anim() { return hero()->GetComponent<engine::Animator>(); }
    engine::Rigidbody* Body() { return hero()->GetComponent<engine::Rigidbody>(); }
    game::ThirdPersonOrbitCam* Cam() {
        return Obj("/Main Camera")->GetComponent<game::ThirdPersonOrbitCam>();
    }
    engine::Image* Bar(const std::string& name) {
        return Obj("/Canvas/" + name)->GetComponent<engine::Image>();
    }
    bool LimbOn(int i);
    std::string State() { return Anim()->GetCurrentAnimatorStateInfo(0).name(); }

    engine::PrefStore prefs = engine::PrefStore::InMemory();
};

}  // namespace combat_test
