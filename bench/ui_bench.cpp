// The interface's own share of a frame on the main menu headless: the layout of the listed widgets
// the renderer, the pointers and the navigation use, beside the walk of every loaded tree they
// made before the widgets were listed, and a frame with the keyboard focus shown, whose
// navigation looks for the reachable widgets every frame (budget: well under 0.1 ms each).
#include <benchmark/benchmark.h>

#include "app/scene_list.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/navigation.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/ui_lists.h"
#include "platform/ui/widgets.h"

namespace {

struct Menu {
    engine::PrefStore prefs = engine::PrefStore::InMemory();
    engine::World w;
    bool ok = false;
    Menu() {
        engine::Log::SetEcho(false);
        engine::Application::SetAssetPath(BRAWLER_ASSET_DIR);
        engine::PlayerPrefs::Use(&prefs);
        app::RegisterSceneList(w);
        ok = w.LoadScene("MainMenu_LS3", engine::LoadSceneMode::Single) != nullptr;
        engine::Input::SetScreenSize({1920.f, 1080.f});
        w.Step(1.f / 60.f);
    }
    ~Menu() { engine::PlayerPrefs::Use(nullptr); }
};

void BM_MenuLayoutWalk(benchmark::State& state) {
    Menu m;
    if (!m.ok) return state.SkipWithError("the menu did not load");
    size_t rects = 0;
    for (auto _ : state)
        engine::ForEachInDrawOrder({1920.f, 1080.f},
                                   [&](engine::GameObject*, const engine::Rect* r, float scale) {
                                       rects += r ? 1 : 0;
                                       benchmark::DoNotOptimize(scale);
                                   });
    benchmark::DoNotOptimize(rects);
}
BENCHMARK(BM_MenuLayoutWalk)->Unit(benchmark::kMicrosecond);

void BM_MenuLayoutLists(benchmark::State& state) {
    Menu m;
    if (!m.ok) return state.SkipWithError("the menu did not load");
    engine::UiLists* lists = engine::UiLists::Current();
    size_t rects = 0;
    for (auto _ : state) rects += lists->Layout({1920.f, 1080.f}).size();
    benchmark::DoNotOptimize(rects);
}
BENCHMARK(BM_MenuLayoutLists)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameWithKeyboardFocus(benchmark::State& state) {
    Menu m;
    if (!m.ok) return state.SkipWithError("the menu did not load");
    engine::Input::SetKey("down", true);
    m.w.Step(1.f / 60.f);
    engine::Input::SetKey("down", false);
    m.w.Step(1.f / 60.f);
    if (!engine::MenuNavigation::focused()) return state.SkipWithError("no focus shown");
    for (auto _ : state) m.w.Step(1.f / 60.f);
}
BENCHMARK(BM_MenuFrameWithKeyboardFocus)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameWithoutFocus(benchmark::State& state) {
    Menu m;
    if (!m.ok) return state.SkipWithError("the menu did not load");
    for (auto _ : state) m.w.Step(1.f / 60.f);
}
BENCHMARK(BM_MenuFrameWithoutFocus)->Unit(benchmark::kMicrosecond);

}  // namespace
