#pragma once
// What input.cpp and navigation.cpp share; not for the game.

#include <glm/vec2.hpp>

namespace engine {

class GameObject;
struct Rect;

namespace input_internal {

// The topmost click target under the point (an object with an enabled image, raw image,
// button, joystick or slider), with its screen rectangle; nullptr when there is none.
GameObject* TopTarget(glm::vec2 point, glm::vec2 screen, Rect& rect);

// Called by the input state at the start of a frame, after the frame's events took effect.
void RunNavigation();
// A mouse or finger press: the keyboard focus hides.
void PointerUsed();

}  // namespace input_internal
}  // namespace engine
