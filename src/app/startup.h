#pragma once
// What the game needs before its first scene: the build settings, the names read from them,
// the desktop's implementation of every outside service, and the hooks between layers.

namespace app {

void LoadSettings();
void ProvideDesktopServices();
// Hooks between the platform layers that do not know each other (animation → figures' poses).
void ConnectLayers();

}  // namespace app
