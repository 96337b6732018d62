#pragma once
// What the game needs before its first scene: the build settings, the names read from them,
// and the desktop's implementation of every outside service.

namespace app {

void LoadSettings();
void ProvideDesktopServices();

}  // namespace app
