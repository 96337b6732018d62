#pragma once
// What the desktop window adds to a mission: Escape (or a controller's Start, the button
// "Pause") is the pause button, and on the pause panel the resume button; the pointer is
// captured for mouse look while a mission plays and let go whenever a dialog, the pause or the
// held start needs it.

namespace engine {
class Window;
}

namespace app {

// True while a mission is being played: the in-game pause button shown and the clock running.
bool MissionPlaying();

// True while the pause panel of a mission is up.
bool MissionPaused();

// The pause key: presses the shown pause button, or the pause panel's resume button. False when
// neither is up (menus, result dialogs, the held start).
bool PressPauseKey();

// After each stepped frame of the window: the pause key, then the pointer capture.
void DesktopPlayFrame(engine::Window& window);

}  // namespace app
