// Scenes at sizes no shipped scene has: unloading many roots, tearing the world down and loading
// deep nesting must stay linear (a hostile or broken file must not hang the next scene change).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "support/temp_dir.h"

using namespace engine;

namespace {

struct SceneFiles {
    testing_support::TempDir temp;
    std::string dir = temp.path();
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = dir + "/" + name + ".json";
        std::ofstream(path) << text;
        return path;
    }
};

// The baseline: freeing as many separately allocated objects as the scene has roots.
void BM_BareFreeObjects(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<GameObject>> objects;
        for (int i = 0; i < n; ++i) objects.push_back(std::make_unique<GameObject>("o"));
        state.ResumeTiming();
        objects.clear();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_BareFreeObjects)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The scene change away from a scene of `range(0)` empty root objects.
void BM_UnloadSceneRoots(benchmark::State& state) {
    Log::SetEcho(false);
    const int n = static_cast<int>(state.range(0));
    std::string objects;
    for (int i = 0; i < n; ++i) objects += i ? ",{}" : "{}";
    SceneFiles files;
    World w;
    w.sceneList().Add({"Many", files.Write("Many", R"({"objects": [)" + objects + "]}")});
    w.sceneList().Add({"Empty", files.Write("Empty", R"({"objects": []})")});
    for (auto _ : state) {
        state.PauseTiming();
        (void)w.LoadScene("Many", LoadSceneMode::Single);
        state.ResumeTiming();
        (void)w.LoadScene("Empty", LoadSceneMode::Single);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_UnloadSceneRoots)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

class BenchTicker : public Behaviour {
  public:
    int n = 0;
    void Tick() { ++n; }
    void Update() override { ++n; }
    Routine Wait() {
        for (;;) co_await WaitForSeconds{10.f};
    }
};
REFLECT(BenchTicker, fields(n), methods(Tick))

// `range(0)` roots, each with a behaviour that has a repeating timed call and a routine, as
// the enemies of a level have.
void FillBusyRoots(int n) {
    for (int i = 0; i < n; ++i) {
        auto* t = GameObject::Create("busy")->AddComponent<BenchTicker>();
        t->InvokeRepeating("Tick", 5.f, 5.f);
        t->StartCoroutine(t->Wait());
    }
}

// The scene change away from a scene of such roots.
void BM_UnloadBusyRoots(benchmark::State& state) {
    Log::SetEcho(false);
    const int n = static_cast<int>(state.range(0));
    SceneFiles files;
    World w;
    w.sceneList().Add({"Empty", files.Write("Empty", R"({"objects": []})")});
    for (auto _ : state) {
        state.PauseTiming();
        w.SetActiveScene(w.CreateScene("Busy"));
        FillBusyRoots(n);
        w.Step(1.f / 60.f);
        state.ResumeTiming();
        (void)w.LoadScene("Empty", LoadSceneMode::Single);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_UnloadBusyRoots)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A world torn down with such roots in it (the game quitting).
void BM_WorldTeardown(benchmark::State& state) {
    Log::SetEcho(false);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<World>();
        FillBusyRoots(n);
        w->Step(1.f / 60.f);
        state.ResumeTiming();
        w.reset();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_WorldTeardown)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Loading one chain of `range(0)` nested objects; past the nesting limit the rest is refused.
void BM_LoadNestedChain(benchmark::State& state) {
    Log::SetEcho(false);
    const int n = static_cast<int>(state.range(0));
    std::string chain;
    for (int i = 1; i < n; ++i) chain += R"({"name": "x", "children": [)";
    chain += "{}";
    for (int i = 1; i < n; ++i) chain += "]}";
    SceneFiles files;
    World w;
    w.sceneList().Add({"Deep", files.Write("Deep", R"({"objects": [)" + chain + "]}")});
    for (auto _ : state) {
        (void)w.LoadScene("Deep", LoadSceneMode::Single);
        Log::Clear();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LoadNestedChain)
    ->RangeMultiplier(4)
    ->Range(64, 65536)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
