#pragma once
// What input.cpp and navigation.cpp share; not for the game.

namespace engine::input_internal {

// Called by the input state at the start of a frame, after the frame's events took effect.
void RunNavigation();
// A mouse or finger press: the keyboard focus hides.
void PointerUsed();

}  // namespace engine::input_internal
