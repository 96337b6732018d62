// The shooters on the real physics, navigation and animator: the distance edges of the
// stationary shooter, the officer and the hits, the sixth hit killing in single precision, the
// patrol loop, and the launcher's bullets.

#include "game/enemies/shooters.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "game/enemies/hero_form.h"
#include "game/mission/mission_fixture.h"
#include "platform/physics/physics.h"
#include "props/weapons.h"

namespace enemies_test {
namespace {

using engine::GameObject;
using game::EnemyShoot;
using game::NavMeshMovementPoints;
using game::ShooterControler;
using game::ShooterHealth;
using props::WeaponLauncher;

// The answer the fixture gives when the game asks whether the hero is transformed. It outlives a
// single test, so the constructor of Shooters puts it back to false.
bool transformed = false;

// A yard of ground, the hero at the origin, a stationary shooter and an officer far off (tests
// move them), the officer's three patrol points, and a fist of the hero's.
constexpr const char* kYard = R"({"name": "Yard", "objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [
    {"type": "BoxCollider", "size": [120, 1, 120]},
    {"type": "NavMeshSurface", "size": [120, 1, 120]}]},
  {"name": "Hero", "tag": "Player", "components": [
    {"type": "Rigidbody", "isKinematic": true},
    {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}]},
  {"name": "Shooter", "tag": "Enemy", "position": [0, 0, 50], "components": [
    {"type": "Animator", "controller": "Shooter"},
    {"type": "AudioSource"},
    {"type": "EnemyShoot", "Target": "/Hero", "anim": "/Shooter", "shoot": "/Shooter/Gun",
     "WeaponLists": ["/Shooter/Gun"]},
    {"type": "ShooterHealth", "Target": "/Hero", "HealthBar": "/Shooter/Frame/Bar",
     "clips": ["gunhit"]}],
   "children": [
    {"name": "Gun", "position": [0, 1.4, 0.6], "components": [
      {"type": "WeaponLauncher", "projectile": {"template": "bullet_normal"}}]},
    {"name": "Frame", "children": [{"name": "Bar", "components": [{"type": "Image"}]}]}]},
  {"name": "Points", "children": [
    {"name": "P0", "position": [40, 0, 0]}, {"name": "P1", "position": [40, 0, 12]},
    {"name": "P2", "position": [52, 0, 6]}]},
  {"name": "Officer", "tag": "Enemy", "position": [46, 0, 6], "components": [
    {"type": "NavMeshAgent", "speed": 5, "acceleration": 20},
    {"type": "Animator", "controller": "Shooter"},
    {"type": "NavMeshMovementPoints", "canMove": true, "MovingPoints": "/Points",
     "anim": "/Officer"},
    {"type": "ShooterControler", "Target": "/Hero", "Weaponshoot": "/Officer/Holder/Gun",
     "navAgent": "/Officer"},
    {"type": "ShooterHealth", "Target": "/Hero"}],
   "children": [
    {"name": "ReferenceMovingPoint"},
    {"name": "Holder", "active": false, "children": [
      {"name": "Gun", "position": [0, 1.4, 0.6], "components": [
        {"type": "WeaponLauncher", "projectile": {"template": "bullet_normal"}}]}]}]},
  {"name": "Fist", "tag": "Hit", "position": [0, 30, 0], "components": [
    {"type": "Rigidbody", "isKinematic": true},
    {"type": "SphereCollider", "radius": 0.2, "isTrigger": true}]}]})";

// Sets a yard of shooters beside a running mission, so that a death is counted by the real kill
// objective. The helpers look objects up by path on each call, so they also work after a test
// loads the yard again.
class Shooters : public mission_test::MissionTest {
  protected:
    Shooters() {
        transformed = false;
        // Only ever raises the flag, so an answer of true from another listener stands. The
        // returned subscription is kept in a member to last as long as the fixture.
        heroForm_ = game::HeroForm::askTransformed.Add([](bool& t) {
            if (transformed) t = true;
        });
    }

    // The mission is started first and the yard is then loaded additively, which leaves the
    // mission's scene in place. The last frame lets the yard's components run once before a test
    // acts.
    void SetUp() override {
        StartPlaying(mission_test::EveryMission(
            R"({"All": [{"type": "Kill", "AsociatedObjects": [{"AObject": "/Level/E1"},
                {"AObject": "/Level/E2"}, {"AObject": "/Level/E3"}]}]})"));
        AddScene("Yard", kYard);
        ASSERT_NE(world.LoadScene("Yard", engine::LoadSceneMode::Additive), nullptr);
        Frames(1);
    }

    void Place(const std::string& path, glm::vec3 p) { Obj(path)->transform()->SetPosition(p); }
    int Shots(const std::string& gun) {
        return Obj(gun)->GetComponent<WeaponLauncher>()->shotsFired;
    }
    ShooterHealth* Health(const std::string& path) {
        return Obj(path)->GetComponent<ShooterHealth>();
    }
    // The objective lists three enemies and its counter runs down, so after one death Enemies is 2
    // and this gives 1.
    int Kills() { return 3 - Tracker()->Enemies; }
    float Yaw(const std::string& path) { return game::YawOf(Obj(path)->transform()); }

  private:
    engine::Subscription heroForm_;
};

TEST_F(Shooters, StationaryShooterAimsWithinTwentyUnitsAndLaunchesOneSecondLater) {
    struct Case {
        float at;
        bool fires;
    } cases[] = {{20.f, false}, {19.9f, true}};  // out of range first: it leaves nothing pending
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        SetUp();                          // a fresh yard for each distance
        Place("/Shooter", {c.at, 0, 0});  // the hero is at the origin, to its -x
        const int before = Shots("/Shooter/Gun");
        // This wait and the 0.3 s below put the two looks at 0.9 s and 1.2 s, either side of the
        // launch delay of one second.
        Seconds(0.9f);
        EXPECT_EQ(Shots("/Shooter/Gun"), before) << "nothing launched within the first second";
        auto* anim = Obj("/Shooter")->GetComponent<engine::Animator>();
        EXPECT_EQ(anim->GetBool("Shoot"), c.fires);
        if (c.fires) {
            EXPECT_NEAR(Yaw("/Shooter"), -90.f, 1.f) << "faces the hero";
        }
        Seconds(0.3f);
        EXPECT_EQ(Shots("/Shooter/Gun") > before, c.fires);
    }
}

TEST_F(Shooters, LauncherFiresNamedHitBulletsAtItsOwnRate) {
    Place("/Shooter", {0, 0, 10});
    // The first second only aims, which leaves 2 s at 4 launches a second, so 8 shots. The bounds
    // allow one either way for where the frames fall.
    Seconds(3.f);
    // One request a frame after the first second, but the launcher's rate holds them to 4 a second.
    const int shots = Shots("/Shooter/Gun");
    EXPECT_GE(shots, 7);
    EXPECT_LE(shots, 9);
    GameObject* bullet = GameObject::Find("bullet_normal(Clone)");
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->tag, "Hit");
    // Flying from the gun at the hero (to -z), which spends them.
    EXPECT_LT(bullet->GetComponent<engine::Rigidbody>()->velocity().z, -10.f);
}

TEST_F(Shooters, HitsFromFifteenUnitsOrMoreChangeNothing) {
    // The limit is strict: a hit at 15 is ignored and one at 14.9 counts. Of the three hits only
    // the last takes off its 0.2, hence 0.8 at the end.
    for (float at : {15.f, 16.f}) {
        Place("/Shooter", {at, 0, 0});
        Health("/Shooter")->EnemyHealth();
        EXPECT_FLOAT_EQ(Health("/Shooter")->fill(), 1.f) << at;
    }
    Place("/Shooter", {14.9f, 0, 0});
    Health("/Shooter")->EnemyHealth();
    EXPECT_FLOAT_EQ(Health("/Shooter")->fill(), 0.8f);
}

TEST_F(Shooters, TheSixthHitKillsOnceAndLaterHitsFindNoHealth) {
    Place("/Shooter", {0, 0, 30});  // out of shooting range, within reach of nothing yet
    Place("/Shooter", {0, 0, 5});
    GameObject* shooter = Obj("/Shooter");
    auto* bar = Obj("/Shooter/Frame/Bar")->GetComponent<engine::Image>();
    // The hits land through the real trigger: the hero's fist enters the shooter's body.
    shooter->AddComponent<engine::CapsuleCollider>()->SetCenter({0, 1, 0});
    shooter->AddComponent<engine::Rigidbody>()->isKinematic = true;
    // One blow: the fist goes to the centre of the shooter's capsule, then far above it. It has to
    // leave so that the next blow is a new entry into the trigger, and two frames at each place
    // give the physics time to notice.
    auto strike = [&] {
        Place("/Fist", {0, 1, 5});
        Frames(2);
        Place("/Fist", {0, 30, 0});
        Frames(2);
    };
    for (int hit = 1; hit <= 5; ++hit) strike();
    // In single precision, taking 0.2 from 1 five times ends just above zero, so the fifth hit
    // does not kill. The sixth uses up what is left.
    EXPECT_GT(bar->fillAmount(), 0.f) << "0.2 is not exact: five hits leave a sliver";
    EXPECT_LT(bar->fillAmount(), 1e-6f);
    EXPECT_FALSE(shooter->GetComponent<EnemyShoot>()->dead);
    EXPECT_EQ(Kills(), 0);
    strike();
    EXPECT_TRUE(shooter->GetComponent<EnemyShoot>()->dead);
    EXPECT_EQ(Kills(), 1);
    EXPECT_EQ(shooter->GetComponent<ShooterHealth>(), nullptr) << "the health component is gone";
    EXPECT_EQ(GameObject::Find("/Shooter/Gun"), nullptr) << "the gun is removed";
    // A seventh blow lands on a shooter that no longer has a health component, so the kill is not
    // counted twice.
    strike();
    EXPECT_EQ(Kills(), 1);
    // By the end of this wait the object has been switched off, not destroyed, so the pointer
    // taken at the start can still be asked.
    Seconds(5.1f);
    EXPECT_FALSE(shooter->activeSelf());
}

TEST_F(Shooters, AnOfficerDiesAtOneHitWhileTheHeroIsTransformed) {
    Place("/Officer", {0, 0, 8});
    transformed = true;
    // An ordinary hit would leave 0.8 of the health; the flag raised above makes this single one
    // fatal.
    Health("/Officer")->EnemyHealth();
    EXPECT_TRUE(Obj("/Officer")->GetComponent<ShooterControler>()->dead);
    EXPECT_EQ(Kills(), 1);
}

TEST_F(Shooters, OfficerPatrolsBeyondTwentyFiveChasesWithinAndLeavesItAtTheEdge) {
    auto* officer = Obj("/Officer")->GetComponent<ShooterControler>();
    auto* patrol = Obj("/Officer")->GetComponent<NavMeshMovementPoints>();
    auto* agent = Obj("/Officer")->GetComponent<engine::NavMeshAgent>();
    struct Case {
        float at;
        bool patrolBefore, patrolAfter, chases;
    } cases[] = {
        {24.9f, true, false, true},
        {25.f, true, true, false},  // neither switch, no chase
        {25.f, false, false, false},
        {25.1f, false, true, false},
    };
    // Each row presets the patrol flag and a far destination, runs one frame and looks at what
    // changed. The two rows at 25 start from opposite flags, so they show that the frame leaves
    // the flag alone instead of setting it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        world.SetTimeScale(0.f);  // the agent stands still while the frame is looked at
        Place("/Officer", {0, 0, c.at});
        patrol->canMove = c.patrolBefore;
        (void)agent->SetDestination({0, 0, 60});
        Frames(1);
        EXPECT_EQ(patrol->canMove, c.patrolAfter);
        EXPECT_FLOAT_EQ(officer->distance, c.at);
        const bool chasing = glm::distance(agent->destination(), glm::vec3(0.f)) < 0.5f;
        EXPECT_EQ(chasing, c.chases);
    }
}

TEST_F(Shooters, OfficerAtCloseRangeShowsItsGunFiresAndLaunches) {
    Place("/Officer", {0, 0, 6});
    Seconds(4.f);
    auto* officer = Obj("/Officer")->GetComponent<ShooterControler>();
    EXPECT_TRUE(officer->canPunch);
    EXPECT_TRUE(Obj("/Officer/Holder")->activeSelf());
    // Facing -z is a yaw of 180 or -180, the same direction. The expected value takes the sign of
    // the reading, so -179 is compared with -180 and not with 180.
    EXPECT_NEAR(Yaw("/Officer"), 180.f * (Yaw("/Officer") > 0 ? 1.f : -1.f), 5.f)
        << "faces the hero";
    EXPECT_GT(Shots("/Officer/Holder/Gun"), 0) << "launched in \"OfficerGun\" past 0.6";
}

TEST_F(Shooters, PatrolVisitsItsPointsInALoop) {
    Place("/Officer", {40, 0, 0});  // the hero is over 25 away: the officer patrols
    auto* patrol = Obj("/Officer")->GetComponent<NavMeshMovementPoints>();
    ASSERT_EQ(patrol->targertArray.size(), 3u);
    std::vector<int> visited{patrol->pointCount};
    // At most 1800 frames, or 30 s at 60 a second. The legs are 12, 13.4 and 13.4 units, so the
    // five needed for six entries come to about 64 units, some 13 s at speed 5.
    for (int i = 0; i < 60 * 30 && visited.size() < 6; ++i) {
        Frames(1);
        if (patrol->pointCount != visited.back()) visited.push_back(patrol->pointCount);
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 0, 1, 2}));
}

TEST_F(Shooters, MissingReferencesAreLoggedOnceAndTheShooterStands) {
    AddScene("Bare", R"({"name": "Bare", "objects": [
      {"name": "Lone", "components": [{"type": "EnemyShoot"}, {"type": "ShooterControler"},
        {"type": "NavMeshMovementPoints", "canMove": true}, {"type": "ShooterHealth"}]}]})");
    ASSERT_NE(world.LoadScene("Bare", engine::LoadSceneMode::Additive), nullptr);
    // Thirty frames with the patrol switched on give the warning about missing waypoints many
    // chances to repeat.
    Frames(30);
    Obj("/Lone")->GetComponent<ShooterHealth>()->EnemyHealth();
    Obj("/Lone")->GetComponent<EnemyShoot>()->LaunchWeapon();
    for (const char* line :
         {"'/Lone': EnemyShoot has no Target", "'/Lone': ShooterControler has no navAgent",
          "'/Lone': NavMeshMovementPoints has no MovingPoints",
          "'/Lone': ShooterHealth has no Target"})
        EXPECT_TRUE(LogHas(line)) << line;
    int waypoints = 0;
    for (const auto& t : LogTexts()) waypoints += t.find("has no waypoints") != std::string::npos;
    // LogHas above only proves presence; this count proves that the message came once.
    EXPECT_EQ(waypoints, 1);
}

}  // namespace
}  // namespace enemies_test
