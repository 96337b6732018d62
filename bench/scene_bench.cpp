// Scene files at sizes no shipped scene has: unloading many roots and loading deep nesting must
// stay linear (a hostile or broken file must not hang the next scene change).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"

using namespace engine;

namespace {

struct SceneFiles {
    std::string dir;
    SceneFiles() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "scene-bench-XXXXXX").string();
        dir = mkdtemp(tmpl.data()) ? tmpl : ".";
    }
    ~SceneFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = dir + "/" + name + ".json";
        std::ofstream(path) << text;
        return path;
    }
};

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
    ->RangeMultiplier(4)
    ->Range(4096, 262144)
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
