#include "app/window_loop.h"

#include <algorithm>
#include <chrono>

#include "platform/audio/audio.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace app {

std::unique_ptr<WindowedPlayer> WindowedPlayer::Open(engine::World& world, std::string& why,
                                                     bool vsync) {
    engine::Window::Options o;
    o.title = engine::Settings::GetString("productName", "Brawler");
    o.vsync = vsync;
    auto window = engine::Window::Open(o, why);
    if (!window) return nullptr;
    std::unique_ptr<WindowedPlayer> p(new WindowedPlayer());
    p->window_ = std::move(window);
    p->renderer_ = std::make_unique<engine::Renderer>();
    engine::Window* w = p->window_.get();
    p->renderer_->Attach(world, [w] { return w->size(); });
    return p;
}

// The renderer's GL objects go while its context still exists.
WindowedPlayer::~WindowedPlayer() {
    renderer_.reset();
    window_.reset();
}

void WindowedPlayer::Loop(engine::World& world, int64_t frames, const std::function<bool()>& stop) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    auto seconds = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    world.SetRealClock(seconds);
    // Sound only for a person playing; screenshots and headless runs stay silent.
    (void)engine::audio::OpenDevice();  // without a device (logged) the game plays silent
    double last = seconds();
    for (int64_t n = 0; frames < 0 || n < frames; ++n) {
        if (engine::Application::quitRequested() || stop()) break;
        if (window_->minimized()) window_->WaitForEvent(100);
        if (!window_->PumpEvents(world)) break;
        const double now = seconds();
        world.Step(static_cast<float>(now - last));
        last = now;
        window_->Swap();
    }
    engine::audio::CloseDevice();
}

bool WindowedPlayer::Screenshot(engine::World& world, int64_t frames, float delta,
                                const std::string& path, std::string& why) {
    frames = std::max<int64_t>(frames, 1);
    for (int64_t n = 0; n < frames; ++n) {
        // A close or Escape does not cut a screenshot run short: its frames are fixed.
        (void)window_->PumpEvents(world);
        world.Step(delta);
        // The last picture is read before it is swapped away.
        if (n + 1 < frames) window_->Swap();
    }
    const bool ok = window_->SavePng(path, why);
    window_->Swap();
    return ok;
}

}  // namespace app
