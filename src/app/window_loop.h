#pragma once
// The windowed player: a window with its renderer attached to a world, the real-clock frame
// loop, and screenshots.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class World;
class Window;
class Renderer;
}  // namespace engine

namespace app {

class WindowedPlayer {
  public:
    // A window titled after the "productName" setting, drawing `world` at its render step;
    // nullptr and the reason in `why` when no window can be opened (no display, no GL 3.3).
    static std::unique_ptr<WindowedPlayer> Open(engine::World& world, std::string& why,
                                                bool vsync = true);
    ~WindowedPlayer();

    // Steps `world` with real frame deltas until the window closes, `stop` says so or `frames`
    // are done (all of them when < 0).
    void Loop(engine::World& world, int64_t frames, const std::function<bool()>& stop);
    // Steps `frames` frames of `delta` seconds each, the window's input included, then writes
    // the last picture to `path` as a PNG.
    [[nodiscard]] bool Screenshot(engine::World& world, int64_t frames, float delta,
                                  const std::string& path, std::string& why);

    engine::Window& window() { return *window_; }

  private:
    WindowedPlayer() = default;
    std::unique_ptr<engine::Window> window_;
    std::unique_ptr<engine::Renderer> renderer_;
};

}  // namespace app
