// Fuzz target for the scripted driver: the input is a script, run against a small scene of the
// platform's widgets with a store in memory and at most a few hundred frames. Any input must end
// in a pass or a failure line: no crash, no hang, no sanitizer report.

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/script.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/pref_store.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kMenu = R"({"name": "Menu", "objects": [
  {"name": "Canvas", "children": [
    {"name": "Play", "components": [{"type": "Button", "onClick": [
      {"target": "/Canvas/Title", "method": "SetActive", "arg": false},
      {"target": "/Canvas/Bar", "method": "SetFillAmount", "arg": 0.5}]}]},
    {"name": "Title", "components": [{"type": "Text", "text": "Brawler \"1\""}]},
    {"name": "Bar", "components": [{"type": "Image"}]},
    {"name": "Volume", "components": [{"type": "Slider", "maxValue": 10, "value": 3}]}]}]})";

std::string& Folder() {
    static std::string dir;
    return dir;
}

// The scene files, written once to a folder of this process and removed at its exit.
void WriteScenes() {
    static const testing_support::TempDir scenes;
    const std::string& dir = scenes.path();
    std::ofstream(dir + "/Menu.json") << kMenu;
    std::ofstream(dir + "/Empty.json") << R"({"name": "Empty", "objects": []})";
    Folder() = dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        engine::Log::SetEcho(false);
        WriteScenes();
        return true;
    }();
    (void)once;
    const std::string& folder = Folder();
    engine::Log::Clear();
    engine::World world;
    world.sceneList().Add({"Menu", folder + "/Menu.json"});
    world.sceneList().Add({"Empty", folder + "/Empty.json"});
    engine::PrefStore store = engine::PrefStore::InMemory();
    std::ostringstream out, err;
    app::ScriptRunner runner(world, store, out, err);
    runner.SetFrameLimit(300);
    (void)runner.RunText(std::string_view(reinterpret_cast<const char*>(data), size),
                         "fuzz.script");
    return 0;
}
