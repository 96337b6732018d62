// The interface's own share of a frame on the main menu headless: the layout of the listed widgets
// the renderer, the pointers and the navigation use, beside the walk of every loaded tree they
// made before the widgets were listed, and a frame with the keyboard focus shown, whose
// navigation looks for the reachable widgets every frame (budget: well under 0.1 ms each). A
// mission's heads-up display beside a street of 1000 or 10000 objects shows what the lists save
// where the world is large and the interface small.
#include <benchmark/benchmark.h>

#include "app/scene_list.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/navigation.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/canvas_scaler.h"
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

// A scaled canvas of 20 widgets (a bar, a clock, ten buttons with labels) after `objects` world
// objects in groups of ten.
struct Hud {
    engine::World w;
    explicit Hud(int objects) {
        engine::Log::SetEcho(false);
        w.CreateScene("Bench");
        for (int i = 0; i < objects / 10; ++i) {
            engine::GameObject* g = engine::GameObject::Create("Group");
            for (int k = 0; k < 9; ++k)
                engine::GameObject::Create("Part")->transform()->SetParent(g->transform(), false);
        }
        engine::GameObject* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::CanvasScaler>();
        auto widget = [](engine::GameObject* parent) {
            engine::GameObject* g = engine::GameObject::Create("Widget");
            g->transform()->SetParent(parent->transform(), false);
            g->AddComponent<engine::RectTransform>();
            return g;
        };
        widget(canvas)->AddComponent<engine::Image>();
        widget(canvas)->AddComponent<engine::Text>();
        for (int i = 0; i < 9; ++i) {
            engine::GameObject* b = widget(canvas);
            b->AddComponent<engine::Image>();
            b->AddComponent<engine::Button>();
            widget(b)->AddComponent<engine::Text>();
        }
        w.Step(1.f / 60.f);
    }
};

void BM_HudLayoutWalk(benchmark::State& state) {
    Hud h(static_cast<int>(state.range(0)));
    size_t rects = 0;
    for (auto _ : state)
        engine::ForEachInDrawOrder({1920.f, 1080.f},
                                   [&](engine::GameObject*, const engine::Rect* r, float scale) {
                                       rects += r ? 1 : 0;
                                       benchmark::DoNotOptimize(scale);
                                   });
    benchmark::DoNotOptimize(rects);
}
BENCHMARK(BM_HudLayoutWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_HudLayoutLists(benchmark::State& state) {
    Hud h(static_cast<int>(state.range(0)));
    engine::UiLists* lists = engine::UiLists::Of(h.w);
    size_t rects = 0;
    for (auto _ : state) rects += lists->Layout({1920.f, 1080.f}).size();
    benchmark::DoNotOptimize(rects);
}
BENCHMARK(BM_HudLayoutLists)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
