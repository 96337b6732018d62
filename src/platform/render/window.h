#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context. It turns the window's events into
// Input (keys, mouse, touches, game controllers), toggles fullscreen on F11, and reports focus
// loss and minimising to the world as an application pause (unless told not to).

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

namespace engine {

class World;

class Window {
  public:
    struct Options {
        std::string title = "Brawler";
        int width = 1280;
        int height = 720;
        bool vsync = true;  // off for screenshots and measurements
        // Focus loss, minimising and hiding pause the app; off: the game plays on behind.
        bool pauseOnFocusLoss = true;
    };
    // nullptr, with the reason in `why`, when there is no display or no GL 3.3 core context.
    static std::unique_ptr<Window> Open(const Options& options, std::string& why);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Takes every event that arrived since the last call into `world`'s input (the world must
    // be current). False once the window was closed. Escape is a key like any other: the
    // screens give it its meaning (Back, the exit dialog, pause).
    [[nodiscard]] bool PumpEvents(World& world);
    void Swap();
    // Something over the game that takes what a person does (a full-screen ad): while set,
    // presses go to it instead of the world's input, which still gets the releases, so nothing
    // stays held. `click` has the pixel (y up) where the left button or a finger was let go;
    // `keyDown` a key or controller button by its device name ("escape", "return", "pad a").
    // Focus loss still holds the loop, but the world hears of no pause: what is over the game
    // paused it already. While the app is away (paused) the presses go nowhere.
    struct Modal {
        std::function<void(glm::vec2 pixel)> click;
        std::function<void(const std::string& key)> keyDown;
    };
    void SetModal(std::shared_ptr<const Modal> modal);
    bool minimized() const;
    bool focused() const;  // has the keyboard focus
    // Mouse look: the pointer hidden and held in the window, its motion still reported, the left
    // button no longer pressing the interface.
    void SetPointerCaptured(bool captured);
    bool pointerCaptured() const;
    // Between a focus loss (or minimising) and the focus coming back, when pausing is on.
    bool paused() const;
    // Waits up to `ms` milliseconds for the next event, so a minimised game does not spin.
    void WaitForEvent(int ms);
    glm::ivec2 size() const;  // of the drawing surface, in pixels
    void SetSize(int width, int height);
    void ToggleFullscreen();
    bool fullscreen() const;
    // The window's number in its events, for code that makes events of its own.
    uint32_t id() const;

    // Whether `name` is a device name the window reports, in lower case: a key ("space",
    // "left shift", "w"), a mouse button ("mouse 0" left, "mouse 1" right, "mouse 2" middle,
    // "mouse 4" and "mouse 5" the side buttons), "mouse x", "mouse y", a controller button or
    // axis ("pad a", "pad lefttrigger"). Works without a window.
    static bool IsDeviceName(const std::string& name);

    // Writes what was drawn last (the back buffer, before Swap) as a PNG; false and `why` on
    // failure.
    [[nodiscard]] bool SavePng(const std::string& path, std::string& why) const;

  private:
    Window() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The app's screen, for settings the game applies: the first window opened, while it is open.
// Without one (headless runs, tests) there is nothing to set and fullScreen() is false.
struct Screen {
    static bool available();
    static bool fullScreen();
    static void SetFullScreen(bool on);
};

}  // namespace engine
