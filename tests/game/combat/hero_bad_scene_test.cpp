// A hero scene missing what the loader cannot see (the hero's body and animator, a limb's
// collider, a player for the camera, the manager of a movement mode) says so once per fault and
// plays on under the keys and buttons without a crash.

#include <gtest/gtest.h>

#include "game/combat/hero_controller.h"
#include "game/combat/power_modes.h"
#include "platform/input/input.h"
#include "support/world_fixture.h"

namespace combat_test {
namespace {

constexpr const char* kBrokenHero = R"json({"name": "BrokenHero", "objects": [
  {"name": "Cam", "tag": "MainCamera", "components": [
    {"type": "Camera"}, {"type": "ThirdPersonOrbitCam"}]},
  {"name": "Hero", "components": [
    {"type": "CapsuleCollider", "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "BasicBehaviour", "touch": true, "p_hitcol": ["/Hero/Limb", null]},
    {"type": "MoveBehaviour"}, {"type": "FlyBehaviour"}, {"type": "Stamina_Controls"},
    {"type": "HulkTransformManager"}],
   "children": [{"name": "Limb"}]},
  {"name": "Loose", "components": [{"type": "MoveBehaviour"}]}]})json";

class HeroBadSceneTest : public testing_support::WorldTest {};

TEST_F(HeroBadSceneTest, EachFaultIsSaidOnceAndTheHeroPlaysOn) {
    ASSERT_NE(LoadSceneJson("BrokenHero", kBrokenHero), nullptr);
    auto* basic = Obj("/Hero")->GetComponent<game::BasicBehaviour>();
    for (int i = 0; i < 3; ++i) {
        Frames(5);
        basic->onpunchbtn();
        basic->onkickbtn();
        basic->onsprintbtdown();
        Obj("/Hero")->GetComponent<game::FlyBehaviour>()->flybtndown();
        Obj("/Hero")->GetComponent<game::MoveBehaviour>()->onjumpbt();
        Obj("/Loose")->GetComponent<game::MoveBehaviour>()->onjumpbt();
        Obj("/Hero")->GetComponent<game::HulkTransformManager>()->playertransformbighulk();
        Seconds(3.f);
    }
    const char* faults[] = {
        "BasicBehaviour on /Hero: no Rigidbody",
        "BasicBehaviour on /Hero: no Animator",
        "BasicBehaviour on /Hero: p_hitcol[0] (/Hero/Limb) has no collider",
        "BasicBehaviour on /Hero: touch mode without a joystick",
        "ThirdPersonOrbitCam on /Cam: no player to follow",
        "MoveBehaviour on /Loose: no BasicBehaviour on the object",
    };
    for (const char* f : faults) {
        int n = 0;
        for (const std::string& line : LogTexts()) n += line.find(f) != std::string::npos;
        EXPECT_EQ(n, 1) << f;
    }
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace combat_test
