#include "app/level_wiring.h"

#include <gtest/gtest.h>

#include "frontend/global_scripts.h"
#include "platform/anim/animator.h"
#include "props/motion.h"
#include "support/world_fixture.h"

namespace app {
namespace {

class PointerTest : public testing_support::WorldTest {};

// The arrow keeps over the hero (with nothing to point at it hides), higher over the big form,
// without looking the hero up again each frame.
TEST_F(PointerTest, ArrowKeepsOverTheHeroAndHigherOverTheBigForm) {
    LoadSceneJson("Level", R"({"name": "Level", "objects": [
      {"name": "Hero", "tag": "Player", "position": [3, 0, 4],
       "components": [{"type": "Animator", "controller": "Hero"}]},
      {"name": "Pointer", "components": [{"type": "ObjectivePointer"}],
       "children": [{"name": "Arrow"}]}]})");
    Frames(2);
    auto* pointer = Obj("/Pointer")->GetComponent<ObjectivePointer>();
    ASSERT_TRUE(pointer->hero);
    const glm::vec3 over = Obj("/Pointer")->transform()->position();
    EXPECT_NEAR(over.x, 3.f, 1e-4f);
    EXPECT_NEAR(over.y, pointer->offset.y, 1e-4f);
    EXPECT_NEAR(over.z, 4.f, 1e-4f);
    EXPECT_FALSE(Obj("/Pointer/Arrow")->activeSelf()) << "no objective running: the arrow hides";

    Obj("/Hero")->GetComponent<engine::Animator>()->SetBool("Hulk", true);
    Obj("/Hero")->transform()->SetPosition({-1.f, 0.f, 2.f});
    Frames(1);
    const glm::vec3 big = Obj("/Pointer")->transform()->position();
    EXPECT_NEAR(big.x, -1.f, 1e-4f);
    EXPECT_NEAR(big.y, pointer->offset.y * 1.6f, 1e-3f) << "as much higher as he is taller";
}

class RescueGoalTest : public testing_support::WorldTest {
  protected:
    void Load(int index) {
        frontend::GlobalScripts::CurrLevelIndex = index;
        LoadSceneJson("Goal", R"({"name": "Goal", "objects": [
          {"name": "Won", "active": false},
          {"name": "Arrow", "components": [{"type": "TargetPod"}]},
          {"name": "Zone", "components": [
            {"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true},
            {"type": "RescueGoal", "mission": 5, "after": 2, "pointer": "/Arrow",
             "onReached": [{"target": "/Won", "method": "SetActive", "arg": true}]}],
           "children": [{"name": "Marker"}]},
          {"name": "Hero", "tag": "Player", "position": [0, 0, 20], "components": [
            {"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.3}]}]})");
        Frames(1);
    }
    void Visit() {
        Obj("/Hero")->transform()->SetPosition({0, 0, 0});
        Frames(3);
        Obj("/Hero")->transform()->SetPosition({0, 0, 20});
        Frames(3);
    }
};

// Another mission's zone is gone; its own waits out the cut-scene, then marks itself, wins once
// and goes.
TEST_F(RescueGoalTest, OnlyItsMissionAfterTheWaitAndOnce) {
    Load(2);
    EXPECT_FALSE(Obj("/Zone")->activeSelf());
    Load(5);
    EXPECT_FALSE(Obj("/Zone/Marker")->activeSelf());
    Visit();
    EXPECT_FALSE(Obj("/Won")->activeSelf()) << "before its wait is over";
    Seconds(2.f);
    EXPECT_TRUE(Obj("/Zone/Marker")->activeSelf());
    EXPECT_EQ(Obj("/Arrow")->GetComponent<props::TargetPod>()->arrowTarget.get(), Obj("/Zone"));
    Visit();
    EXPECT_TRUE(Obj("/Won")->activeSelf());
    EXPECT_FALSE(Obj("/Zone")->activeSelf());
}

}  // namespace
}  // namespace app
