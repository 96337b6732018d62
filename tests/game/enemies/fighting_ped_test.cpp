// The street enemy on the real navigation, physics and animator: the chase and the patrol
// switch at the follow distance, facing the hero, the punch timer gated by "Firststate", and a
// fallen enemy standing still.

#include "game/enemies/fighting_ped.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "game/combat/combat_links.h"
#include "game/enemies/shooters.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "support/world_fixture.h"

namespace enemies_test {
namespace {

using engine::GameObject;
using game::FightingPed;

// Ground, the hero at the origin, and a policeman at (0, 0, 10) with two fists and a patrol.
constexpr const char* kStreet = R"({"name": "Street", "objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [
    {"type": "BoxCollider", "size": [100, 1, 100]},
    {"type": "NavMeshSurface", "size": [100, 1, 100]}]},
  {"name": "Hero", "tag": "Player", "components": [
    {"type": "Rigidbody", "isKinematic": true},
    {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}]},
  {"name": "Points", "children": [{"name": "P0", "position": [30, 0, 30]},
                                  {"name": "P1", "position": [40, 0, 30]}]},
  {"name": "Police", "tag": "Enemy", "position": [0, 0, 10], "components": [
    {"type": "NavMeshAgent", "speed": 4, "acceleration": 20},
    {"type": "Animator", "controller": "FightingPed"},
    {"type": "NavMeshMovementPoints", "MovingPoints": "/Points", "anim": "/Police"},
    {"type": "FightingPed", "Target": "/Hero", "navAgent": "/Police", "punchRate": 1,
     "enemycol": ["/Police/FistL", "/Police/FistR"]}],
   "children": [
    {"name": "FistL", "tag": "Hit", "position": [-0.3, 1.3, 0.5], "components": [
      {"type": "SphereCollider", "radius": 0.15, "isTrigger": true, "enabled": false}]},
    {"name": "FistR", "tag": "Hit", "position": [0.3, 1.3, 0.5], "components": [
      {"type": "SphereCollider", "radius": 0.15, "isTrigger": true, "enabled": false}]}]}]})";

class Street : public testing_support::WorldTest {
  protected:
    // Runs before each test, so every case starts from a fresh street whose components have run
    // for one frame.
    void SetUp() override {
        LoadSceneJson("Street", kStreet);
        Frames(1);
    }
    FightingPed* Ped() { return Obj("/Police")->GetComponent<FightingPed>(); }
    engine::Animator* Anim() { return Obj("/Police")->GetComponent<engine::Animator>(); }
    engine::NavMeshAgent* Agent() { return Obj("/Police")->GetComponent<engine::NavMeshAgent>(); }
    game::NavMeshMovementPoints* Patrol() {
        return Obj("/Police")->GetComponent<game::NavMeshMovementPoints>();
    }
    bool FistsOn() {
        return Obj("/Police/FistL")->GetComponent<engine::SphereCollider>()->enabled() &&
               Obj("/Police/FistR")->GetComponent<engine::SphereCollider>()->enabled();
    }
    glm::vec3 Pos() { return Obj("/Police")->transform()->position(); }
    // Frames of `seconds`; the times (since the call) at which a punch started (its number
    // set; windows of 1.5 s overlap at a rate of 1, so the fists alone do not tell).
    std::vector<float> PunchStarts(float seconds) {
        std::vector<float> starts;
        // Seeded from the current state, so a punch already under way at the call is not counted
        // as a start.
        bool was = Anim()->GetInteger("hitnumber") != 0;
        for (float t = 0; t < seconds; t += delta) {
            Frames(1);
            const bool now = Anim()->GetInteger("hitnumber") != 0;
            // Counts only the step from zero to a number. t is the time before the frame just run,
            // so a start in the first frame is recorded as 0.
            if (now && !was) {
                starts.push_back(t);
                EXPECT_TRUE(FistsOn());
            }
            was = now;
        }
        return starts;
    }
};

TEST_F(Street, ChasesTheHeroToTwoUnitsAndStopsPatrolling) {
    // Set on first, so that finding it off later proves the enemy switched it off: at 10 units it
    // is well inside the follow distance of 25.
    Patrol()->canMove = true;
    Seconds(0.5f);
    EXPECT_FALSE(Patrol()->canMove);
    EXPECT_TRUE(Agent()->enabled());
    EXPECT_FLOAT_EQ(Agent()->stoppingDistance, 2.f);
    EXPECT_GT(Anim()->GetFloat("speed"), 0.3f) << "walking, by the agent's velocity";
    EXPECT_FALSE(Ped()->canPunch);
    // From 10 units to the stopping distance of 2 is 8 units, about 2 s at speed 4, so 4.5 s in
    // all is ample.
    Seconds(4.f);
    const float d = glm::length(Pos());
    EXPECT_LE(d, 2.3f);
    EXPECT_GT(d, 1.f);
    EXPECT_TRUE(Ped()->canPunch);
    EXPECT_TRUE(Anim()->GetBool("canPunch"));
}

// Both comparisons are strict: under 25 the patrol goes off and the agent is steered, over 25 the
// patrol goes on. At exactly 25 the flag keeps its value, which takes two rows, one starting on
// and one off, to show.
TEST_F(Street, AtTheFollowDistanceNeitherSwitchFiresNorIsTheAgentSteered) {
    struct Case {
        float at;
        bool before, after, steered;
    } cases[] = {
        {24.9f, true, false, true},
        {25.f, true, true, false},
        {25.f, false, false, false},
        {25.1f, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // With the clock stopped the frame still runs the components, but the agent does not walk
        // away from the distance under test.
        world.SetTimeScale(0.f);
        Obj("/Police")->transform()->SetPosition({0, 0, c.at});
        Patrol()->canMove = c.before;
        (void)Agent()->SetDestination({0, 0, 45});
        Frames(1);
        EXPECT_EQ(Patrol()->canMove, c.after);
        // The destination was preset to z = 45, so one within 0.5 of the origin can only have been
        // set by this frame's chase.
        EXPECT_EQ(glm::length(Agent()->destination()) < 0.5f, c.steered);
    }
}

TEST_F(Street, TurnsToFaceTheHeroAtPunchingRange) {
    world.SetTimeScale(0.f);
    GameObject* police = Obj("/Police");
    police->transform()->SetPosition({1.5f, 0, 0});   // the hero lies to its -x: yaw -90
    police->transform()->SetEulerAngles({0, 90, 0});  // facing away
    world.SetTimeScale(1.f);
    Agent()->SetEnabled(false);  // only the facing turns it
    Seconds(2.f);
    // The difference is taken around the circle, so a yaw read as 270 matches -90.
    EXPECT_NEAR(game::DeltaAngle(police->transform()->eulerAngles().y, -90.f), 0.f, 2.f);
}

TEST_F(Street, PunchesAboutEverySecondOnlyFromFirststate) {
    Obj("/Police")->transform()->SetPosition({0, 0, 1.5f});
    std::vector<float> starts = PunchStarts(4.5f);
    ASSERT_GE(starts.size(), 3u);
    EXPECT_NEAR(starts[0], 1.f, 0.1f) << "the first once rate has passed 1";
    // The timer must pass 1, not just reach it, so a period is a second plus about one frame.
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], 1.02f, 0.05f);
    EXPECT_GE(Ped()->temphitnumber, 1);
    EXPECT_LE(Ped()->temphitnumber, 3);

    // Hold the animator out of "Firststate" while a punch falls due: it waits, pending.
    Seconds(1.6f);  // the last window closed (1.5 s), "hitnumber" back to 0
    EXPECT_FALSE(FistsOn());
    EXPECT_EQ(Anim()->GetInteger("hitnumber"), 0);
    Ped()->rate = 0.f;
    for (float t = 0; t < 1.3f; t += delta) {
        // Restarting the clip every frame keeps it from ending, so the animator cannot get back to
        // Firststate while the timer passes 1.
        Anim()->Play("Bodyhit", 0, 0.f);
        Frames(1);
    }
    EXPECT_TRUE(Ped()->punch);
    EXPECT_FALSE(FistsOn());
    std::vector<float> late = PunchStarts(1.f);  // Bodyhit runs out, back through Locomotion
    ASSERT_FALSE(late.empty());
    // A timer begun afresh would need over 1 s, so a start under 0.9 s shows that the pending
    // punch was kept.
    EXPECT_LT(late[0], 0.9f) << "fires on reaching Firststate, not a whole period later";
}

TEST_F(Street, APendingPunchIsDroppedWhenTheHeroLeavesRange) {
    Obj("/Police")->transform()->SetPosition({0, 0, 1.5f});
    Ped()->rate = 0.f;
    for (float t = 0; t < 1.2f; t += delta) {
        Anim()->Play("Bodyhit", 0, 0.f);
        Frames(1);
    }
    ASSERT_TRUE(Ped()->punch);
    // The gap becomes about 18.5 units: out of punching range but still inside the follow
    // distance, so the drop does not hang on the patrol switch.
    Obj("/Hero")->transform()->SetPosition({0, 0, 20});
    Frames(1);
    EXPECT_FALSE(Ped()->punch);
}

TEST_F(Street, AFallenEnemyStopsAndItsOpenWindowStillCloses) {
    Obj("/Police")->transform()->SetPosition({0, 0, 1.5f});
    // Long enough for the punch at about 1 s and too short for the one at about 2 s. Its window of
    // 1.5 s is still open when the enemy falls.
    std::vector<float> starts = PunchStarts(1.2f);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_TRUE(FistsOn());
    ASSERT_NE(game::CombatLinks::enemyDown, nullptr);
    game::CombatLinks::enemyDown(*Obj("/Police"));  // what the health component does on death
    EXPECT_TRUE(Ped()->dead);
    Frames(1);
    EXPECT_FALSE(Agent()->enabled());
    EXPECT_TRUE(Agent()->isStopped());
    // Also moves time on by 3 s, past the end of the open window, which the next check relies on.
    EXPECT_TRUE(PunchStarts(3.f).empty());
    EXPECT_FALSE(FistsOn()) << "closed by the pending re_offcollider";
}

TEST_F(Street, MissingReferencesAreLoggedOnceAndNothingBreaks) {
    LoadSceneJson("Bare", R"({"name": "Bare", "objects": [
      {"name": "Lone", "components": [{"type": "FightingPed", "enemycol": [null]}]}]})");
    // Ten frames give a message repeated per frame the chance to show up more than once.
    Frames(10);
    Obj("/Lone")->GetComponent<FightingPed>()->UpdateRotation();
    for (const char* line :
         {"'/Lone': FightingPed has no Target", "'/Lone': FightingPed has no navAgent",
          "'/Lone': FightingPed has no Animator"}) {
        int n = 0;
        for (const auto& t : LogTexts()) n += t.find(line) != std::string::npos;
        EXPECT_EQ(n, 1) << line;
    }
}

}  // namespace
}  // namespace enemies_test
