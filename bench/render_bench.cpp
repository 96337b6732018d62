// Frame time of the renderer: 50 figures on a lit ground (plain, and in a textured look) with a
// full interface, and street-sized crowds of objects, drawn into a 1280 × 720 window. These need a
// display (run them under `xvfb-run -a` for Mesa's software renderer); without one they are
// skipped. What the world pass collects each frame (the camera, the lights, what to draw in which
// order) is measured headless beside a walk of every loaded scene, the way the renderer found
// them before it kept lists. A rendered frame of the main menu (input with the mouse over it,
// the update, the world and interface passes), with and without the keyboard focus shown, gives
// the interface's share of a menu frame (run under perf for the split).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/scene_list.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/input/navigation.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/components.h"
#include "platform/render/render_lists.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/widgets.h"

using namespace engine;

namespace {

// Both anchors get the same point, so the widget does not stretch with its parent: size is its own
// size and at is its offset from that point.
GameObject* Widget(const char* name, Transform* parent, glm::vec2 anchor, glm::vec2 at,
                   glm::vec2 size) {
    GameObject* g = GameObject::Create(name);
    g->transform()->SetParent(parent, false);
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return g;
}

// `groundLook`: the ground in a look of the material table, textured as a mission's floors are.
void BuildScene(const char* groundLook = "") {
    GameObject* cam = GameObject::Create("Camera");
    cam->tag = "MainCamera";
    cam->transform()->SetLocalPosition({0.f, 6.f, -14.f});
    cam->transform()->SetLocalEulerAngles({20.f, 0.f, 0.f});
    cam->AddComponent<Camera>();
    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetLocalEulerAngles(
        {50.f, -30.f, 0.f});
    auto* lamp = GameObject::Create("Lamp")->AddComponent<Light>();
    lamp->lightType = LightType::Point;
    lamp->transform()->SetLocalPosition({0.f, 2.f, 0.f});
    auto* ground = GameObject::Create("Ground")->AddComponent<MeshRenderer>();
    ground->mesh = MeshKind::Plane;
    ground->material.name = groundLook;
    for (int i = 0; i < 50; ++i) {
        GameObject* e = GameObject::Create("Enemy");
        e->tag = i == 0 ? "Player" : "Enemy";
        e->transform()->SetLocalPosition(
            {static_cast<float>(i % 10) * 1.5f - 7.f, 0.f, static_cast<float>(i / 10) * 2.f});
        e->AddComponent<CharacterRenderer>();
    }

    GameObject* canvas = GameObject::Create("Canvas");
    auto* crt = canvas->AddComponent<RectTransform>();
    crt->anchorMin = {0.f, 0.f};
    crt->anchorMax = {1.f, 1.f};
    crt->sizeDelta = {0.f, 0.f};
    Transform* c = canvas->transform();
    auto* health =
        Widget("Health", c, {0.f, 1.f}, {170.f, -30.f}, {300.f, 24.f})->AddComponent<Image>();
    health->type = Image::Type::Filled;
    health->SetFillAmount(0.6f);
    auto* power =
        Widget("Power", c, {1.f, 0.f}, {-260.f, 80.f}, {100.f, 100.f})->AddComponent<Image>();
    power->type = Image::Type::Filled;
    power->fillMethod = Image::FillMethod::Radial360;
    power->SetFillAmount(0.7f);
    Widget("Timer", c, {0.5f, 1.f}, {0.f, -30.f}, {200.f, 50.f})->AddComponent<Text>()->text =
        "02:10";
    Widget("Objective", c, {0.5f, 1.f}, {0.f, -80.f}, {600.f, 40.f})->AddComponent<Text>()->text =
        "Knock down five policemen and find the key";
    const char* labels[] = {"Punch", "Kick", "Jump", "Fly", "Sprint", "Pause"};
    for (int i = 0; i < 6; ++i) {
        GameObject* b = Widget(
            labels[i], c, {1.f, 0.f},
            {-80.f - static_cast<float>(i % 3) * 110.f, 200.f + static_cast<float>(i / 3) * 110.f},
            {100.f, 100.f});
        b->AddComponent<Image>()->color = {0.2f, 0.2f, 0.25f, 0.8f};
        b->AddComponent<Button>();
        GameObject* l = Widget("Label", b->transform(), {0.5f, 0.5f}, {0.f, 0.f}, {100.f, 40.f});
        l->AddComponent<Text>()->text = labels[i];
    }
    Widget("Stick", c, {0.f, 0.f}, {130.f, 130.f}, {180.f, 180.f})->AddComponent<Joystick>();
}

// `n` objects in groups of four, as a street holds them: a group object with a drawn cube and two
// objects that draw nothing (hit boxes, spawn points), under a camera, a sun and a lamp.
void BuildCrowd(int n) {
    GameObject* cam = GameObject::Create("Camera");
    cam->tag = "MainCamera";
    cam->transform()->SetLocalPosition({0.f, 40.f, -60.f});
    cam->transform()->SetLocalEulerAngles({35.f, 0.f, 0.f});
    cam->AddComponent<Camera>();
    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetLocalEulerAngles(
        {50.f, -30.f, 0.f});
    auto* lamp = GameObject::Create("Lamp")->AddComponent<Light>();
    lamp->lightType = LightType::Point;
    for (int i = 0; i < n / 4; ++i) {
        GameObject* group = GameObject::Create("Group");
        group->transform()->SetLocalPosition(
            {static_cast<float>(i % 50) - 25.f, 0.f, static_cast<float>(i / 50)});
        GameObject* body = GameObject::Create("Body");
        body->transform()->SetParent(group->transform(), false);
        body->transform()->SetLocalScale(glm::vec3(0.5f));
        body->AddComponent<MeshRenderer>();
        for (const char* name : {"HitBox", "Spawn"})
            GameObject::Create(name)->transform()->SetParent(group->transform(), false);
    }
}

// What the renderer gathered each frame before it kept lists: the main camera by its tag, the
// lights and the drawn components by walking every loaded scene with type tests.
struct TreeWalkFrame {
    Camera* camera = nullptr;
    std::vector<Light*> lights;
    std::vector<const Component*> items;
};
void TreeWalkCollect(TreeWalkFrame& out) {
    out.lights.clear();
    out.items.clear();
    out.camera = Camera::main();
    auto forEachActive = [](auto&& f) {
        std::function<void(GameObject*)> visit = [&](GameObject* g) {
            if (!g->activeInHierarchy()) return;
            f(g);
            for (Transform* c : g->transform()->children()) visit(c->gameObject());
        };
        for (auto& s : World::current().scenes())
            if (s->isLoaded())
                for (GameObject* g : s->roots()) visit(g);
    };
    forEachActive([&](GameObject* g) {
        for (Light* l : g->GetComponents<Light>())
            if (l->enabled()) out.lights.push_back(l);
    });
    forEachActive([&](GameObject* g) {
        bool drawn = false;
        for (MeshRenderer* r : g->GetComponents<MeshRenderer>())
            if (r->enabled()) drawn = true, out.items.push_back(r);
        for (SpriteRenderer* s : g->GetComponents<SpriteRenderer>())
            if (s->enabled() && !s->sprite.empty()) drawn = true, out.items.push_back(s);
        if (auto* c = g->GetComponent<CharacterRenderer>()) {
            if (c->enabled()) out.items.push_back(c);
        } else if (!drawn && (g->CompareTag("Player") || g->CompareTag("Enemy"))) {
            out.items.push_back(g->transform());
        }
    });
}

void BM_CollectTreeWalk(benchmark::State& state) {
    Log::SetEcho(false);
    World world;
    world.CreateScene("Bench");
    BuildCrowd(static_cast<int>(state.range(0)));
    world.Step(1.f / 60.f);
    TreeWalkFrame frame;
    for (auto _ : state) {
        TreeWalkCollect(frame);
        benchmark::DoNotOptimize(frame.items.data());
    }
    state.counters["items"] = static_cast<double>(frame.items.size());
}
BENCHMARK(BM_CollectTreeWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same frames from the renderer's lists.
void BM_CollectLists(benchmark::State& state) {
    Log::SetEcho(false);
    World world;
    world.CreateScene("Bench");
    BuildCrowd(static_cast<int>(state.range(0)));
    world.Step(1.f / 60.f);
    RenderLists* lists = RenderLists::Of(world);
    RenderLists::Frame frame;
    for (auto _ : state) {
        lists->Collect(frame);
        benchmark::DoNotOptimize(frame.items.data());
    }
    state.counters["items"] = static_cast<double>(frame.items.size());
}
BENCHMARK(BM_CollectLists)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A frame that changed the hierarchy: the first group destroyed and a new one made at the end, so
// every root after it moved up by one and one entry joined.
void BM_CollectListsAfterSpawn(benchmark::State& state) {
    Log::SetEcho(false);
    World world;
    Scene* scene = world.CreateScene("Bench");
    BuildCrowd(static_cast<int>(state.range(0)));
    world.Step(1.f / 60.f);
    RenderLists* lists = RenderLists::Of(world);
    RenderLists::Frame frame;
    lists->Collect(frame);
    for (auto _ : state) {
        state.PauseTiming();
        DestroyImmediate(scene->roots()[3]);
        GameObject* g = GameObject::Create("Group", scene);
        GameObject::Create("Body")->transform()->SetParent(g->transform(), false);
        g->transform()->GetChild(0)->gameObject()->AddComponent<MeshRenderer>();
        state.ResumeTiming();
        lists->Collect(frame);
        benchmark::DoNotOptimize(frame.items.data());
    }
    state.counters["items"] = static_cast<double>(frame.items.size());
}
BENCHMARK(BM_CollectListsAfterSpawn)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A whole frame of a crowd, world and (empty) interface pass.
void BM_RenderCrowd(benchmark::State& state) {
    Log::SetEcho(false);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    World world;
    Window::Options o;
    o.vsync = false;
    std::string why;
    auto window = Window::Open(o, why);
    if (!window) {
        state.SkipWithError(("no window: " + why).c_str());
        return;
    }
    world.CreateScene("Bench");
    BuildCrowd(static_cast<int>(state.range(0)));
    {
        Renderer renderer;
        world.Step(1.f / 60.f);
        for (auto _ : state) {
            renderer.Render(window->size());
            glFinish();
        }
        state.counters["draw_calls"] = renderer.drawCalls();
    }
    window.reset();
}
BENCHMARK(BM_RenderCrowd)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void RenderFrame(benchmark::State& state, const char* groundLook) {
    Log::SetEcho(false);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    World world;
    Window::Options o;
    o.vsync = false;
    std::string why;
    auto window = Window::Open(o, why);
    if (!window) {
        state.SkipWithError(("no window: " + why).c_str());
        return;
    }
    world.CreateScene("Bench");
    BuildScene(groundLook);
    {
        Renderer renderer;
        world.Step(1.f / 60.f);
        for (auto _ : state) {
            renderer.Render(window->size());
            glFinish();
        }
        state.counters["draw_calls"] = renderer.drawCalls();
    }
    window.reset();
}
void BM_RenderFrame(benchmark::State& state) {
    RenderFrame(state, "");
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

void BM_RenderFrameTexturedGround(benchmark::State& state) {
    RenderFrame(state, "asphalt");
}
BENCHMARK(BM_RenderFrameTexturedGround)->Unit(benchmark::kMillisecond);

// The main menu at 1280 x 720, stepped and drawn as the window does it, the mouse resting over
// the screen so the hover check runs; `focus`: a navigation key pressed first, so the menu
// navigation looks for its widgets every frame.
void RenderMenuFrame(benchmark::State& state, bool focus) {
    Log::SetEcho(false);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    PrefStore prefs = PrefStore::InMemory();
    PlayerPrefs::Use(&prefs);
    Application::SetAssetPath(BRAWLER_ASSET_DIR);
    {
        World world;
        app::RegisterSceneList(world);
        Window::Options o;
        o.vsync = false;
        std::string why;
        auto window = Window::Open(o, why);
        if (!window) {
            state.SkipWithError(("no window: " + why).c_str());
        } else if (!world.LoadScene("MainMenu_LS3", LoadSceneMode::Single)) {
            state.SkipWithError("the menu did not load");
        } else {
            Renderer renderer;
            const glm::ivec2 size = window->size();
            renderer.Attach(world, [size] { return size; });
            Input::SetScreenSize(glm::vec2(size));
            Input::SetMousePosition(glm::vec2(size) * glm::vec2(0.3f, 0.4f));
            world.Step(1.f / 60.f);
            if (focus) {
                Input::SetKey("down", true);
                world.Step(1.f / 60.f);
                Input::SetKey("down", false);
                world.Step(1.f / 60.f);
            }
            if (focus && !MenuNavigation::focused()) {
                state.SkipWithError("no focus shown");
            } else {
                for (auto _ : state) {
                    world.Step(1.f / 60.f);
                    glFinish();
                }
                state.counters["draw_calls"] = renderer.drawCalls();
            }
        }
        window.reset();
    }
    PlayerPrefs::Use(nullptr);
}
void BM_RenderMenuFrame(benchmark::State& state) {
    RenderMenuFrame(state, false);
}
BENCHMARK(BM_RenderMenuFrame)->Unit(benchmark::kMillisecond);

void BM_RenderMenuFrameWithFocus(benchmark::State& state) {
    RenderMenuFrame(state, true);
}
BENCHMARK(BM_RenderMenuFrameWithFocus)->Unit(benchmark::kMillisecond);

}  // namespace
