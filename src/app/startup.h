#pragma once
// What the game needs before its first scene: the build settings, the names read from them,
// the desktop's implementation of every outside service, and the hooks between layers.

#include <cstdint>
#include <string>

namespace engine {
class World;
}

namespace app {

void LoadSettings();

// Makes `folder` (a failure shows when its file is written) and gives the local date and time
// as the player's files are named by: "2027-01-02_09-30-05".
std::string StampInFolder(const std::string& folder);

// This run's log file in the player's state folder (PlayerFolders::State), named by date and
// time; the oldest go so that five are left. A folder that cannot be written is one line on
// standard error, and the game runs without the file.
void OpenRunLog();
// A headless run has nobody to show a browser to: its store links are logged, never opened.
void ProvideDesktopServices(bool headless = false);
// The simulated ad networks of the "adSandbox" setting, drawing from a generator of their own
// seeded from the run's `seed`, delivering on `world`'s frames, and the desktop presentation of
// their ads.
void ProvideAdNetworks(engine::World& world, uint32_t seed);
// Hooks between the layers that do not know each other (animation → figures' poses, the
// window's device names → the key map's check, the hero's power form → the shooters' health), and
// ConnectProps.
void ConnectLayers();
// The props' calls up into the game (an explosion striking hit boxes and shooters, the objective
// text, the rescue destination) and combat's links into the props (a kicked car explodes, the
// chase's go flag). Again replaces what an earlier call connected.
void ConnectProps();
// The desktop host activity's ad methods go to the ad manager, the configuration's "no
// connection" to the splash's home promo panel, and with `adLogFile` the manager's decisions to
// that file (one that cannot be written is said once; the game goes on). Again replaces what an
// earlier call connected.
void ConnectAdLayer(const std::string& adLogFile);

}  // namespace app
