// Device names in the key map: the window says which exist, and the key map logs the others.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/input/input.h"
#include "platform/render/window.h"
#include "support/world_fixture.h"

namespace engine {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

TEST(KeyNames, TheWindowKnowsItsOwnNamesAndNoTypos) {
    for (const char* name :
         {"w",          "1",       ".",       "space", "left shift",       "right ctrl",
          "up",         "return",  "escape",  "f11",   "keypad 5",         "mouse 0",
          "mouse 2",    "mouse x", "mouse y", "pad a", "pad leftshoulder", "pad lefttrigger",
          "pad rightx", "pad dpup"})
        EXPECT_TRUE(Window::IsDeviceName(name)) << name;
    // Names must match in full and in lower case: "Space" and "W" fail although "space" and "w"
    // pass, and "shift" needs its side.
    for (const char* name : {"", " ", "spce", "left shif", "shift", "mouse 9", "mouse 3", "mouse",
                             "mouse z", "Space", "W", "pad", "pad q", "pad leftstick x", "ctrl+k"})
        EXPECT_FALSE(Window::IsDeviceName(name)) << '"' << name << '"';
    // Every key the window can report by a scancode's name.
    for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc) {
        const std::string n = Lower(SDL_GetScancodeName(static_cast<SDL_Scancode>(sc)));
        // SDL returns an empty name for scancodes that have none, and the empty name is refused
        // above, so these are skipped.
        if (!n.empty()) {
            EXPECT_TRUE(Window::IsDeviceName(n)) << n;
        }
    }
}

// Walks the shipped settings and the built-in defaults alike: button or axis name, then the kind
// of list, then the devices in it. If the settings file cannot be read, the parse throws and the
// test fails.
TEST(KeyNames, EveryNameInTheShippedKeyMapExists) {
    std::ifstream in(std::string(BRAWLER_ASSET_DIR) + "/settings.json");
    const nlohmann::json settings = nlohmann::json::parse(in);
    for (const nlohmann::json* map : {&settings.at("keyMap"), &Input::DefaultKeyMap()})
        for (const auto& [name, binding] : map->items())
            for (const auto& [kind, devices] : binding.items())
                for (const auto& d : devices) {
                    std::string device = d.get<std::string>();
                    // A leading minus in an "axes" entry turns the axis round and is not part of
                    // the device name: "-pad lefty" is looked up as "pad lefty".
                    if (kind == "axes" && device.starts_with('-')) device.erase(0, 1);
                    EXPECT_TRUE(Window::IsDeviceName(device)) << name << ": " << device;
                }
}

// The name check is static state in Input, so it is removed after the test; otherwise later key
// maps in the same run would be checked as well.
class KeyMapCheck : public testing_support::WorldTest {
  protected:
    ~KeyMapCheck() override { Input::SetDeviceNameCheck({}); }
};

TEST_F(KeyMapCheck, ANameOfNoKeyIsLoggedAndTheRestOfItsEntryWorks) {
    // Has to be set before the map is loaded, since the names are checked while it is read.
    Input::SetDeviceNameCheck(&Window::IsDeviceName);
    Log::Clear();
    Input::LoadKeyMap(nlohmann::json::parse(R"({
        "Jump": {"positive": ["spce", "j"]},
        "Vertical": {"positive": ["w"], "negative": ["s"], "axes": ["-pad lefty", "pad leftz"]}
    })"));
    std::vector<std::string> errors;
    for (const auto& l : Log::Lines())
        if (l.level == LogLevel::Error) errors.push_back(l.text);
    // Comparing the whole list also shows that the good names beside the bad ones log nothing.
    EXPECT_EQ(errors,
              (std::vector<std::string>{
                  R"(keyMap: "Jump": "spce" names no key, button or axis; ignored)",
                  R"(keyMap: "Vertical": "pad leftz" names no key, button or axis; ignored)"}));
    Input::SetKey("j", true);
    // The stick's -1 passes through "-pad lefty" and comes out as 1, although "pad leftz" in the
    // same list was dropped.
    Input::SetDeviceAxis("pad lefty", -1.f);
    Frames(1);
    EXPECT_TRUE(Input::GetButton("Jump"));
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.f);
}

}  // namespace
}  // namespace engine
