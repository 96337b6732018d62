#pragma once
// Keyboard and game-controller navigation of the interface, on screens whose canvas holds a
// MenuNavigation, and while the game is held at time scale 0 (behind a mission's play button, in
// its pause or result dialogs, when the hero does not move). A mission that runs leaves these
// keys to the game; Escape presses only what a MenuNavigation names, so a mission keeps it:
//
//   arrows, d-pad         move the focus to the nearest widget in that direction
//   Tab, Shift+Tab        the next or previous widget in reading order (wrapping round)
//   Enter, pad A          press the focused button
//   Left/Right on a slider  move it by a tenth of its range
//   Escape, pad B         press the first of `cancelButtons` that can be pressed
//
// Widgets that take the focus: buttons that can be pressed (active, enabled, interactable) and
// enabled sliders, each only while a click at its middle would reach it, so a panel or dialog
// over a screen keeps the focus off what it covers. The focus is drawn by the renderer. It shows
// once one of the keys above is used and stays while the keyboard is in use: when the focused
// widget goes (a new screen, a hidden panel) it moves to the first reachable of
// `firstSelected`, else to the first reachable widget in draw order. A mouse or finger press
// hides it until the next navigation key.

#include <string>
#include <vector>

#include "platform/core/game_object.h"

namespace engine {

class Button;

class MenuNavigation : public Behaviour {
  public:
    // Escape / pad B: the first that can be pressed, of the last enabled navigation first
    // (scenes loaded over others are enabled later). A main menu lists its exit dialog's No
    // before its Exit button, so Escape opens the dialog and closes it again.
    std::vector<Ref<Button>> cancelButtons;
    // Where the focus goes when none is shown yet (or the focused widget went away).
    std::vector<Ref<GameObject>> firstSelected;

    void OnEnable() override;
    void OnDisable() override;

    // The object of the widget with the focus while it is shown; nullptr otherwise.
    static GameObject* focused();

    // The keys, for a key list a player reads.
    struct KeyRow {
        std::string action;
        std::string keys;
    };
    static const std::vector<KeyRow>& Keys();
};

}  // namespace engine
