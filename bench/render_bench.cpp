// Frame time of the renderer: 50 figures on a lit ground with a full interface, drawn into a
// 1280 × 720 window. Needs a display (run it under `xvfb-run -a` for Mesa's software renderer);
// without one it is skipped.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/joystick.h"
#include "platform/render/components.h"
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

// Create takes no world or scene, so the caller must have set up both before this runs.
void BuildScene() {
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
    GameObject::Create("Ground")->AddComponent<MeshRenderer>()->mesh = MeshKind::Plane;
    for (int i = 0; i < 50; ++i) {
        GameObject* e = GameObject::Create("Enemy");
        e->tag = i == 0 ? "Player" : "Enemy";
        // Integer division and remainder lay the figures out in five rows of ten. For i = 23,
        // column 3 and row 2 give x = 3 * 1.5 - 7 = -2.5 and z = 4.
        e->transform()->SetLocalPosition(
            {static_cast<float>(i % 10) * 1.5f - 7.f, 0.f, static_cast<float>(i / 10) * 2.f});
        e->AddComponent<CharacterRenderer>();
    }

    GameObject* canvas = GameObject::Create("Canvas");
    auto* crt = canvas->AddComponent<RectTransform>();
    // Anchors on opposite corners with no extra size make the canvas cover the whole screen, so
    // the widgets' anchors refer to screen edges.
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
    // Two rows of three, counted leftwards from the right edge. A step of 110 with a size of 100
    // leaves a gap of 10; "Sprint" (i = 4) lands at x = -190, y = 310.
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

// Only drawing is timed: the world is stepped once beforehand and not in the loop, so each
// iteration draws the same state. The world is declared before the window and so outlives it.
void BM_RenderFrame(benchmark::State& state) {
    Log::SetEcho(false);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        // SkipWithError does not leave the function, so the return after it is needed.
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    World world;
    Window::Options o;
    // With vsync on, a frame could wait for the display's refresh and the time would measure that
    // wait.
    o.vsync = false;
    std::string why;
    auto window = Window::Open(o, why);
    if (!window) {
        state.SkipWithError(("no window: " + why).c_str());
        return;
    }
    world.CreateScene("Bench");
    BuildScene();
    {
        // The inner scope destroys the renderer before the window is reset, while the window it
        // draws into still exists.
        Renderer renderer;
        world.Step(1.f / 60.f);
        for (auto _ : state) {
            renderer.Render(window->size());
            // GL may queue commands and return early; waiting here counts the drawing itself, not
            // just its submission.
            glFinish();
        }
        state.counters["draw_calls"] = renderer.drawCalls();
    }
    window.reset();
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

}  // namespace
