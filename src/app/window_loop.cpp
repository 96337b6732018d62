#include "app/window_loop.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>

#include <fmt/format.h>
#include "app/desktop_play.h"
#include "app/startup.h"

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/player_settings.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/services/ad_presenter.h"
#include "platform/services/services.h"

namespace app {

// Real time with the paused spans taken out; the world reads it for realtimeSinceStartup.
struct WindowedPlayer::Clock {
    std::function<double()> seconds;
    double start = 0;
    double pausedTotal = 0;
    std::optional<double> pausedSince;
    double last = 0;      // of the last stepped frame, on the playing clock
    double lastTick = 0;  // real time of the last pass, for the time under an ad
    // Stands still from the moment a pause began.
    double Playing() const { return pausedSince.value_or(seconds()) - start - pausedTotal; }
};

std::unique_ptr<WindowedPlayer> WindowedPlayer::Open(engine::World& world, std::string& why,
                                                     bool vsync, glm::ivec2 size) {
    engine::Window::Options o;
    o.title = engine::Settings::GetString("productName", "Brawler");
    o.vsync = vsync;
    o.width = size.x;
    o.height = size.y;
    o.pauseOnFocusLoss = engine::Settings::GetBool("pauseOnFocusLoss", true);
    auto window = engine::Window::Open(o, why);
    if (!window) return nullptr;
    std::unique_ptr<WindowedPlayer> p(new WindowedPlayer());
    p->window_ = std::move(window);
    p->renderer_ = std::make_unique<engine::Renderer>();
    engine::Window* w = p->window_.get();
    p->renderer_->Attach(world, [w] { return w->size(); });
    // The ads of the presenter service over the interface, and the screenshot notice.
    WindowedPlayer* self = p.get();
    p->renderer_->SetOverlay([self](glm::ivec2 screen) {
        std::vector<engine::Renderer::OverlayBox> boxes;
        if (auto* presenter = engine::Services::Get<engine::AdPresenter>())
            for (const engine::AdPresenter::Box& b : presenter->Layout(screen))
                boxes.push_back({b.rect, b.color, b.text, b.textPixels, b.textColor});
        if (!self->notice_.empty() && self->clock_ &&
            self->clock_->seconds() < self->noticeUntil_) {
            const float h = std::max(24.f, static_cast<float>(screen.y) / 24.f);
            boxes.push_back(
                {glm::vec4(0.f, static_cast<float>(screen.y) - h, static_cast<float>(screen.x), h),
                 glm::vec4(0.f, 0.f, 0.f, 0.6f), self->notice_, h * 0.6f});
        }
        return boxes;
    });
    // While a full-screen ad is up the clicks and keys are its own.
    p->modal_ = std::make_shared<engine::Window::Modal>(engine::Window::Modal{
        [w](glm::vec2 pixel) {
            if (auto* presenter = engine::Services::Get<engine::AdPresenter>())
                presenter->Click(pixel, w->size());
        },
        [](const std::string& key) {
            static const char* const kClose[] = {"escape", "return", "keypad enter",
                                                 "pad a",  "pad b",  "pad start"};
            auto* presenter = engine::Services::Get<engine::AdPresenter>();
            if (!presenter) return;
            for (const char* k : kClose)
                if (key == k) (void)presenter->CloseKey();
        }});
    return p;
}

// The renderer's GL objects go while its context still exists.
WindowedPlayer::~WindowedPlayer() {
    renderer_.reset();
    window_.reset();
}

void WindowedPlayer::Begin(engine::World& world, std::function<double()> seconds) {
    if (!seconds) {
        using Steady = std::chrono::steady_clock;
        seconds = [] {
            return std::chrono::duration<double>(Steady::now().time_since_epoch()).count();
        };
    }
    clock_ = std::make_shared<Clock>();
    clock_->seconds = std::move(seconds);
    clock_->start = clock_->seconds();
    clock_->lastTick = clock_->start;
    // Shared, so the world may read it after the player is gone.
    world.SetRealClock([c = clock_] { return c->Playing(); });
}

bool WindowedPlayer::paused() const {
    return window_->paused();
}

bool WindowedPlayer::Tick(engine::World& world) {
    if (!clock_) Begin(world);
    auto* presenter = engine::Services::Get<engine::AdPresenter>();
    window_->SetModal(presenter && presenter->up() ? modal_ : nullptr);
    if (!window_->PumpEvents(world)) return false;
    Clock& c = *clock_;
    const double now = c.seconds();
    const double sinceLastPass = now - c.lastTick;
    c.lastTick = now;
    const bool hold = window_->paused();
    engine::audio::SetPaused(hold);
    if (hold) {
        window_->SetPointerCaptured(false);
        if (!c.pausedSince) c.pausedSince = now;
        return true;
    }
    // Under a full-screen ad the game stands still as under a pause, and the ad's time runs.
    if (presenter && presenter->Hold(world)) {
        engine::audio::SetPaused(true);
        window_->SetPointerCaptured(false);
        // From the last pass on: the ad came up in that frame.
        if (!c.pausedSince) c.pausedSince = now - sinceLastPass;
        presenter->Advance(sinceLastPass);
        renderer_->Render(window_->size());
        window_->Swap();
        return true;
    }
    if (c.pausedSince) {
        c.pausedTotal += now - *c.pausedSince;
        c.pausedSince.reset();
    }
    const double t = now - c.start - c.pausedTotal;
    world.Step(static_cast<float>(t - c.last));
    c.last = t;
    DesktopPlayFrame(*window_);
    // Read before the swap: the picture as the player sees it, without the notice of this one.
    if (engine::Input::GetKeyDown("f12")) (void)SaveScreenshot();
    window_->Swap();
    return true;
}

std::string WindowedPlayer::SaveScreenshot() {
    namespace fs = std::filesystem;
    const std::string folder = engine::PlayerFolders::Pictures();
    const std::string stamp = StampInFolder(folder);
    std::error_code ec;
    std::string path = folder + "/brawler-" + stamp + ".png";
    for (int n = 2; fs::exists(path, ec); ++n)  // two in one second
        path = folder + "/brawler-" + stamp + "-" + std::to_string(n) + ".png";
    std::string why;
    if (!window_->SavePng(path, why)) {
        engine::Debug::LogError("Screenshot not written to " + path + ": " + why);
        notice_ = "Screenshot not written: " + why;
        path.clear();
    } else {
        engine::Debug::Log("Screenshot written: " + path);
        notice_ = "Screenshot saved: " + path;
    }
    if (clock_) noticeUntil_ = clock_->seconds() + 3.0;
    return path;
}

FrameCaps FrameCaps::FromSettings() {
    FrameCaps caps;
    auto read = [](const char* key, int fallback) {
        const int v = engine::Settings::GetInt(key, fallback);  // a wrong type says so itself
        if (v >= 0 && v <= 1000) return v;
        engine::Debug::LogWarning(
            fmt::format("Setting \"{}\" must be from 0 to 1000 frames a second, found {}; using {}",
                        key, v, fallback));
        return fallback;
    };
    caps.playing = read("frameCap", caps.playing);
    caps.background = read("backgroundFrameCap", caps.background);
    return caps;
}

double FramePacer::Next(double now, int cap) {
    if (cap <= 0) return next_ = now;
    const double interval = 1.0 / cap;
    next_ = next_ < 0 ? now + interval : std::max(next_ + interval, now);
    return next_;
}

void WindowedPlayer::Loop(engine::World& world, int64_t frames, const std::function<bool()>& stop) {
    using Steady = std::chrono::steady_clock;
    auto seconds = [] {
        return std::chrono::duration<double>(Steady::now().time_since_epoch()).count();
    };
    Begin(world, seconds);
    const FrameCaps caps = FrameCaps::FromSettings();
    FramePacer pacer;
    // Sound only for a person playing; screenshots and headless runs stay silent.
    (void)engine::audio::OpenDevice();  // without a device (logged) the game plays silent
    for (int64_t n = 0; frames < 0 || n < frames;) {
        if (engine::Application::quitRequested() || stop()) break;
        // Nothing to draw or step: sleep until something happens instead of spinning.
        if (window_->paused() || window_->minimized()) window_->WaitForEvent(100);
        if (!Tick(world)) break;
        ++n;  // paused passes count too, so a run of --frames ends even without the focus
        const bool background = !window_->focused() || MissionPaused();
        const double until = pacer.Next(seconds(), background ? caps.background : caps.playing);
        const double wait = until - seconds();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    engine::audio::CloseDevice();
}

bool WindowedPlayer::Screenshot(engine::World& world, int64_t frames, float delta,
                                const std::string& path, std::string& why) {
    frames = std::max<int64_t>(frames, 1);
    for (int64_t n = 0; n < frames; ++n) {
        // A close does not cut a screenshot run short: its frames are fixed.
        auto* presenter = engine::Services::Get<engine::AdPresenter>();
        window_->SetModal(presenter && presenter->up() ? modal_ : nullptr);
        (void)window_->PumpEvents(world);
        // A held frame draws the game as it stands, with the ad over it.
        if (!engine::StepOrHold(world, delta)) renderer_->Render(window_->size());
        // The last picture is read before it is swapped away.
        if (n + 1 < frames) window_->Swap();
    }
    const bool ok = window_->SavePng(path, why);
    window_->Swap();
    return ok;
}

}  // namespace app
