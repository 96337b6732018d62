#pragma once
// Named axes and buttons ("Horizontal", "Vertical", "Mouse X", "Sprint", "Run", "Jump", "Kick",
// "Fly", ...) read by the game, fed by whatever sits in front of it: the window (keys, mouse,
// touches, game controller), the scripted driver or a pilot. Nothing here knows the window
// library: devices are named by text.
//
// Device names: keys by their lower-case key name ("w", "space", "left shift", "up"), mouse
// buttons "mouse 0" (left), "mouse 1" (right), "mouse 2" (middle), controller buttons
// "pad a", "pad leftshoulder", ...; device axes "mouse x", "mouse y" (motion of the frame),
// "pad leftx", "pad lefty", "pad rightx", "pad righty", "pad lefttrigger", "pad righttrigger"
// (-1 … 1, y down as the controller reports it).
//
// The key map is the setting "keyMap": for each name, the keys that push it positive and
// negative, and the device axes that feed it (a leading '-' turns one round), e.g.
//   "Vertical": {"positive": ["w", "up"], "negative": ["s", "down"], "axes": ["-pad lefty"]}
// A name missing from the setting keeps its default (DefaultKeyMap()); a device name that names
// no key, button or axis is logged (see SetDeviceNameCheck).
//
// Everything that arrives between frames (or during one) takes effect at the start of the next
// frame, in arrival order, so a press and release within one frame is still seen as a press.
// The state belongs to the current world; without one every query answers nothing.

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Button;
class Joystick;

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.f};  // screen pixels, y up from the bottom-left corner
    TouchPhase phase = TouchPhase::Began;
};

class Input {
  public:
    // ---- what the game reads ----
    // -1 … 1 for keys and controller axes; the mouse axes give the frame's motion × 0.1.
    static float GetAxis(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);  // became held this frame
    static bool GetButtonUp(std::string_view name);    // was let go this frame
    static bool GetKey(std::string_view key);
    static bool GetKeyDown(std::string_view key);
    static bool GetKeyUp(std::string_view key);
    // Every key, mouse button and controller button that went down this frame, by device name.
    static std::vector<std::string> KeysDown();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Screen pixels, y up from the bottom-left corner (z is 0).
    static glm::vec3 mousePosition();
    static int touchCount();
    static Touch GetTouch(int index);  // a default touch for an index out of range

    // The interface state the renderer draws: the button under the mouse and the one held down.
    static Button* hoveredButton();
    static Button* pressedButton();

    // ---- what devices and drivers feed ----
    static void SetKey(std::string_view key, bool down);
    static void SetMouseButton(int button, bool down);
    static void SetMousePosition(glm::vec2 position);  // y up
    static void AddMouseMotion(glm::vec2 delta);       // y up
    static void SetDeviceAxis(std::string_view axis, float value);
    // By name, beside the devices: the driver's and the pilot's hands. An axis keeps its value
    // until set again; the larger of it and the devices' value counts.
    static void SetAxis(std::string_view name, float value);
    static void SetButton(std::string_view name, bool down);
    // Pointers (the mouse is pointer -1, touches their finger id): a press and release on the
    // same interactable button clicks it; a press on a joystick drags it until release, and one
    // on a slider sets its value and drags it.
    static void PointerDown(int id, glm::vec2 position);
    static void PointerMove(int id, glm::vec2 position);
    static void PointerUp(int id, glm::vec2 position);
    // The window's size in pixels, for hit tests.
    static void SetScreenSize(glm::vec2 size);
    static glm::vec2 screenSize();

    // Replaces the key map (the format above); entries that cannot be read are logged and keep
    // their defaults.
    static void LoadKeyMap(const nlohmann::json& keyMap);
    // Tells key-map loading which device names exist (the window knows them); a key map entry
    // naming none of them is logged and dropped. Without a check every name is taken.
    static void SetDeviceNameCheck(std::function<bool(const std::string&)> check);
    static const nlohmann::json& DefaultKeyMap();
    // The key map in use, in the format above (every name with its three lists), for showing to
    // a player; the default without a world.
    static nlohmann::json KeyMap();
};

}  // namespace engine
