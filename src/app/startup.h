#pragma once
// What the game needs before its first scene: the build settings, the names read from them,
// the desktop's implementation of every outside service, and the hooks between layers.

#include <string>

namespace app {

void LoadSettings();
// A headless run has nobody to show a browser to: its store links are logged, never opened.
void ProvideDesktopServices(bool headless = false);
// Hooks between the platform layers that do not know each other (animation → figures' poses,
// the window's device names → the key map's check).
void ConnectLayers();
// The desktop host activity's ad methods go to the ad manager, and with `adLogFile` its
// decisions to that file (one that cannot be written is said once; the game goes on).
void ConnectAdLayer(const std::string& adLogFile);

}  // namespace app
