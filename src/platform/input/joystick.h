#pragma once
// The on-screen joystick: a round pad in the interface (an object with a RectTransform). A
// pointer pressed on it drags its handle; the handle's offset from the centre, as a fraction of
// the pad's radius and kept within the unit circle, gives the axes "Horizontal" and "Mouse X"
// (x) and "Vertical" (y). Letting go, disabling or deactivating centres it again.

#include <glm/vec2.hpp>
#include <string_view>

#include "platform/core/game_object.h"
#include "platform/ui/ui_lists.h"

namespace engine {

class Joystick : public Behaviour {
  public:
    float handleRange = 1.f;  // how far the handle goes, in pad radii
    float deadZone = 0.f;     // offsets below this fraction read 0

    float GetAxis(std::string_view name) const;
    glm::vec2 value() const { return value_; }  // -1 … 1 on each axis
    bool held() const { return held_; }

    // Pointer events in screen pixels against the pad's screen rectangle.
    void Press(glm::vec2 point, const Rect& pad);
    void Drag(glm::vec2 point, const Rect& pad);
    void Release();

    void OnEnable() override { listed_.Join(this); }
    void OnDisable() override {
        Release();
        listed_.Leave();
    }

  private:
    UiListEntry<UiLists::List::Graphic> listed_;
    glm::vec2 value_{0.f};
    bool held_ = false;
};

}  // namespace engine
