#pragma once
// The hero's intents for one frame: one value between whoever plays (the keys and controller,
// the scripted driver's named axes and buttons, the touch controls, the pilot) and the hero's
// behaviours, which read it instead of the devices. Who decides and who acts stay apart: a
// source fills the value, the controller, the movement modes, the camera and the power meters
// act on it.
//
// The value is filled once a frame, at its first read, from the world's current source: the
// devices (DeviceControls) unless a source is in use (HeroControls::Use).

#include <array>
#include <glm/vec2.hpp>
#include <string_view>

namespace game {

// A button of the controls: held, and whether it became held this frame.
struct ControlButton {
    bool held = false;
    bool pressed = false;
};

struct ControlsValue {
    glm::vec2 move{0.f};        // x to the right, y forward; each -1 … 1
    glm::vec2 cameraTurn{0.f};  // x turns the camera round the hero, y up and down
    bool run = false;
    bool sprint = false;
    ControlButton jump, punch, kick, fly, transform;
    // The arena fighter's six attacks, in the order of its buttons: the three punches, then
    // the three kicks (the buttons "Punch1" … "Punch3", "Kick1" … "Kick3").
    std::array<ControlButton, 6> attack{};
    static constexpr std::array<const char*, 6> kAttackNames{"Punch1", "Punch2", "Punch3",
                                                             "Kick1",  "Kick2",  "Kick3"};

    // The camera's axes by the names its scene fields give them ("Mouse X" and "Mouse Y" turn
    // it, "Horizontal" and "Vertical" are the move); 0 for any other name.
    float Axis(std::string_view name) const;
};

class ControlsSource {
  public:
    virtual ~ControlsSource() = default;
    // This frame's value; called at most once a frame.
    virtual void Fill(ControlsValue& out) = 0;
};

// The named axes and buttons of engine::Input: keys, mouse, controller and the scripted
// driver's axis and button commands.
class DeviceControls : public ControlsSource {
  public:
    void Fill(ControlsValue& out) override;
};

class HeroControls {
  public:
    // This frame's value in the current world (all zero without one).
    static const ControlsValue& Current();
    // `source` fills the current world's value from the next read on, in place of the devices;
    // nullptr gives the devices back. The caller keeps the source alive while it is in use.
    static void Use(ControlsSource* source);
    static ControlsSource* source();
};

}  // namespace game
