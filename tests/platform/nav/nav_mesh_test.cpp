#include "platform/nav/nav_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>

#include "platform/core/reflect.h"
#include "platform/core/scene_loader.h"
#include "support/world_fixture.h"

using namespace engine;

namespace nav_test {

// Sends its agent off while the scene is still being built, before any mesh exists.
class EarlyWalker : public Behaviour {
  public:
    glm::vec3 goal{0.f};
    // Off the mesh as yet: refused, and the destination kept for when the agent is placed.
    void Awake() override { (void)GetComponent<NavMeshAgent>()->SetDestination(goal); }
};
REFLECT(EarlyWalker, fields(goal))

// 20 x 20 ground with its top at y = 0, a wall across the straight way from the agent (x = -6)
// to the goal (x = 6): 1 wide, 2 high, 12 long (z from -6 to 6).
std::string Arena(const std::string& agentExtra, bool ground = true, bool early = false) {
    std::string s = R"({"name": "Nav", "objects": [)";
    if (ground)
        s += R"({"name": "Ground", "position": [0, -0.5, 0], "scale": [2, 1, 2],
                 "components": [{"type": "NavMeshSurface", "size": [10, 1, 10]}]},
                {"name": "Wall", "position": [0, 1, 0],
                 "components": [{"type": "NavMeshObstacle", "size": [1, 2, 12]}]},)";
    s += R"({"name": "Agent", "position": [-6, 0, 0], "components": [
              {"type": "NavMeshAgent", "speed": 4, "acceleration": 16)" +
         agentExtra + "}";
    if (early) s += R"(, {"type": "EarlyWalker", "goal": [6, 0, 0]})";
    s += "]}]}";
    return s;
}

class Nav : public testing_support::WorldTest {
  protected:
    NavMeshAgent* Agent() { return Obj("/Agent")->GetComponent<NavMeshAgent>(); }
    glm::vec3 Pos() { return Obj("/Agent")->transform()->position(); }
    // Frames until the agent is at rest or `seconds` have passed; tracks how far off the
    // straight line it went and whether it ever stood inside the wall.
    float maxSide = 0;
    bool inWall = false;
    void Walk(float seconds) {
        for (float t = 0; t < seconds; t += delta) {
            Frames(1);
            const glm::vec3 p = Pos();
            maxSide = std::max(maxSide, std::abs(p.z));
            if (std::abs(p.x) < 0.5f && std::abs(p.z) < 6.f) inWall = true;
        }
    }
};

TEST_F(Nav, ReachesTheGoalAroundTheWallAndStopsWithinItsStoppingDistance) {
    for (float stopping : {0.f, 1.f, 3.f}) {
        SCOPED_TRACE(stopping);
        LoadSceneJson("Nav", Arena(fmt::format(R"(, "stoppingDistance": {})", stopping)));
        ASSERT_TRUE(NavWorld::Of(world)->hasMesh());
        NavMeshAgent* a = Agent();
        ASSERT_TRUE(a->isOnNavMesh());
        const glm::vec3 goal{6, 0, 0};
        ASSERT_TRUE(a->SetDestination(goal));
        maxSide = 0, inWall = false;
        Walk(3.f);
        // Part way: walking, facing where it goes, with more path left than straight distance.
        EXPECT_GT(glm::length(a->velocity()), 1.f);
        const glm::vec3 fwd = Obj("/Agent")->transform()->forward();
        EXPECT_GT(glm::dot(fwd, glm::normalize(a->velocity())), 0.8f);
        EXPECT_GT(a->remainingDistance(), glm::distance(Pos(), goal) - 0.01f);
        Walk(10.f);
        EXPECT_GT(maxSide, 6.f) << "went around the end of the wall";
        EXPECT_FALSE(inWall);
        const float left = glm::distance(Pos(), goal);
        EXPECT_LE(left, stopping + 0.3f);
        EXPECT_GE(left, stopping - 0.6f) << "stopped near its stopping distance, not at the goal";
        EXPECT_LT(glm::length(a->velocity()), 0.05f);
        EXPECT_LE(a->remainingDistance(), stopping + 0.3f);
        const glm::vec3 rest = Pos();
        Walk(1.f);
        EXPECT_LT(glm::distance(Pos(), rest), 0.02f) << "stays stopped";
    }
}

// A chaser sent to a moving target every frame, as the street enemies chase the hero.
TEST_F(Nav, AChaserStopsShortOfItsTargetAndSetsOffWhenTheTargetMovesAway) {
    LoadSceneJson("Nav", Arena(R"(, "stoppingDistance": 2)"));
    NavMeshAgent* a = Agent();
    Obj("/Agent")->transform()->SetPosition({-8, 0, 8});
    glm::vec3 target{0, 0, 8};
    auto chase = [&](float seconds, glm::vec3 velocity) {
        for (float t = 0; t < seconds; t += delta) {
            target += velocity * delta;
            EXPECT_TRUE(a->SetDestination(target));
            Frames(1);
        }
    };
    chase(3.f, {1, 0, 0});
    chase(3.f, {0, 0, 0});
    const float d = glm::distance(Pos(), target);
    EXPECT_GT(d, 1.2f);
    EXPECT_LE(d, 2.1f);
    const glm::vec3 rest = Pos();
    chase(1.f, {0, 0, 0});
    EXPECT_LT(glm::distance(Pos(), rest), 0.02f) << "no creeping while the target stands";

    target = {-6, 0, 8};  // the target runs past it to the other side
    chase(4.f, {0, 0, 0});
    EXPECT_LE(glm::distance(Pos(), target), 2.1f);
    EXPECT_GT(glm::distance(Pos(), target), 1.2f);
}

TEST_F(Nav, FlatTurnedAndRaisedGroundIsWalkable) {
    struct Case {
        const char* ground;
        glm::vec3 from, to;
    };
    const Case cases[] = {
        {R"("position": [0, 0, 0], "components": [{"type": "NavMeshSurface", "size": [12, 0, 12]}])",
         {-5, 0, -5},
         {5, 0, 5}},
        {R"("position": [0, -0.5, 0], "rotation": [0, 45, 0],
            "components": [{"type": "NavMeshSurface", "size": [12, 1, 12]}])",
         {-7, 0, 0},
         {7, 0, 0}},  // the corners of the turned square reach past 8
        {R"("position": [0, 2, 0], "scale": [3, 1, 3],
            "components": [{"type": "NavMeshSurface", "center": [0, 0.5, 0], "size": [4, 1, 4]}])",
         {-5, 3, -5},
         {5, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground);
        LoadSceneJson("G", fmt::format(R"({{"name": "G", "objects": [{{"name": "Ground", {}}},
            {{"name": "Agent", "position": [{}, {}, {}], "components": [{{"type": "NavMeshAgent"}}]}}]}})",
                                       c.ground, c.from.x, c.from.y, c.from.z));
        ASSERT_TRUE(Agent()->isOnNavMesh());
        EXPECT_NEAR(Pos().y, c.from.y, 0.15f);
        EXPECT_TRUE(Agent()->SetDestination(c.to));
        Walk(6.f);
        EXPECT_LT(glm::distance(Pos(), c.to), 0.3f);
    }
}

TEST_F(Nav, StopHaltsTheAgentAndResumeWalksOn) {
    LoadSceneJson("Nav", Arena(""));
    NavMeshAgent* a = Agent();
    ASSERT_TRUE(a->SetDestination({6, 0, 0}));
    Walk(1.f);
    a->Stop();
    EXPECT_TRUE(a->isStopped());
    Walk(1.f);  // brakes
    const glm::vec3 held = Pos();
    Walk(2.f);
    EXPECT_LT(glm::distance(Pos(), held), 0.01f);
    EXPECT_LT(glm::length(a->velocity()), 0.01f);
    EXPECT_GT(a->remainingDistance(), 5.f);
    EXPECT_TRUE(a->hasPath());
    a->Resume();
    Walk(10.f);
    EXPECT_LT(glm::distance(Pos(), glm::vec3(6, 0, 0)), 0.3f);
    EXPECT_FALSE(inWall);
}

TEST_F(Nav, ZeroVelocityAndTimeScaleZeroHoldTheAgentForTheStep) {
    LoadSceneJson("Nav", Arena(""));
    NavMeshAgent* a = Agent();
    ASSERT_TRUE(a->SetDestination({6, 0, 0}));
    Walk(1.f);
    const glm::vec3 before = Pos();
    a->SetVelocity(glm::vec3(0.f));
    EXPECT_EQ(a->velocity(), glm::vec3(0.f));
    Frames(1);
    EXPECT_LT(glm::distance(Pos(), before), 16.f * delta * delta + 1e-4f) << "starts from rest";

    world.SetTimeScale(0);
    const glm::vec3 paused = Pos();
    Frames(30);
    EXPECT_EQ(Pos(), paused);
    world.SetTimeScale(1);
    Frames(30);
    EXPECT_GT(glm::distance(Pos(), paused), 0.5f);
}

TEST_F(Nav, WarpAndMovingTheObjectPutTheAgentThereOnTheMesh) {
    LoadSceneJson("Nav", Arena(""));
    NavMeshAgent* a = Agent();
    EXPECT_TRUE(a->Warp({5, 0.3f, 5}));
    EXPECT_NEAR(Pos().x, 5, 1e-3);
    EXPECT_NEAR(Pos().y, 0, 0.15) << "on the ground";
    EXPECT_TRUE(a->SetDestination({-5, 0, -5}));
    EXPECT_FALSE(a->SetDestination({50, 0, 50})) << "no mesh near it";
    EXPECT_EQ(a->destination(), glm::vec3(-5, 0, -5));
    EXPECT_FALSE(a->Warp({50, 0, 50})) << "far off the mesh";
    EXPECT_FALSE(a->isOnNavMesh());
    // Moved by game code onto the mesh again: the agent picks up from there.
    Obj("/Agent")->transform()->SetPosition({6, 0, -3});
    EXPECT_FALSE(a->SetDestination({6, 0, 3})) << "still off the mesh: kept for later";
    Walk(4.f);
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_LT(glm::distance(Pos(), glm::vec3(6, 0, 3)), 0.3f);
}

TEST_F(Nav, ADestinationSetBeforeTheMeshIsBuiltIsWalkedOnceItIs) {
    LoadSceneJson("Nav", Arena("", true, true));
    EXPECT_TRUE(Agent()->isOnNavMesh());
    Walk(12.f);
    EXPECT_LT(glm::distance(Pos(), glm::vec3(6, 0, 0)), 0.3f);
    EXPECT_FALSE(LogHas("not on a NavMesh"));
}

TEST_F(Nav, NoWalkableGroundMeansNoMeshAndAnAgentThatStaysPutWithOneLogLine) {
    LoadSceneJson("Nav", Arena("", true));
    ASSERT_TRUE(NavWorld::Of(world)->hasMesh());
    // Another scene, without ground: the mesh goes with the old one.
    LoadSceneJson("Bare", Arena("", false, true));
    EXPECT_FALSE(NavWorld::Of(world)->hasMesh());
    NavMeshAgent* a = Agent();
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->SetDestination({6, 0, 0}));
    Frames(120);
    EXPECT_EQ(Pos(), glm::vec3(-6, 0, 0));
    EXPECT_EQ(a->velocity(), glm::vec3(0.f));
    EXPECT_EQ(a->remainingDistance(), 0.f);
    const auto lines = LogTexts();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l ==
                                       "'/Agent': the navigation agent is not on a NavMesh "
                                       "and does not move";
                            }),
              1);
    // And back to a scene with ground: a mesh again, and the new agent walks.
    LoadSceneJson("Nav", Arena("", true, true));
    EXPECT_TRUE(NavWorld::Of(world)->hasMesh());
    Walk(12.f);
    EXPECT_LT(glm::distance(Pos(), glm::vec3(6, 0, 0)), 0.3f);
}

TEST_F(Nav, DisabledAgentsLeaveTheCrowdAndComeBackWhereTheyStand) {
    LoadSceneJson("Nav", Arena(""));
    NavMeshAgent* a = Agent();
    ASSERT_TRUE(a->SetDestination({6, 0, 0}));
    Walk(1.f);
    a->SetEnabled(false);
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_EQ(NavWorld::Of(world)->agentCount(), 0u);
    const glm::vec3 held = Pos();
    Walk(1.f);
    EXPECT_EQ(Pos(), held);
    a->SetEnabled(true);
    EXPECT_TRUE(a->isOnNavMesh());
    Walk(10.f);
    EXPECT_LT(glm::distance(Pos(), glm::vec3(6, 0, 0)), 0.3f);
}

TEST_F(Nav, TheSameSceneWalksTheSameWayTwice) {
    // Six agents crossing the yard through each other: avoidance has its say.
    std::string scene = R"({"name": "Cross", "objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "scale": [2, 1, 2],
         "components": [{"type": "NavMeshSurface", "size": [10, 1, 10]}]})";
    for (int i = 0; i < 6; ++i)
        scene += fmt::format(R"(, {{"name": "A{}", "position": [{}, 0, {}],
            "components": [{{"type": "NavMeshAgent"}}]}})",
                             i, i < 3 ? -8 : 8, (i % 3) * 2 - 2);
    scene += "]}";
    auto run = [&] {
        LoadSceneJson("Cross", scene);
        for (int i = 0; i < 6; ++i) {
            GameObject* g = Obj(fmt::format("/A{}", i));
            const glm::vec3 p = g->transform()->position();
            EXPECT_TRUE(g->GetComponent<NavMeshAgent>()->SetDestination({-p.x, 0, -p.z}));
        }
        Frames(600);
        std::vector<glm::vec3> out;
        for (int i = 0; i < 6; ++i)
            out.push_back(Obj(fmt::format("/A{}", i))->transform()->position());
        return out;
    };
    const auto first = run();
    const auto second = run();
    EXPECT_EQ(first, second);
    EXPECT_LT(glm::distance(first[0], glm::vec3(8, 0, 2)), 0.5f);
}

// A scene loaded again takes the mesh its geometry was built into, and walks on it as on the
// built one; any difference in the boxes or the settings, however small, is built anew; only the
// last few geometries are kept.
TEST_F(Nav, AGeometryBuiltBeforeGivesItsMeshAgain) {
    NavWorld* nav = NavWorld::Of(world);
    auto arena = [](float wallX) {
        std::string s = Arena("");
        const std::string wall = R"("position": [0, 1, 0])";
        return s.replace(s.find(wall), wall.size(),
                         fmt::format(R"("position": [{}, 1, 0])", wallX));
    };
    auto walk = [&](float wallX) {
        LoadSceneJson("Nav", arena(wallX));
        EXPECT_TRUE(Agent()->SetDestination({6, 0, 0}));
        std::vector<glm::vec3> path;
        for (int i = 0; i < 6; ++i) Walk(0.5f), path.push_back(Pos());
        return path;
    };
    const auto first = walk(0.f);
    ASSERT_EQ(nav->meshBuilds(), 1);
    const int polygons = nav->polygonCount();
    walk(0.001f);
    EXPECT_EQ(nav->meshBuilds(), 2) << "a wall a millimetre off is another geometry";
    EXPECT_EQ(walk(0.f), first);
    EXPECT_EQ(nav->meshBuilds(), 2);
    EXPECT_EQ(nav->polygonCount(), polygons);

    nav->settings.agentRadius = 0.6f;
    walk(0.f);
    EXPECT_EQ(nav->meshBuilds(), 3) << "the same boxes under other settings";
    nav->settings = {};

    // Least recently used out: four new walls push out the first one, and the last one used stays.
    const int before = nav->meshBuilds();
    for (size_t k = 1; k <= NavWorld::kKeptMeshes; ++k) walk(0.01f * static_cast<float>(k));
    EXPECT_EQ(nav->meshBuilds(), before + static_cast<int>(NavWorld::kKeptMeshes));
    EXPECT_EQ(walk(0.f), first);
    EXPECT_EQ(nav->meshBuilds(), before + static_cast<int>(NavWorld::kKeptMeshes) + 1);
    walk(0.01f * static_cast<float>(NavWorld::kKeptMeshes));
    EXPECT_EQ(nav->meshBuilds(), before + static_cast<int>(NavWorld::kKeptMeshes) + 1);
}

// Objects only built, never live, bake by their own flags (a tool checking a scene), and a path
// goes around the wall, or nowhere once a fence closes the way.
TEST_F(Nav, BuiltObjectsBakeByTheirFlagsAndAPathGoesAroundTheWallOrNowhere) {
    std::string s = Arena("");
    s.insert(s.rfind("]}"), R"(, {"name": "Fence", "active": false, "position": [3, 1, 0],
        "components": [{"type": "NavMeshObstacle", "size": [1, 2, 20]}]})");
    engine::json doc = engine::json::parse(s);
    engine::LoadContext ctx;
    engine::Scene* scene = world.CreateScene("Built");
    const std::vector<GameObject*> built = engine::SceneLoader::Build(world, *scene, doc, ctx);
    ASSERT_TRUE(ctx.errors.empty());
    NavWorld* nav = NavWorld::Of(world);

    nav->RebuildFrom(built);
    const std::vector<glm::vec3> around = nav->FindPath({-6, 0, 0}, {6, 0, 0});
    ASSERT_GE(around.size(), 3u);
    EXPECT_LT(glm::distance(around.front(), glm::vec3(-6, 0, 0)), 0.3f);
    EXPECT_LT(glm::distance(around.back(), glm::vec3(6, 0, 0)), 0.3f);
    const auto side = std::max_element(around.begin(), around.end(), [](auto& a, auto& b) {
        return std::abs(a.z) < std::abs(b.z);
    });
    EXPECT_GT(std::abs(side->z), 6.f) << "past the wall's end";
    EXPECT_TRUE(nav->FindPath({-6, 0, 0}, {0, 0, 30}).empty()) << "off the mesh";

    built.back()->SetActive(true);  // the fence
    nav->RebuildFrom(built);
    EXPECT_TRUE(nav->FindPath({-6, 0, 0}, {6, 0, 0}).empty());
    EXPECT_FALSE(nav->FindPath({-6, 0, 0}, {-6, 0, 5}).empty()) << "this side is still open";
}

}  // namespace nav_test

namespace nav_test {

// The corners of the way round the wall: from the start, past an end of the wall, to the goal;
// no leg cuts through the wall. An end off the mesh, or no mesh, is no way.
TEST_F(Nav, FindPathGivesTheCornersRoundTheWall) {
    LoadSceneJson("Nav", Arena(""));
    NavWorld* nav = NavWorld::Of(world);
    const std::vector<glm::vec3> corners = nav->FindPath({-6, 0, 0}, {6, 0, 0});
    ASSERT_GE(corners.size(), 3u);
    EXPECT_LT(glm::distance(corners.front(), glm::vec3(-6, 0, 0)), 0.3f);
    EXPECT_LT(glm::distance(corners.back(), glm::vec3(6, 0, 0)), 0.3f);
    for (size_t i = 1; i + 1 < corners.size(); ++i)
        EXPECT_GT(std::abs(corners[i].z), 6.f) << "a corner at an end of the wall";
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        // Where the leg meets x = 0 it is beyond the wall's end.
        const glm::vec3 a = corners[i], b = corners[i + 1];
        if ((a.x < 0) == (b.x < 0)) continue;
        const float z = a.z + (b.z - a.z) * (0 - a.x) / (b.x - a.x);
        EXPECT_GT(std::abs(z), 6.f);
    }

    EXPECT_TRUE(nav->FindPath({-6, 0, 0}, {40, 0, 0}).empty()) << "the goal off the mesh";
    LoadSceneJson("Nav", Arena("", /*ground=*/false));
    EXPECT_TRUE(nav->FindPath({-6, 0, 0}, {6, 0, 0}).empty()) << "no mesh";
}

}  // namespace nav_test
