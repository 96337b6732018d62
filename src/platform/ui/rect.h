#pragma once

#include <glm/vec2.hpp>

namespace engine {

// Screen pixels, y up from the bottom-left corner of the window.
struct Rect {
    float x = 0.f, y = 0.f, width = 0.f, height = 0.f;

    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Half-open, so a point on the edge two neighbours share belongs to one of them only; an
    // empty or inverted rectangle holds nothing.
    bool Contains(glm::vec2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};

}  // namespace engine
