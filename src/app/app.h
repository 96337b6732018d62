#pragma once
// The application shell: command line, data folder, preference store, scene list and the
// headless frame loop.
//
//   brawler [--headless] [--frames N] [--seed N] [--data-dir DIR] [--script FILE] [--delta S]
//           [--assets DIR] [--screenshot FILE] [--size WxH] [--ad-log FILE] [--help] [--version]
//           [--autoplay [--mission N | --arena N]]
//
// Without --headless the game opens a window (--size, default 1280x720) and runs on the real
// clock; with no display it says how to run headless and exits 1. --screenshot renders --frames
// frames (after the script) of --delta each and writes the last one as a PNG. The data folder is
// locked for the run: a second copy on the same folder says so and exits 1. --ad-log appends
// every decision of the ad manager to FILE, one JSON object a line; a file that cannot be written
// is said once and the game goes on.
//
// --autoplay hands the game to the built-in pilot (pilot.h): with --mission N (0-based) it plays
// that mission, with --arena N (0-based) that gang fight, without either the road of one run
// from the first scene; it prints its transcript
// and exits 0 on a win, 1 on a loss or its time-out. Headless it runs as fast as it can in frames
// of --delta; in the window at the real clock.
//
// Exit codes: 0 success; 1 a script expectation (or the first scene) failed, no window, or the
// data folder is in use; 2 usage errors (one line naming the option) and unreadable scripts.

#include <cstdint>
#include <iosfwd>
#include <string>

namespace engine {
class World;
class PrefStore;
}  // namespace engine

namespace app {

struct Options {
    bool headless = false;
    int64_t frames = -1;  // < 0: until quit
    uint32_t seed = 0;
    bool seedGiven = false;
    std::string dataDir;  // empty: the platform's data folder
    std::string script;
    float delta = 1.f / 60.f;
    std::string assets;              // empty: the built-in asset folder
    std::string screenshot;          // a PNG to write after the frames, in a window
    int width = 1280, height = 720;  // of the window
    std::string adLog;               // the ad decision log's file; empty: none
    bool autoplay = false;
    int mission = -1;                  // with autoplay: the mission to play; < 0 the road
    int arena = -1;                    // with autoplay: the gang fight to play instead
    std::ostream* pilotOut = nullptr;  // the pilot's transcript; standard output when null
};

// Fills `out` from the command line. Returns -1 when the run should go on, otherwise the exit
// code (0 after --help, 2 for usage errors); messages are already printed.
int ParseCommandLine(int argc, char** argv, Options& out);

// Changed keys reach the store's file at the end of every frame and when the app is paused.
void AttachStore(engine::World& world, engine::PrefStore& store);

int Run(const Options& options);

int Main(int argc, char** argv);

}  // namespace app
