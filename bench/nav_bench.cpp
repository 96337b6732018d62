// Navigation costs: a frame of crowd steering, the mesh build at a scene load, and the mesh of a
// geometry built before.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/scene_list.h"
#include "frontend/global_scripts.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_mesh.h"
#include "support/temp_dir.h"

using namespace engine;

namespace {

// A 60 x 60 yard with 16 pillars and `agents` agents on a ring, each sent across it.
struct Yard {
    World w;
    std::vector<NavMeshAgent*> agents;
    std::vector<glm::vec3> homes;
    std::vector<NavMeshObstacle*> pillars;
    explicit Yard(int n) {
        Log::SetEcho(false);
        Scene* s = w.CreateScene("yard");
        GameObject* ground = GameObject::Create("Ground", s);
        ground->transform()->SetLocalPosition({0, -0.5f, 0});
        ground->AddComponent<NavMeshSurface>()->size = {60, 1, 60};
        for (int i = 0; i < 16; ++i) {
            GameObject* p = GameObject::Create("Pillar", s);
            p->transform()->SetLocalPosition(
                {-18.f + 12.f * float(i % 4), 1.f, -18.f + 12.f * float(i / 4)});
            auto* o = p->AddComponent<NavMeshObstacle>();
            o->size = {2, 2, 2};
            pillars.push_back(o);
        }
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * float(i) / float(n);
            GameObject* g = GameObject::Create("Agent", s);
            homes.push_back({25.f * std::cos(a), 0.f, 25.f * std::sin(a)});
            g->transform()->SetLocalPosition(homes.back());
            agents.push_back(g->AddComponent<NavMeshAgent>());
        }
        NavWorld::Of(w)->Rebuild();
    }
    // False when an agent is off the mesh: it would stand still and the measure say nothing.
    [[nodiscard]] bool Send(bool across) {
        bool all = true;
        for (size_t i = 0; i < agents.size(); ++i)
            all = agents[i]->SetDestination(across ? -homes[i] : homes[i]) && all;
        return all;
    }
};

// One frame of 50 agents walking (path requests, steering, avoidance, moving the objects).
void BM_CrowdUpdate50Agents(benchmark::State& state) {
    Yard y(50);
    NavWorld* nav = NavWorld::Of(y.w);
    bool across = true;
    if (!y.Send(across)) {
        state.SkipWithError("an agent is off the mesh");
        return;
    }
    for (int i = 0; i < 30; ++i) nav->Update(1.f / 60.f);
    int frame = 0;
    for (auto _ : state) {
        nav->Update(1.f / 60.f);
        if (++frame % 600 == 0 && !y.Send(across = !across)) {  // keep them walking
            state.SkipWithError("an agent left the mesh");
            break;
        }
    }
    benchmark::DoNotOptimize(y.agents[0]->velocity());
}
BENCHMARK(BM_CrowdUpdate50Agents)->Unit(benchmark::kMicrosecond);

// The mesh build a scene load pays for the yard: a pillar a little further each time, so every
// rebuild meets a geometry never built before.
void BM_NavMeshBuildYard(benchmark::State& state) {
    Yard y(0);
    NavWorld* nav = NavWorld::Of(y.w);
    Transform* pillar = y.pillars[0]->transform();
    const glm::vec3 home = pillar->localPosition();
    int step = 0;
    for (auto _ : state) {
        pillar->SetLocalPosition(home + glm::vec3(0.001f * float(++step % 100000), 0.f, 0.f));
        nav->Rebuild();
    }
    state.counters["polygons"] = nav->polygonCount();
}
BENCHMARK(BM_NavMeshBuildYard)->Unit(benchmark::kMillisecond);

// A pillar switched off and on again: the two geometries of the yard, one after the other.
void BM_NavMeshToggleYard(benchmark::State& state) {
    Yard y(0);
    NavWorld* nav = NavWorld::Of(y.w);
    bool on = true;
    for (auto _ : state) {
        y.pillars[0]->SetEnabled(on = !on);
        nav->Rebuild();
    }
    state.counters["polygons"] = nav->polygonCount();
}
BENCHMARK(BM_NavMeshToggleYard)->Unit(benchmark::kMillisecond);

// Loading the gameplay scene again after another scene (a retry from the menu), as a single load;
// the scene in between is empty and not timed.
void BM_LoadSceneLS3Again(benchmark::State& state) {
    Log::SetEcho(false);
    Application::SetAssetPath(BRAWLER_ASSET_DIR);
    const testing_support::TempDir temp;
    const std::string& dir = temp.path();
    std::ofstream(dir + "/Empty.json") << R"({"objects": []})";
    {
        World w;
        app::RegisterSceneList(w);
        w.sceneList().Add({"Empty", dir + "/Empty.json"});
        frontend::GlobalScripts::CurrLevelIndex = 0;
        for (auto _ : state) {
            state.PauseTiming();
            (void)w.LoadScene("Empty", LoadSceneMode::Single);
            state.ResumeTiming();
            if (!w.LoadScene("Scene_LS3", LoadSceneMode::Single)) {
                state.SkipWithError("the scene did not load");
                break;
            }
        }
        state.counters["polygons"] = NavWorld::Of(w)->polygonCount();
    }
}
BENCHMARK(BM_LoadSceneLS3Again)->Unit(benchmark::kMillisecond);

}  // namespace
