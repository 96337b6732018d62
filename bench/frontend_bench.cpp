// Loading each front-end scene headless, with its first frame (budget: 20 ms each).
#include <benchmark/benchmark.h>

#include "app/scene_list.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/prefs/pref_store.h"

namespace {

// Times a scene load plus one step, repeated in a single world that outlives the iterations, so
// later loads start from a world already holding the scene. Preferences go to an in-memory store,
// installed before the world is built.
void BM_LoadFrontendScene(benchmark::State& state, const char* scene) {
    engine::Log::SetEcho(false);
    engine::Application::SetAssetPath(BRAWLER_ASSET_DIR);
    engine::PrefStore prefs = engine::PrefStore::InMemory();
    engine::PlayerPrefs::Use(&prefs);
    engine::World w;
    app::RegisterSceneList(w);
    for (auto _ : state) {
        if (!w.LoadScene(scene, engine::LoadSceneMode::Single)) {
            state.SkipWithError("the scene did not load");
            // A break, not a return, so that the preference store is still detached below.
            break;
        }
        w.Step(1.f / 60.f);
    }
    // The store is a local of this function, so its address is withdrawn before it is destroyed.
    engine::PlayerPrefs::Use(nullptr);
}
BENCHMARK_CAPTURE(BM_LoadFrontendScene, MainMenu, "MainMenu_LS3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFrontendScene, PlayerSelection, "PlayerSelection_LS3")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFrontendScene, LevelSelection, "LevelSelection_LS3")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFrontendScene, ArenaSelection, "ArenaSelection_LS3")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFrontendScene, RescueSelection, "RescueSelection_LS3")
    ->Unit(benchmark::kMillisecond);

}  // namespace
