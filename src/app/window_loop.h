#pragma once
// The windowed player: a window with its renderer attached to a world, the real-clock frame
// loop, and screenshots.
//
// Losing focus or minimising pauses the app as a phone suspends it (setting "pauseOnFocusLoss",
// on by default): behaviours get OnApplicationPause(true), no frame is stepped, the sound holds,
// and the time away is taken out of the clocks, so nothing the game waits for sees it pass.
// Coming back resumes with OnApplicationPause(false) where it stopped. A full-screen ad of the
// presenter service (platform/services/ad_presenter.h) holds the game the same way while it is
// up, takes the clicks and keys, and is drawn over the standing picture.

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "platform/render/window.h"

namespace engine {
class World;
class Renderer;
}  // namespace engine

namespace app {

// Frames a second at most: the setting "frameCap" (60) while the window has the focus and the
// game plays, "backgroundFrameCap" (10) while it is unfocused or the mission is paused; 0 is
// no cap. A value that does not fit is one log line and the default.
struct FrameCaps {
    int playing = 60;
    int background = 10;
    static FrameCaps FromSettings();
};

// When the next frame may start: one cap's interval after the last, never earlier, and never
// catching up on frames a slow pass has lost (so a stall is no burst of frames after it).
class FramePacer {
  public:
    // The moment to sleep until after a pass that ended at `now` (seconds), with `cap` frames a
    // second (0: none, `now` itself).
    double Next(double now, int cap);

  private:
    double next_ = -1;
};

class WindowedPlayer {
  public:
    // A window titled after the "productName" setting, drawing `world` at its render step;
    // nullptr and the reason in `why` when no window can be opened (no display, no GL 3.3).
    static std::unique_ptr<WindowedPlayer> Open(engine::World& world, std::string& why,
                                                bool vsync = true,
                                                glm::ivec2 size = glm::ivec2(1280, 720));
    ~WindowedPlayer();

    // Steps `world` with real frame deltas until the window closes, `stop` says so or `frames`
    // passes are done (all of them when < 0; a paused pass waits up to 0.1 s for an event and
    // counts), sleeping between passes to hold the frame caps. Opens the sound device for its
    // length.
    void Loop(engine::World& world, int64_t frames, const std::function<bool()>& stop);

    // The loop's own steps, for Loop and for tests that drive it on a clock of their own:
    // Begin starts the clocks from `seconds` (a steady clock when empty); each Tick takes the
    // window's events and then steps one frame by the time since the last one, or none while
    // paused. Tick is false once the window was closed.
    void Begin(engine::World& world, std::function<double()> seconds = {});
    bool Tick(engine::World& world);
    bool paused() const;

    // Steps `frames` frames of `delta` seconds each, the window's input included, then writes
    // the last picture to `path` as a PNG.
    [[nodiscard]] bool Screenshot(engine::World& world, int64_t frames, float delta,
                                  const std::string& path, std::string& why);

    engine::Window& window() { return *window_; }

    // F12 in a stepped frame: the picture as drawn, to the player's pictures folder
    // (PlayerFolders::Pictures) as brawler-YYYY-MM-DD_HH-MM-SS.png, and a line on the screen
    // for a few seconds saying where. The path written, or empty (logged) on failure.
    std::string SaveScreenshot();
    const std::string& notice() const { return notice_; }

  private:
    struct Clock;
    WindowedPlayer() = default;
    std::unique_ptr<engine::Window> window_;
    std::unique_ptr<engine::Renderer> renderer_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<const engine::Window::Modal> modal_;
    std::string notice_;  // shown over the game until noticeUntil_ (real seconds)
    double noticeUntil_ = 0;
};

}  // namespace app
