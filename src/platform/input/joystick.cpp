/*
 * Turns pointer positions into a stick value that stays put between pointer events until a drag or
 * release changes it.
 */
#include "platform/input/joystick.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "platform/core/reflect.h"
#include "platform/ui/widgets.h"

namespace engine {

float Joystick::GetAxis(std::string_view name) const {
    if (name == "Horizontal" || name == "Mouse X") return value_.x;
    if (name == "Vertical") return value_.y;
    return 0.f;
}

void Joystick::Press(glm::vec2 point, const Rect& pad) {
    // Set first, since Drag ignores a pad that isn't held.
    held_ = true;
    Drag(point, pad);
}

void Joystick::Drag(glm::vec2 point, const Rect& pad) {
    if (!held_) return;
    const float radius = 0.5f * std::min(pad.width, pad.height) * handleRange;
    // The negated test also catches a NaN radius before the division.
    if (!(radius > 0.f)) {
        value_ = {0.f, 0.f};
        return;
    }
    glm::vec2 v = (point - pad.center()) / radius;
    const float len = glm::length(v);
    if (len > 1.f) v /= len;
    // Nothing is rescaled: with deadZone 0.2, length 0.19 gives 0 but 0.2 stays 0.2.
    value_ = len < deadZone ? glm::vec2(0.f) : v;
}

void Joystick::Release() {
    held_ = false;
    value_ = {0.f, 0.f};
}

REFLECT(Joystick, fields(handleRange, deadZone), methods(Release))

}  // namespace engine
