// The hero's car kick, the demonstration driver and the struck props, on the real physics.

#include <gtest/gtest.h>

#include "game/combat/combat_links.h"
#include "game/combat/fighter.h"
#include "game/combat/fighter_enemy.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "support/world_fixture.h"

namespace combat_test {
namespace {

using engine::GameObject;
using game::CombatLinks;

// Kept at namespace scope so that the hook lambdas can reach it without a capture.
bool kicking = false;
std::vector<std::pair<std::string, std::string>> explosions;  // kicker, car

// KickCollider is parked 30 up, out of reach of everything else. Panel sits exactly three parents
// below Car, which carries the TrafficCar tag, while Lamp is a root object with no parent at all.
constexpr const char* kPropsStreet = R"({"name": "Street", "objects": [
  {"name": "KickCollider", "tag": "Hit", "position": [0, 30, 0], "components": [
    {"type": "Rigidbody", "isKinematic": true},
    {"type": "SphereCollider", "radius": 0.2, "isTrigger": true},
    {"type": "Kickcollidercontrols"}]},
  {"name": "Car", "tag": "TrafficCar", "children": [{"name": "Body", "children": [
    {"name": "Door", "children": [{"name": "Panel", "components": [
      {"type": "BoxCollider", "size": [1, 1, 1]}]}]}]}]},
  {"name": "Lamp", "position": [5, 0, 0], "components": [{"type": "BoxCollider"}]},
  {"name": "Model", "components": [{"type": "Animator", "controller": "Fighter"},
    {"type": "ActionReactionAnim", "player": "/Model", "enemy": ["/Left", "/Right"]}]},
  {"name": "Left", "position": [-3, 0, 0]},
  {"name": "Right", "position": [3, 0, 0]}]})";

class KickTest : public testing_support::WorldTest {
  protected:
    // Both globals outlive a test, so they are reset here, and the hooks are installed before the
    // scene loads so that its components find them from their first frame.
    KickTest() {
        kicking = false;
        explosions.clear();
        CombatLinks::heroKicking = [] { return kicking; };
        CombatLinks::explodeCar = [](GameObject& kicker, GameObject& car) {
            explosions.emplace_back(kicker.name, car.name);
        };
        LoadSceneJson("Street", kPropsStreet);
        Frames(1);
    }
    ~KickTest() override {
        // The hooks are static members; left set, they would still answer for this fixture in
        // later tests.
        CombatLinks::heroKicking = nullptr;
        CombatLinks::explodeCar = nullptr;
    }
    // Teleports the kick collider onto the target and gives the physics three frames to notice the
    // overlap. It then parks the collider again for three more, so that the next call makes a new
    // contact rather than continuing the old one.
    void KickAt(const std::string& path) {
        Obj("/KickCollider")->transform()->SetPosition(Obj(path)->transform()->position());
        Frames(3);
        Obj("/KickCollider")->transform()->SetPosition({0, 30, 0});
        Frames(3);
    }
};

TEST_F(KickTest, OnlyTheStraightKickBlowsUpATrafficCarAndTheCarGoesTwoSecondsLater) {
    KickAt("/Car/Body/Door/Panel");
    EXPECT_TRUE(LogHas("Panel-TrafficCar"));
    EXPECT_TRUE(explosions.empty());
    // Longer than the two-second delay, so a car wrongly scheduled by the first kick would be gone
    // by now.
    Seconds(2.5f);
    EXPECT_TRUE(Obj("/Car")->activeSelf());

    kicking = true;
    KickAt("/Car/Body/Door/Panel");
    EXPECT_EQ(explosions,
              (std::vector<std::pair<std::string, std::string>>{{"KickCollider", "Car"}}));
    auto* kick = Obj("/KickCollider")->GetComponent<game::Kickcollidercontrols>();
    EXPECT_EQ(kick->tempcar.get(), Obj("/Car"));
    // KickAt has already used up to six frames, about 0.1 s at 60 frames a second, since the
    // contact. That makes about 1.9 s here, just short of the two seconds, and 2.1 s after the
    // next wait.
    Seconds(1.8f);
    EXPECT_TRUE(Obj("/Car")->activeSelf());
    Seconds(0.2f);
    EXPECT_FALSE(Obj("/Car")->activeSelf());
}

TEST_F(KickTest, AColliderWithoutThreeParentsIsLoggedAndLeftAlone) {
    // The hero is kicking, so the missing parents are the only thing that can hold the explosion
    // back.
    kicking = true;
    KickAt("/Lamp");
    EXPECT_TRUE(LogHas("Lamp-"));
    EXPECT_TRUE(explosions.empty());
}

TEST_F(KickTest, TheDemonstrationDriverFacesTheLastEnemyAndResetsTheNumber) {
    auto* driver = Obj("/Model")->GetComponent<game::ActionReactionAnim>();
    auto* anim = Obj("/Model")->GetComponent<engine::Animator>();
    // Right is the last entry of the enemy list and stands at x = 3, so facing it from the origin
    // gives a forward x of 1. HitNumber is 5 at once, the animator needs a frame or two to start
    // the transition, and the number is back at 0 about 0.1 s later.
    driver->KickButton2();
    EXPECT_EQ(anim->GetInteger("HitNumber"), 5);
    EXPECT_NEAR(Obj("/Model")->transform()->forward().x, 1.f, 1e-4f);
    Frames(2);
    EXPECT_EQ(anim->GetNextAnimatorStateInfo(0).name(), "Kick 2");
    Seconds(0.1f);
    EXPECT_EQ(anim->GetInteger("HitNumber"), 0);
}

// ---- struck props ----

class PropTest : public testing_support::WorldTest {};

TEST_F(PropTest, StruckPropsArePushedByWhatStruckThem) {
    const struct {
        const char* propTag;
        const char* striker;
        const char* strikerTag;
        float force;  // 0: not struck
    } kCases[] = {
        {"tree", "RightHand", "Hit", 10.f},
        {"Untagged", "RightFoot", "Hit", 100.f},
        {"tree", "Bat", "Hit", 50.f},
        {"Untagged", "Hammer", "HammerJump", 500.f},
        {"Untagged", "RightHand", "Untagged", 0.f},
    };
    // Loads a fresh scene per row, because a struck prop stays non-kinematic and keeps its changed
    // force. Before contact the force depends on the prop's tag alone, 50 for a tree and 500
    // otherwise; the contact then sets the value for the striker, such as 10 for a hand on a tree.
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.propTag) + " by " + c.striker);
        LoadSceneJson("Props", fmt::format(R"json({{"name": "Props", "objects": [
          {{"name": "Prop", "tag": "{}", "components": [
            {{"type": "Rigidbody", "isKinematic": true, "mass": 2}},
            {{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}},
            {{"type": "AudioSource", "clip": "hit", "playOnAwake": false}},
            {{"type": "ProbAI"}}]}},
          {{"name": "{}", "tag": "{}", "position": [0, 20, 0], "components": [
            {{"type": "Rigidbody", "isKinematic": true}},
            {{"type": "SphereCollider", "radius": 0.1, "isTrigger": true}}]}}]}})json",
                                           c.propTag, c.striker, c.strikerTag));
        Frames(1);
        auto* prop = Obj("/Prop")->GetComponent<game::ProbAI>();
        EXPECT_EQ(prop->force, std::string(c.propTag) == "tree" ? 50.f : 500.f);
        auto* body = Obj("/Prop")->GetComponent<engine::Rigidbody>();
        // The striker faces +z, up +y; it touches the prop's corner for one step.
        GameObject* s = Obj(std::string("/") + c.striker);
        s->transform()->SetPosition({0.2f, 0.2f, -0.2f});
        // Steps the physics directly instead of running frames, so that the contact lasts exactly
        // one step of 0.02 s and the speed below can be worked out.
        world.Step(0.02f);
        s->transform()->SetPosition({0, 20, 0});
        world.Step(0.02f);
        // An untagged striker must leave the prop kinematic, so there is no speed to check.
        if (c.force == 0.f) {
            EXPECT_TRUE(body->isKinematic);
            continue;
        }
        EXPECT_EQ(prop->force, c.force);
        EXPECT_FALSE(body->isKinematic);
        // One step of the forward push on a 2 kg body.
        EXPECT_NEAR(body->velocity().z, c.force / 2.f * 0.02f, c.force * 1e-3f);
        // A push along z has no moment about the z axis, so this spin shows that the blow does
        // more than drive the prop straight ahead.
        EXPECT_GT(body->angularVelocity().z, 0.f);
    }
}

}  // namespace
}  // namespace combat_test
