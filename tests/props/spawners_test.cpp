// The spawners and the walker: the enemy spawner's limit and timing, its scatter and scale
// ranges, the environment spawner, and the walker following its target one step behind on a
// real Detour mesh under the one shared go flag.

#include "props/spawners.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <glm/geometric.hpp>
#include <set>

#include "platform/core/random.h"
#include "platform/render/components.h"
#include "support/world_fixture.h"

namespace props_spawner_test {
namespace {

using engine::GameObject;

class Spawners : public testing_support::WorldTest {
  protected:
    Spawners() {
        engine::Random::InitState(7);
        world.SetTemplateReader([](const std::string& name, nlohmann::json& doc, std::string&) {
            doc = {{"name", name}, {"tag", "Enemy"}};
            return true;
        });
    }
    std::vector<GameObject*> Copies() {
        std::vector<GameObject*> out;
        for (GameObject* g : GameObject::FindGameObjectsWithTag("Enemy"))
            if (g->name == "Grunt(Clone)") out.push_back(g);
        return out;
    }
};

TEST_F(Spawners, NothingSpawnsAtTheLimitAndOneOnceAnEnemyIsGoneAndTheTimeHasCome) {
    LoadSceneJson("Yard", R"({"name": "Yard", "objects": [
      {"name": "Spawner", "components": [{"type": "MeshRenderer"},
        {"type": "Spawner", "ObjectSpawn": {"template": "Grunt"}, "TimeSpawn": 2,
         "ObjectCount": 3, "Radiun": 3}]},
      {"name": "E1", "tag": "Enemy"}, {"name": "E2", "tag": "Enemy"},
      {"name": "E3", "tag": "Enemy"}]})");
    EXPECT_FALSE(Obj("/Spawner")->GetComponent<engine::MeshRenderer>()->enabled());
    Seconds(3.f);
    EXPECT_TRUE(Copies().empty());

    Obj("/E3")->SetActive(false);
    Frames(1);
    EXPECT_EQ(Copies().size(), 1u);

    Obj("/E2")->SetActive(false);  // room again, but the last spawn was just now
    Seconds(1.9f);
    EXPECT_EQ(Copies().size(), 1u);
    Seconds(0.2f);
    EXPECT_EQ(Copies().size(), 2u);
    Seconds(3.f);
    EXPECT_EQ(Copies().size(), 2u);  // three again
}

TEST_F(Spawners, CopiesDropInWithinTheScatterAtAWholeScaleFromFiveToNineteen) {
    LoadSceneJson("Yard", R"({"name": "Yard", "objects": [
      {"name": "Spawner", "position": [10, 0, -5], "components": [
        {"type": "Spawner", "ObjectSpawn": {"template": "Grunt"}, "TimeSpawn": 0,
         "ObjectCount": 100000, "Radiun": 3}]}]})");
    Frames(400);
    const std::vector<GameObject*> copies = Copies();
    ASSERT_EQ(copies.size(), 400u);  // one a frame with no time to wait
    std::set<int> xs, zs, scales;
    for (GameObject* g : copies) {
        const glm::vec3 p = g->transform()->position();
        EXPECT_EQ(p.y, 20.f);
        EXPECT_EQ(p.x, std::round(p.x));
        xs.insert(static_cast<int>(p.x - 10));
        zs.insert(static_cast<int>(p.z + 5));
        const glm::vec3 s = g->transform()->localScale();
        EXPECT_TRUE(s.x == s.y && s.y == s.z);
        scales.insert(static_cast<int>(s.x));
    }
    EXPECT_EQ(xs, (std::set<int>{-3, -2, -1, 0, 1, 2}));
    EXPECT_EQ(zs, (std::set<int>{-3, -2, -1, 0, 1, 2}));
    EXPECT_EQ(*scales.begin(), 5);
    EXPECT_EQ(*scales.rbegin(), 19);
    EXPECT_EQ(scales.size(), 15u);
}

TEST_F(Spawners, TheEnvironmentIsCopiedWhereTheSpawnerStands) {
    LoadSceneJson("Yard", R"({"name": "Yard", "objects": [
      {"name": "Spawner", "position": [1, 2, 3], "rotation": [0, 90, 0], "components": [
        {"type": "start", "Env": {"template": "Town"}}]}]})");
    GameObject* env = GameObject::Find("Town(Clone)");
    ASSERT_NE(env, nullptr);
    EXPECT_LT(glm::distance(env->transform()->position(), glm::vec3(1, 2, 3)), 1e-5f);
    EXPECT_NEAR(env->transform()->forward().x, 1.f, 1e-5f);
}

// Ground with a navigation mesh, two walkers and the target they follow. The mark is a child of
// its walker, so a walker turning would swing it; these keep their heading.
constexpr const char* kPark = R"({"name": "Park", "objects": [
  {"name": "Ground", "position": [0, -0.05, 0], "components": [
    {"type": "NavMeshSurface", "size": [40, 0.1, 40]}]},
  {"name": "Target", "position": [10, 0, 0]},
  {"name": "Walker", "components": [{"type": "NavMeshAgent", "updateRotation": false},
    {"type": "Animator", "controller": "FightingPed"},
    {"type": "NavMeshMovement", "MovingPoints": "/Target"}],
   "children": [{"name": "ReferenceMovingPoint"}]},
  {"name": "Other", "position": [0, 0, -8], "components": [{"type": "NavMeshAgent", "updateRotation": false},
    {"type": "NavMeshMovement", "MovingPoints": "/Target"}],
   "children": [{"name": "ReferenceMovingPoint"}]}]})";

class Walkers : public testing_support::WorldTest {
  protected:
    Walkers() {
        props::NavMeshMovement::canMove = false;  // the walkers set it as they wake
        LoadSceneJson("Park", kPark);
    }
    ~Walkers() override { props::NavMeshMovement::canMove = true; }
    props::NavMeshMovement* Walker(const char* path) {
        return Obj(path)->GetComponent<props::NavMeshMovement>();
    }
    // The agent's destination on the ground plane.
    glm::vec2 Destination(const char* path) {
        const glm::vec3 d = Walker(path)->agent->destination();
        return {d.x, d.z};
    }
    void Step() { world.Step(0.02f); }  // one physics step
};

TEST_F(Walkers, AWalkerGoesWhereItsTargetWasAStepAgo) {
    EXPECT_TRUE(props::NavMeshMovement::canMove);
    EXPECT_EQ(Walker("/Walker")->agentDestination.get(),
              Obj("/Walker/ReferenceMovingPoint")->transform());
    Step();  // the first step only measures
    EXPECT_NEAR(Walker("/Walker")->distance, 10.f, 0.05f);
    EXPECT_LT(glm::distance(Destination("/Walker"), glm::vec2(0, 0)), 0.1f);
    Step();  // to the mark, still on the walker; the mark goes to the target
    EXPECT_LT(glm::distance(Destination("/Walker"), glm::vec2(0, 0)), 0.1f);
    Step();
    EXPECT_LT(glm::distance(Destination("/Walker"), glm::vec2(10, 0)), 0.1f);
    auto* anim = Obj("/Walker")->GetComponent<engine::Animator>();
    EXPECT_EQ(anim->GetFloat("horizontal"), 1.f);  // walking on the agent, not on root motion
    EXPECT_FALSE(anim->applyRootMotion);

    Obj("/Target")->transform()->SetPosition({10, 0, 6});
    Step();
    EXPECT_LT(glm::distance(Destination("/Walker"), glm::vec2(10, 0)), 0.1f);
    Step();
    EXPECT_LT(glm::distance(Destination("/Walker"), glm::vec2(10, 6)), 0.1f);
}

TEST_F(Walkers, PausingOneStopsEveryWalkerUntilOneResumes) {
    for (int i = 0; i < 3; ++i) Step();
    const glm::vec2 before = Destination("/Other");
    Walker("/Walker")->PauseMovement();
    EXPECT_FALSE(props::NavMeshMovement::canMove);
    EXPECT_TRUE(Walker("/Walker")->agent->isStopped());
    Obj("/Target")->transform()->SetPosition({-10, 0, 0});
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_LT(glm::distance(Destination("/Other"), before), 0.1f);  // the flag is shared

    Walker("/Walker")->ResumeMovement();
    EXPECT_TRUE(props::NavMeshMovement::canMove);
    EXPECT_FALSE(Walker("/Walker")->agent->isStopped());
    for (int i = 0; i < 2; ++i) Step();
    EXPECT_LT(glm::distance(Destination("/Other"), glm::vec2(-10, 0)), 0.1f);
}

TEST_F(Walkers, AWalkerNearItsTargetStands) {
    Obj("/Target")->transform()->SetPosition({1, 0, 0});
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_NEAR(Walker("/Walker")->distance, 1.f, 0.05f);
    EXPECT_LT(glm::length(Walker("/Walker")->agent->velocity()), 1e-3f);
    auto* anim = Obj("/Walker")->GetComponent<engine::Animator>();
    EXPECT_EQ(anim->GetFloat("horizontal"), 0.f);
    EXPECT_TRUE(anim->applyRootMotion);
    Walker("/Walker")->gettarget(Obj("/Ground"));
    EXPECT_EQ(Walker("/Walker")->MovingPoints.get(), Obj("/Ground")->transform());
}

}  // namespace
}  // namespace props_spawner_test
