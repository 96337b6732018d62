// Explosions on the real physics: the push falls off from the centre to the radius in each of
// the three directions, struck objects take damage and reach the hooks, traffic-car parts fly
// off as copies, and the level's controller plays the pickup and car explosions.

#include "props/explosions.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <glm/geometric.hpp>

#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "props/damageable.h"
#include "props/prop_hooks.h"
#include "support/world_fixture.h"

namespace props_explosion_test {
namespace {

using engine::GameObject;
using engine::Rigidbody;
using props::MyExplosion;

// Loose balls at the centre, half way and at the radius, all ahead of the blast (+z), so each
// is pushed along +z whatever order the query returns them in.
constexpr const char* kField = R"({"name": "Field", "objects": [
  {"name": "Blast", "components": [{"type": "MyExplosion", "ExplosionDelay": 100, "Radius": 4,
    "pushForce": 100, "forceDirection": "FORCE"}]},
  {"name": "Centre", "components": [
    {"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.1}]},
  {"name": "Half", "position": [0, 0, 2], "components": [
    {"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.1},
    {"type": "Damageable"}]},
  {"name": "Edge", "position": [0, 0, 4], "components": [
    {"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.1}]},
  {"name": "Far", "position": [0, 0, 9], "components": [
    {"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.1}]}]})";

class Explosions : public testing_support::WorldTest {
  protected:
    glm::vec3 Velocity(const char* path) {
        return Obj(path)->GetComponent<Rigidbody>()->velocity();
    }
};

TEST_F(Explosions, ThePushFallsOffToNothingAtTheRadiusInEachDirection) {
    // A force over one 0.02 s step on 1 kg: full push 100 gives 2 units a second.
    const struct {
        const char* direction;
        glm::vec3 full;
    } kCases[] = {
        {"Forward", {0, 0, 2}},
        {"Up", {0, 2, 0}},
        {"Forward_Up", {0, 1, 2}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.direction);
        std::string scene = kField;
        scene.replace(scene.find("FORCE"), 5, c.direction);
        LoadSceneJson("Field", scene);
        std::vector<std::string> struck;
        engine::Subscription seen =
            props::PropHooks::explosionStruck.Add([&](GameObject& g) { struck.push_back(g.name); });

        Obj("/Blast")->GetComponent<MyExplosion>()->Exlode();
        world.Step(0.02f);
        const float kTol = 1e-3f;
        EXPECT_LT(glm::distance(Velocity("/Centre"), c.full), kTol);
        EXPECT_LT(glm::distance(Velocity("/Half"), c.full * 0.5f), kTol);
        EXPECT_LT(glm::length(Velocity("/Edge")), kTol);
        EXPECT_LT(glm::length(Velocity("/Far")), kTol);
        EXPECT_EQ(Obj("/Half")->GetComponent<props::Damageable>()->health, 75.f);
        std::sort(struck.begin(), struck.end());
        EXPECT_EQ(struck, (std::vector<std::string>{"Centre", "Edge", "Half"}));
        EXPECT_EQ(GameObject::Find("Blast"), nullptr);  // gone once it has gone off
    }
}

TEST_F(Explosions, FalloffNeverPullsAndAZeroRadiusPushesNothing) {
    EXPECT_EQ(MyExplosion::Falloff(0.f, 4.f), 1.f);
    EXPECT_EQ(MyExplosion::Falloff(4.f, 4.f), 0.f);
    EXPECT_EQ(MyExplosion::Falloff(6.f, 4.f), 0.f);  // a big shape reaching in from outside
    EXPECT_EQ(MyExplosion::Falloff(0.f, 0.f), 0.f);
}

TEST_F(Explosions, ItGoesOffAfterItsDelay) {
    LoadSceneJson("Timed", R"({"name": "Timed", "objects": [
      {"name": "Blast", "components": [{"type": "MyExplosion", "ExplosionDelay": 0.5}]}]})");
    Seconds(0.45f);
    EXPECT_NE(GameObject::Find("Blast"), nullptr);
    Seconds(0.1f);
    EXPECT_EQ(GameObject::Find("Blast"), nullptr);
}

TEST_F(Explosions, AKinematicCarPartIsSwappedForAFlyingCopyThatGoesAfterFiveSeconds) {
    LoadSceneJson("Street", R"({"name": "Street", "objects": [
      {"name": "Blast", "components": [{"type": "MyExplosion", "ExplosionDelay": 100,
        "Radius": 4, "pushForce": 500}]},
      {"name": "Car", "children": [
        {"name": "Door", "tag": "Trafficcarparts", "position": [0, 0, 2], "components": [
          {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}]},
        {"name": "Sign", "position": [0, 0, -2], "components": [
          {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}]}]}]})");
    Obj("/Blast")->GetComponent<MyExplosion>()->Exlode();
    EXPECT_FALSE(Obj("/Car/Door")->activeSelf());
    EXPECT_TRUE(Obj("/Car/Sign")->activeSelf());  // kinematic but no car part: left alone
    GameObject* copy = GameObject::Find("Door(Clone)");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GameObject::Find("Sign(Clone)"), nullptr);
    EXPECT_LT(glm::distance(copy->transform()->position(), glm::vec3(0, 0, 2)), 1e-4f);
    auto* body = copy->GetComponent<Rigidbody>();
    EXPECT_FALSE(body->isKinematic);
    world.Step(0.02f);
    EXPECT_GT(body->velocity().z, 2.f);  // 500 × 0.5 over a step, less what gravity took
    EXPECT_GT(glm::length(body->angularVelocity()), 0.f);
    Seconds(4.9f);
    EXPECT_NE(GameObject::Find("Door(Clone)"), nullptr);
    Seconds(0.2f);
    EXPECT_EQ(GameObject::Find("Door(Clone)"), nullptr);
}

// The level's controller with two effect templates, the main camera's audio source, a pickup,
// the hero and a crate.
constexpr const char* kLevel = R"({"name": "Level", "objects": [
  {"name": "GameManager", "tag": "GameController", "components": [
    {"type": "Explosion_G_Controllers",
     "explosionparticles": [{"template": "PickupFx"}, {"template": "CarFx"}],
     "explosion": "explosion", "explosioncar": "hit"}]},
  {"name": "Camera", "tag": "MainCamera", "components": [{"type": "AudioSource"}]},
  {"name": "Genome", "position": [5, 1, 0], "rotation": [0, 45, 0], "components": [
    {"type": "SphereCollider", "radius": 0.5, "isTrigger": true},
    {"type": "GenomeCollisionDetector"}]},
  {"name": "Hero", "tag": "Player", "position": [0, 1, -10], "rotation": [0, 90, 0],
   "components": [{"type": "Rigidbody", "isKinematic": true},
                  {"type": "SphereCollider", "radius": 0.3}]},
  {"name": "Crate", "position": [0, 1, 10], "components": [
    {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}]},
  {"name": "Car", "position": [0, 0, 30], "components": [
    {"type": "Rigidbody", "mass": 1000, "useGravity": false}, {"type": "BoxCollider"}]}]})";

class LevelExplosions : public testing_support::WorldTest {
  protected:
    LevelExplosions() {
        world.SetTemplateReader([](const std::string& name, nlohmann::json& doc, std::string&) {
            doc = {{"name", name}, {"components", {{{"type", "EffectLifetime"}, {"lifetime", 1}}}}};
            return true;
        });
        LoadSceneJson("Level", kLevel);
        Frames(1);
    }
    std::vector<engine::AudioPlay> OneShots() {
        std::vector<engine::AudioPlay> out;
        for (const auto& p : engine::AudioMixer::Of(world)->played())
            if (p.kind == engine::AudioPlay::Kind::OneShot) out.push_back(p);
        return out;
    }
};

TEST_F(LevelExplosions, TheHeroTouchingAPickupBlowsItUpAndItGoesHalfASecondLater) {
    Obj("/Crate")->transform()->SetPosition({5, 1, 0});
    Frames(3);
    EXPECT_EQ(GameObject::Find("PickupFx(Clone)"), nullptr);

    Obj("/Crate")->transform()->SetPosition({0, 1, 10});
    Obj("/Hero")->transform()->SetPosition({5, 1, 0});
    Frames(2);
    GameObject* fx = GameObject::Find("PickupFx(Clone)");
    ASSERT_NE(fx, nullptr);
    EXPECT_LT(glm::distance(fx->transform()->position(), glm::vec3(5, 1, 0)), 1e-4f);
    EXPECT_NEAR(fx->transform()->rotation().w, 1.f, 1e-6f);  // no rotation of its own
    const auto shots = OneShots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].clip, "explosion");
    EXPECT_EQ(shots[0].source, "/Camera");
    EXPECT_FLOAT_EQ(shots[0].volume, 0.4f);

    Seconds(0.4f);
    EXPECT_TRUE(Obj("/Genome")->activeSelf());
    Seconds(0.15f);
    EXPECT_FALSE(Obj("/Genome")->activeSelf());
    Seconds(0.5f);  // the effect removes itself after its second
    EXPECT_EQ(GameObject::Find("PickupFx(Clone)"), nullptr);
}

TEST_F(LevelExplosions, ACarExplosionThrowsTheCarAlongTheHerosFacing) {
    auto* controller = props::Explosion_G_Controllers::OfLevel();
    ASSERT_NE(controller, nullptr);
    controller->onExplosionCar(Obj("/Hero"), Obj("/Car"));
    // An impulse of 20000 on a tonne, along the hero's forward (+x).
    EXPECT_LT(
        glm::distance(Obj("/Car")->GetComponent<Rigidbody>()->velocity(), glm::vec3(20, 0, 0)),
        1e-3f);
    GameObject* fx = GameObject::Find("CarFx(Clone)");
    ASSERT_NE(fx, nullptr);
    EXPECT_LT(glm::distance(fx->transform()->position(), glm::vec3(0, 0, 30)), 1e-4f);
    ASSERT_EQ(OneShots().size(), 1u);
    EXPECT_EQ(OneShots()[0].clip, "hit");
}

}  // namespace
}  // namespace props_explosion_test
