// The props as the composition root connects them: a kick blows up the level's traffic car, an
// explosion strikes hit boxes and shooters, a text zone sets the objective tracker's hint line,
// and the chase flag is the walkers' flag.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "app/startup.h"
#include "game/combat/combat_links.h"
#include "game/combat/health.h"
#include "game/combat/hero_controller.h"
#include "game/enemies/shooters.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/ui/widgets.h"
#include "props/explosions.h"
#include "props/spawners.h"
#include "support/world_fixture.h"

namespace app_prop_links_test {
namespace {

using engine::GameObject;

// The level's explosion controller with the shipped effects, the camera's audio source, the
// shipped traffic car on a road, and the hero facing +x with its kick collider at its side.
constexpr const char* kStreet = R"({"name": "Street", "objects": [
  {"name": "GameManager", "tag": "GameController", "components": [
    {"type": "Explosion_G_Controllers",
     "explosionparticles": [{"template": "ExplosionGenomeFx"}, {"template": "ExplosionCarFx"}],
     "explosion": "explosion", "explosioncar": "explosion"}]},
  {"name": "Camera", "tag": "MainCamera", "components": [{"type": "AudioSource"}]},
  {"name": "Road", "position": [0, -0.5, 0], "components": [
    {"type": "BoxCollider", "size": [100, 1, 100]}]},
  {"name": "Car", "template": "TrafficCar", "position": [0, 0.05, 0]},
  {"name": "Hero", "tag": "Player", "position": [-10, 0, 0], "rotation": [0, 90, 0],
   "children": [
    {"name": "Foot", "tag": "Hit", "position": [0, 0.3, 0.5], "components": [
      {"type": "Rigidbody", "isKinematic": true},
      {"type": "SphereCollider", "radius": 0.2, "isTrigger": true},
      {"type": "Kickcollidercontrols"}]}]}]})";

class PropLinks : public testing_support::WorldTest {
  protected:
    PropLinks() { app::ConnectProps(); }
};

TEST_F(PropLinks, AStraightKickBlowsUpTheTrafficCar) {
    LoadSceneJson("Street", kStreet);
    Seconds(0.5f);  // the car settles on the road
    auto* car = Obj("/Car")->GetComponent<engine::Rigidbody>();
    ASSERT_NE(car, nullptr);
    ASSERT_LT(glm::length(car->velocity()), 0.1f);

    // The hero steps up to the front bumper, kicking.
    game::BasicBehaviour::kick_mode = true;
    Obj("/Hero")->transform()->SetPosition({0, 0, 2.2f});
    Obj("/Hero/Foot")
        ->transform()
        ->SetPosition(Obj("/Car/Body/Panels/BumperFront")->transform()->position());
    world.Step(0.02f);
    world.Step(0.02f);
    EXPECT_GT(car->velocity().x, 10.f);  // 20000 on a tonne, along the hero's facing
    ASSERT_NE(GameObject::Find("ExplosionCarFx(Clone)"), nullptr);
    bool boom = false;
    for (const auto& p : engine::AudioMixer::Of(world)->played())
        boom = boom || (p.clip == "explosion" && p.source == "/Camera");
    EXPECT_TRUE(boom);
    Seconds(2.1f);
    EXPECT_FALSE(Obj("/Car")->activeSelf());  // the kick takes the wreck away
    EXPECT_EQ(GameObject::Find("ExplosionCarFx(Clone)"), nullptr);
}

TEST_F(PropLinks, AnExplosionStrikesHitBoxesAndShooters) {
    LoadSceneJson("Yard", R"({"name": "Yard", "objects": [
      {"name": "Hero", "tag": "Player", "position": [0, 0, -3]},
      {"name": "Police", "tag": "Enemy", "position": [2, 0, 0], "components": [
        {"type": "HealthManager", "HP": 30}],
       "children": [{"name": "HitBox", "position": [0, 1, 0], "components": [
         {"type": "BoxCollider", "isTrigger": true, "size": [0.6, 0.6, 0.6]},
         {"type": "HitBoxEnemy", "parentobj": "/Police"}]}]},
      {"name": "Shooter", "tag": "Enemy", "position": [-2, 0, 0], "components": [
        {"type": "CapsuleCollider", "center": [0, 1, 0]},
        {"type": "ShooterHealth", "Target": "/Hero"}]},
      {"name": "Bomb", "template": "Explosion"}]})");
    Frames(1);
    EXPECT_EQ(Obj("/Police")->GetComponent<game::HealthManager>()->hp, 30);
    Seconds(0.3f);  // its fuse
    EXPECT_EQ(GameObject::Find("Bomb"), nullptr);
    EXPECT_EQ(Obj("/Police")->GetComponent<game::HealthManager>()->hp, 0);
    EXPECT_FLOAT_EQ(Obj("/Shooter")->GetComponent<game::ShooterHealth>()->fill(), 0.8f);
}

TEST_F(PropLinks, ATextZoneSetsTheObjectiveTrackersHintLine) {
    LoadSceneJson("Yard", R"({"name": "Yard", "objects": [
      {"name": "GameManager", "tag": "GameController", "components": [
        {"type": "ObjectiveHandler_LS3", "lastcheckpointtext": "/Canvas/Hint/Line"}]},
      {"name": "Canvas", "children": [{"name": "Hint", "children": [
        {"name": "Line", "components": [{"type": "Text"}]}]}]},
      {"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true},
        {"type": "Textshower", "Text": "Free the prisoners"}]},
      {"name": "Hero", "tag": "Player", "position": [0, 0, 9], "components": [
        {"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.3}]}]})");
    Frames(1);
    Obj("/Hero")->transform()->SetPosition({0, 0, 0});
    Frames(2);
    EXPECT_EQ(Obj("/Canvas/Hint/Line")->GetComponent<engine::Text>()->text, "Free the prisoners");
}

TEST_F(PropLinks, TheChaseFlagIsTheWalkersFlag) {
    props::NavMeshMovement::canMove = true;
    game::CombatLinks::SetChaseCanMove(false);
    EXPECT_FALSE(props::NavMeshMovement::canMove);
    game::CombatLinks::SetChaseCanMove(true);
    EXPECT_TRUE(props::NavMeshMovement::canMove);
}

}  // namespace
}  // namespace app_prop_links_test
