/*
 * Opens an SDL window with an OpenGL 3.3 core context and turns its events into the game's input.
 * Open either returns a ready window or gives the reason it could not. After that the main loop
 * calls PumpEvents, draws and calls Swap. PumpEvents sends keys, mouse, fingers and controllers to
 * Input, or to the modal while one is set, and tells the world about pauses. Positions are turned
 * into drawing-surface pixels with y up, the same space the interface is drawn in.
 */
#include "platform/render/window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/player_settings.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace engine {

namespace {
// The window the Screen functions act on: the first one opened, until it is destroyed. It is not
// owned here.
Window* g_screen = nullptr;
}  // namespace

// Owns the SDL handles. Open can give up at any step, so each handle may still be null when this
// is destroyed.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool controllers = false;
    // Follows focus even while a modal is up; PumpEvents then holds back the modal's clicks and
    // key presses.
    bool paused = false;
    bool pauseOnFocusLoss = true;
    bool quit = false;
    bool captured = false;  // the pointer held for mouse look
    std::shared_ptr<const Modal> modal;
    // Keyed by instance id, which is what SDL's removal event carries.
    std::map<SDL_JoystickID, SDL_GameController*> pads;

    // Goes from the dependent to what it depends on: controllers before their subsystem, the
    // context before its window.
    ~Impl() {
        for (auto& [id, pad] : pads) SDL_GameControllerClose(pad);
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        // The video subsystem stays up for the process: starting it again for a later window
        // now and then finds no display connection.
        if (controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // Window coordinates (y down) to drawing-surface pixels, y up.
    glm::vec2 ToScreen(float x, float y) const {
        // A window of 800 x 600 with a surface of 1600 x 1200 turns (100, 50) into (200, 1100).
        // The sizes are held at 1 or more, so an empty window does not divide by zero.
        int ww = 1, wh = 1, dw = 1, dh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        const float sx = static_cast<float>(dw) / static_cast<float>(std::max(ww, 1));
        const float sy = static_cast<float>(dh) / static_cast<float>(std::max(wh, 1));
        return {x * sx, static_cast<float>(dh) - y * sy};
    }

    void Pause(World& world, bool p) {
        // One minimize can bring several events, lost focus and hidden among them; only the first
        // changes anything. With pauseOnFocusLoss off no pause starts, but a resume would still
        // get through.
        if (p == paused || (p && !pauseOnFocusLoss)) return;
        paused = p;
        // Something over the game holds it already and told it (a full-screen ad): the game
        // hears of one pause, as a phone's app under an ad does.
        if (!modal) world.SendApplicationPause(p);
    }
};

namespace {

// Null gives an empty string. The lambda takes unsigned char because std::tolower is undefined for
// negative values.
std::string Lower(const char* s) {
    std::string out = s ? s : "";
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// SDL numbers the mouse buttons left 1, middle 2, right 3; the game says left 0, right 1,
// middle 2.
int MouseButtonNumber(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            // Further buttons such as 4 and 5 keep SDL's number, which is why IsDeviceName takes 4
            // and 5 but not 3.
            return b;
    }
}

// The player's own mappings, over SDL's built-in ones, for controllers SDL does not know.
void LoadControllerMappings() {
    const std::string path = PlayerFolders::Config() + "/gamecontrollerdb.txt";
    // Having no such file is the normal case and is not reported.
    if (SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb")) {
        // The 1 hands the file to SDL, which closes it whether or not the read succeeds.
        const int n = SDL_GameControllerAddMappingsFromRW(file, 1);
        if (n < 0)
            Debug::LogWarning("Controller mappings in " + path + " not read: " + SDL_GetError());
        else
            Debug::Log(fmt::format("Controller mappings: {} from {}", n, path));
    }
}

}  // namespace

// On failure returns null with the reason in `why`; the unique_ptr then frees whatever was already
// made. On success the new context is current on this thread.
std::unique_ptr<Window> Window::Open(const Options& o, std::string& why) {
    // SDL falls back to an invisible offscreen surface when there is no display; that is no
    // window for a player, unless someone asked for a driver by name.
    const bool driverAsked = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!driverAsked && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    // Copied into a string, because it is still needed for the message after the subsystem is shut
    // down. The check is there because a std::string must not be built from null.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!driverAsked && (driver == "offscreen" || driver == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        why = "no display (only SDL's " + driver + " video driver starts)";
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    w->impl_ = std::make_unique<Impl>();
    Impl& m = *w->impl_;
    // A game without controllers still runs, so a failure here is only remembered. The flag also
    // decides whether the destructor stops the subsystem.
    m.controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (m.controllers) LoadControllerMappings();
    m.pauseOnFocusLoss = o.pauseOnFocusLoss;
    // The click that brings the window to the front also reaches the interface.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL reads these when the window and context are created, so they must be set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    m.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(o.width, 1), std::max(o.height, 1),
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!m.window) {
        why = SDL_GetError();
        return nullptr;
    }
    m.gl = SDL_GL_CreateContext(m.window);
    if (!m.gl) {
        why = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // Needs a current context, which SDL_GL_CreateContext has just made. Versions are counted as
    // major * 10 + minor, so 31 is reported as 3.1.
    if (epoxy_gl_version() < 33) {
        why = "OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version() / 10) +
              "." + std::to_string(epoxy_gl_version() % 10);
        return nullptr;
    }
    // Applies to the current context. A refusal by the driver is ignored, as the window works
    // either way.
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    // A second window does not take over from the first.
    if (!g_screen) g_screen = w.get();
    return w;
}

// Only the shared pointer is cleared here; the SDL handles go with impl_ afterwards.
Window::~Window() {
    if (g_screen == this) g_screen = nullptr;
}

bool Screen::available() {
    return g_screen != nullptr;
}

// False when there is no window, as in headless runs.
bool Screen::fullScreen() {
    return g_screen && g_screen->fullscreen();
}

// Toggles only when the state differs, so repeated calls are harmless. Unlike F11, this does not
// store the choice in the player's settings.
void Screen::SetFullScreen(bool on) {
    if (g_screen && g_screen->fullscreen() != on) g_screen->ToggleFullscreen();
}

// Handles all waiting events without blocking. Returns false once the player has asked to quit,
// and keeps doing so on later calls.
bool Window::PumpEvents(World& world) {
    Impl& m = *impl_;
    // Set before any event, so positions handled below are read against the present size.
    Input::SetScreenSize(glm::vec2(size()));
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // The loop goes on, so events queued behind the quit are still handled.
                m.quit = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        m.Pause(world, true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                        m.Pause(world, false);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        Input::SetScreenSize(glm::vec2(size()));
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Holding a key makes the system repeat it; only the first press counts, so a held
                // F11 toggles once.
                if (e.key.repeat) break;
                const bool down = e.type == SDL_KEYDOWN;
                // Comes before the modal check, so it works over a modal too. The key is still
                // reported as f11 afterwards.
                if (down && e.key.keysym.sym == SDLK_F11) {
                    ToggleFullscreen();
                    (void)PlayerSettings::Set("fullscreen", fullscreen());  // for the next start
                }
                const std::string key = Lower(SDL_GetKeyName(e.key.keysym.sym));
                // Only presses are kept from the game. A release goes on to Input, so a key held
                // when the modal appeared does not stay down.
                if (down && m.modal) {
                    if (m.modal->keyDown && !m.paused) m.modal->keyDown(key);
                    break;
                }
                Input::SetKey(key, down);
                break;
            }
            case SDL_MOUSEMOTION: {
                // SDL also sends mouse events made from touches; the finger events cover those.
                if (e.motion.which == SDL_TOUCH_MOUSEID || m.modal) break;
                const glm::vec2 p =
                    m.ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                Input::SetMousePosition(p);
                // Negated because SDL counts y downward: a move of 5 down arrives as -5. The
                // motion stays in SDL's units and is not scaled to pixels.
                Input::AddMouseMotion(
                    {static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)});
                // Pointer id -1 stands for the mouse. Finger ids are masked to 0 or more, so the
                // two do not clash. The interface hears of moves only while the left button is
                // held.
                if ((e.motion.state & SDL_BUTTON_LMASK) && !m.captured) Input::PointerMove(-1, p);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the finger events say it
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                const glm::vec2 p =
                    m.ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                if (m.modal) {
                    // A modal is clicked on release, not on press, and not while the window is
                    // paused.
                    if (!down && e.button.button == SDL_BUTTON_LEFT && m.modal->click && !m.paused)
                        m.modal->click(p);
                    // As with keys, releases still pass, so a button held when the modal appeared
                    // is let go.
                    if (!down) Input::SetMouseButton(MouseButtonNumber(e.button.button), false);
                    break;
                }
                // Set ahead of the button, so the press is read at the place it happened.
                Input::SetMousePosition(p);
                Input::SetMouseButton(MouseButtonNumber(e.button.button), down);
                // A captured pointer looks around and strikes; it presses no interface.
                if (e.button.button == SDL_BUTTON_LEFT && !m.captured)
                    down ? Input::PointerDown(-1, p) : Input::PointerUp(-1, p);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                const glm::vec2 s(size());
                // Finger positions run from 0 to 1 with y down: (0.25, 0.25) on 800 x 600 becomes
                // (200, 450).
                const glm::vec2 p{e.tfinger.x * s.x, (1.f - e.tfinger.y) * s.y};
                // Finger ids are 64-bit; the low bits tell the fingers of one touch apart.
                const int id = static_cast<int>(e.tfinger.fingerId & 0x3fffffff);
                if (m.modal) {
                    if (e.type == SDL_FINGERUP && m.modal->click && !m.paused) m.modal->click(p);
                    break;
                }
                if (e.type == SDL_FINGERDOWN) Input::PointerDown(id, p);
                if (e.type == SDL_FINGERMOTION) Input::PointerMove(id, p);
                if (e.type == SDL_FINGERUP) Input::PointerUp(id, p);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                // The added event carries a device index, which can shift as devices come and go,
                // so the controller is stored under its instance id. One that does not open is
                // skipped.
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                    m.pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                // A controller that could not be opened is not in the map.
                if (auto it = m.pads.find(e.cdevice.which); it != m.pads.end()) {
                    SDL_GameControllerClose(it->second);
                    m.pads.erase(it);
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                // Gives names such as "pad a", the form IsDeviceName checks.
                const std::string key =
                    "pad " + Lower(SDL_GameControllerGetStringForButton(
                                 static_cast<SDL_GameControllerButton>(e.cbutton.button)));
                const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
                // The same rule as for keys: the modal takes the presses, and releases go on to
                // Input.
                if (down && m.modal) {
                    if (m.modal->keyDown && !m.paused) m.modal->keyDown(key);
                    break;
                }
                Input::SetKey(key, down);
                break;
            }
            case SDL_CONTROLLERAXISMOTION:
                // SDL gives -32768 to 32767, so full travel one way is exactly 1 and the other way
                // a hair beyond -1. Axes are passed on under a modal too.
                Input::SetDeviceAxis(
                    "pad " + Lower(SDL_GameControllerGetStringForAxis(
                                 static_cast<SDL_GameControllerAxis>(e.caxis.axis))),
                    static_cast<float>(e.caxis.value) / 32767.f);
                break;
            default:
                break;
        }
    }
    return !m.quit;
}

// Null gives the input back to the game. The window shares ownership, so the modal lives at least
// as long as it is set.
void Window::SetModal(std::shared_ptr<const Modal> modal) {
    impl_->modal = std::move(modal);
}

// Holds the pointer for mouse look. While it is held, clicks and drags no longer reach the
// interface, but buttons and motion still go to Input.
void Window::SetPointerCaptured(bool captured) {
    Impl& m = *impl_;
    if (captured == m.captured) return;
    // Without relative mouse mode (some drivers) the pointer stays free and the motion still
    // turns the view.
    if (SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) != 0 && captured) return;
    // Reached when SDL agreed, and on any release even if SDL refused it, so the flag cannot stay
    // stuck on.
    m.captured = captured;
}

bool Window::pointerCaptured() const {
    return impl_->captured;
}

bool Window::minimized() const {
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_MINIMIZED) != 0;
}

bool Window::focused() const {
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// The state Pause keeps, not the window's focus: with pauseOnFocusLoss off it stays false in the
// background.
bool Window::paused() const {
    return impl_->paused;
}

// Tells whether `name` is one that PumpEvents can report, so a key binding can be checked before
// use. Keep it in step with the names built there.
bool Window::IsDeviceName(const std::string& name) {
    // The window reports every name in lower case; "Space" would never match.
    if (name != Lower(name.c_str())) return false;
    // Returns what follows the prefix, or null if the name does not start with it: "pad a" with
    // "pad " gives "a".
    auto rest = [&](const char* prefix) -> const char* {
        const size_t n = std::strlen(prefix);
        return name.compare(0, n, prefix) == 0 ? name.c_str() + n : nullptr;
    };
    // The length check also keeps out the empty rest, since strchr would find the closing zero
    // byte in the list.
    if (const char* m = rest("mouse "))
        return std::strlen(m) == 1 && std::strchr("01245xy", m[0]) != nullptr;
    if (const char* p = rest("pad "))
        return SDL_GameControllerGetButtonFromString(p) != SDL_CONTROLLER_BUTTON_INVALID ||
               SDL_GameControllerGetAxisFromString(p) != SDL_CONTROLLER_AXIS_INVALID;
    // Printable keys are named by their one character; the rest by their scancode's name,
    // which is what SDL_GetKeyName gives for them (compared without case).
    if (name.size() == 1)
        return std::isprint(static_cast<unsigned char>(name[0])) && name[0] != ' ';
    // Reached by longer names such as "space" or "f11".
    return SDL_GetScancodeFromName(name.c_str()) != SDL_SCANCODE_UNKNOWN;
}

// With no event to fill, SDL leaves the event in the queue, so the next PumpEvents still gets it.
// Returns after `ms` milliseconds at the latest.
void Window::WaitForEvent(int ms) {
    SDL_WaitEventTimeout(nullptr, ms);
}

uint32_t Window::id() const {
    return SDL_GetWindowID(impl_->window);
}

// The back buffer's content is undefined after this, so SavePng has to come before it.
void Window::Swap() {
    SDL_GL_SwapWindow(impl_->window);
}

// In pixels of the drawing surface, which on a high-density display can be more than the window's
// own units.
glm::ivec2 Window::size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return {w, h};
}

// Takes window units, so size() may afterwards report other numbers.
void Window::SetSize(int width, int height) {
    SDL_SetWindowSize(impl_->window, width, height);
}

// SDL's desktop flag contains the plain fullscreen bit, so this is true for either kind.
bool Window::fullscreen() const {
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// Desktop fullscreen covers the screen without changing the display's mode.
void Window::ToggleFullscreen() {
    SDL_SetWindowFullscreen(impl_->window, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Saves the frame just drawn, so call it after drawing and before Swap, with this window's context
// current. On failure returns false with the reason in `why`.
bool Window::SavePng(const std::string& path, std::string& why) const {
    const glm::ivec2 s = size();
    if (s.x <= 0 || s.y <= 0) return why = "the window has no size", false;
    const auto row = static_cast<size_t>(s.x) * 4;
    std::vector<uint8_t> gl(row * static_cast<size_t>(s.y)), png(gl.size());
    // The buffer's rows have no padding, and GL is told so.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, s.x, s.y, GL_RGBA, GL_UNSIGNED_BYTE, gl.data());
    // GL delivers the bottom row first and a PNG starts at the top: with a height of 3, row 0
    // comes from row 2.
    for (int y = 0; y < s.y; ++y)
        std::memcpy(&png[static_cast<size_t>(y) * row], &gl[static_cast<size_t>(s.y - 1 - y) * row],
                    row);
    // Starts at 3 and steps by 4 to reach only alpha. Blending leaves odd alpha values in the
    // framebuffer, which would show as holes in the picture.
    for (size_t i = 3; i < png.size(); i += 4) png[i] = 255;  // what the player saw is opaque
    // The surface uses the memory of `png` without copying, so the vector must outlive it. Freeing
    // the surface leaves the pixels alone.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        png.data(), s.x, s.y, 32, static_cast<int>(row), SDL_PIXELFORMAT_RGBA32);
    if (!surface) return why = SDL_GetError(), false;
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok) why = IMG_GetError();
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace engine
