/*
 * Checks that volume and fullscreen choices travel from the old preference store to the player's
 * settings, and from there to the audio engine and the panel's widgets. The panel tests load a
 * small menu scene, switch its panel on, drive the sliders and buttons, then read both the
 * settings and the live volumes back. Settings and volumes are reached through static calls and
 * outlast a single test, so the fixture resets them around each one. The rebinding test needs no
 * scene: it passes a key map in and examines the map returned.
 */
#include "frontend/settings_panel.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <variant>

#include "frontend/frontend_fixture.h"
#include "frontend/saved_progress.h"
#include "platform/audio/audio.h"
#include "platform/core/player_settings.h"
#include "platform/core/settings.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"

namespace {

using frontend::SettingsKeys;
using testing::HasSubstr;

// The panel as the main menu has it: the template, inactive under the canvas.
constexpr const char* kSettingsMenu = R"({"name": "MainMenu_LS3", "objects": [
  {"name": "Canvas", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
    "anchorMax": [1, 1], "sizeDelta": [0, 0]}], "children": [
    {"name": "SettingsPanel", "template": "SettingsPanel", "active": false}]}]})";

class SettingsPanelTest : public frontend_test::FrontendTest {
  protected:
    SettingsPanelTest() { ForgetPlayerSettings(); }
    ~SettingsPanelTest() override {
        engine::audio::SetMusicVolume(1.f);
        engine::audio::SetSoundVolume(1.f);
        ForgetPlayerSettings();
    }
    // Clears the player's settings and also erases the three keys from the merged settings, so
    // that a value left by an earlier test or table row cannot pass for a fresh one.
    static void ForgetPlayerSettings() {
        engine::PlayerSettings::Clear();
        for (const char* k : {"musicVolume", "soundVolume", "fullscreen"})
            engine::Settings::Erase(k);
    }
    // Loads the scene anew, where the panel starts inactive, and then activates it. The Box rows
    // that the other helpers look up are not in the scene text; they come from the panel's
    // template.
    void OpenPanel() {
        Open("MainMenu_LS3", kSettingsMenu);
        Obj("/Canvas/SettingsPanel")->SetActive(true);
    }
    frontend::SettingsPanel* Panel() {
        return Obj("/Canvas/SettingsPanel")->GetComponent<frontend::SettingsPanel>();
    }
    engine::Slider* SliderAt(const char* row) {
        return Obj(std::string("/Canvas/SettingsPanel/Box/") + row + "/Slider")
            ->GetComponent<engine::Slider>();
    }
    std::string FullscreenLabel() {
        return TextOf("/Canvas/SettingsPanel/Box/FullscreenButton/Label");
    }
};

// Older versions kept the panel's values in the store: they move to the player's settings once.
TEST_F(SettingsPanelTest, StoredValuesMoveOnceAreNormalisedShownAndAppliedAtStart) {
    using Stored = std::variant<std::monostate, int, std::string>;
    // One stored value is written under all three keys, so each row gives two readings of it. As a
    // volume it is clamped to 0..100, and nothing or a text reads as 100. As fullscreen any
    // non-zero integer is on: -5 gives 0 percent but fullscreen true.
    const struct {
        Stored stored;
        int percent;      // what the sliders show
        bool fullscreen;  // for the same value under the fullscreen key
    } cases[] = {
        {std::monostate{}, 100, false},
        {30, 30, true},
        {0, 0, false},
        {-5, 0, true},
        {250, 100, true},
        {std::string("loud"), 100, false},
    };
    const std::string_view keys[] = {SettingsKeys::kMusicVolume, SettingsKeys::kSoundVolume,
                                     SettingsKeys::kFullscreen};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        engine::PrefStore fresh = engine::PrefStore::InMemory();
        engine::PlayerPrefs::Use(&fresh);
        ForgetPlayerSettings();
        for (auto key : keys) {
            // The empty alternative matches neither branch, which leaves the store without the
            // key.
            if (const int* v = std::get_if<int>(&c.stored)) fresh.SetInt(key, *v);
            if (const auto* t = std::get_if<std::string>(&c.stored)) fresh.SetString(key, *t);
        }
        // Moving comes before applying, since applying reads the player's settings. The store must
        // end up empty even for the text value.
        frontend::MoveStoredSettings();
        EXPECT_THAT(fresh.Keys(), testing::IsEmpty()) << "read once";
        frontend::ApplyStoredSettings();
        // Checked before the panel opens, so the volume can only come from the apply call: 30
        // percent becomes 0.3.
        EXPECT_FLOAT_EQ(engine::audio::musicVolume(), c.percent / 100.f);
        EXPECT_FLOAT_EQ(engine::audio::soundVolume(), c.percent / 100.f);
        OpenPanel();
        EXPECT_FLOAT_EQ(SliderAt("MusicRow")->value(), static_cast<float>(c.percent));
        EXPECT_FLOAT_EQ(SliderAt("SoundRow")->value(), static_cast<float>(c.percent));
        EXPECT_EQ(FullscreenLabel(), c.fullscreen ? "Fullscreen: On" : "Fullscreen: Off");

        // A store key seen again (an older copy ran meanwhile) loses to the player's file.
        if (std::holds_alternative<std::monostate>(c.stored)) continue;
        // With 30 already moved, the late 55 must be dropped and its key removed. The row with
        // nothing stored is skipped because it has no moved value to win.
        fresh.SetInt(SettingsKeys::kMusicVolume, 55);
        frontend::MoveStoredSettings();
        EXPECT_EQ(SettingsKeys::MusicPercent(), c.percent);
        EXPECT_FALSE(fresh.HasKey(SettingsKeys::kMusicVolume));
        // The store in use is a local of this pass, so the fixture's own store is put back before
        // the local is destroyed.
        engine::PlayerPrefs::Use(&prefs);
    }
    engine::PlayerPrefs::Use(&prefs);
}

TEST_F(SettingsPanelTest, ChangesGoToThePlayersSettingsAndApplyAtOnce) {
    OpenPanel();
    SliderAt("MusicRow")->SetValue(40.f);
    // The fallback -1 is no valid percentage, so a value that was never written fails here instead
    // of passing as 0. The fullscreen checks below likewise use the opposite of the expected value
    // as their fallback.
    EXPECT_EQ(engine::Settings::GetInt("musicVolume", -1), 40);
    EXPECT_FLOAT_EQ(engine::audio::musicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(engine::audio::soundVolume(), 1.f);
    SliderAt("SoundRow")->SetValue(0.f);
    EXPECT_EQ(engine::Settings::GetInt("soundVolume", -1), 0);
    EXPECT_FLOAT_EQ(engine::audio::soundVolume(), 0.f);
    Panel()->ToggleFullscreen();
    EXPECT_TRUE(engine::Settings::GetBool("fullscreen", false));
    EXPECT_EQ(FullscreenLabel(), "Fullscreen: On");
    Panel()->ToggleFullscreen();
    EXPECT_FALSE(engine::Settings::GetBool("fullscreen", true));
    EXPECT_EQ(FullscreenLabel(), "Fullscreen: Off");
    EXPECT_THAT(prefs.Keys(), testing::IsEmpty()) << "nothing of the panel's is in the store";

    // Reopened, the panel shows what was set.
    Obj("/Canvas/SettingsPanel")->SetActive(false);
    // The live volume is moved away from 0.4 while the panel is hidden, so a slider at 40 proves
    // that reopening reads the settings and not the audio engine.
    engine::audio::SetMusicVolume(1.f);
    Obj("/Canvas/SettingsPanel")->SetActive(true);
    EXPECT_FLOAT_EQ(SliderAt("MusicRow")->value(), 40.f);
}

TEST_F(SettingsPanelTest, CloseAndEscapeHideThePanelWithAClick) {
    OpenPanel();
    Panel()->Close();
    EXPECT_FALSE(Shown("/Canvas/SettingsPanel"));
    EXPECT_EQ(Clicks("/Canvas/SettingsPanel"), 1);
    Obj("/Canvas/SettingsPanel")->SetActive(true);
    engine::Input::SetScreenSize({1280.f, 720.f});
    engine::Input::SetKey("escape", true);
    Frames(1);
    EXPECT_FALSE(Shown("/Canvas/SettingsPanel")) << "Escape presses Close";
}

TEST(Rebind, SetsSwapsAndRefusesByKindOfDevice) {
    using Result = frontend::Rebinding::Result;
    const nlohmann::json map = nlohmann::json::parse(R"({
      "Horizontal": {"positive": ["d"], "negative": ["a"], "axes": ["pad leftx"]},
      "Jump": {"positive": ["space", "pad a"], "negative": [], "axes": []},
      "Kick": {"positive": ["k", "mouse 1"], "negative": [], "axes": []},
      "Fly": {"positive": ["pad y"], "negative": [], "axes": []},
      "Mouse Y": {"positive": [], "negative": [], "axes": ["mouse y"]}})");
    // A new device replaces the slot's entry of its own kind: "x" ousts "space" but leaves "pad
    // a". A key in use elsewhere is swapped, so Kick gets "space" for "k". Fly has only a pad
    // button and no key to hand back, so "space" is refused, while the free "f" is simply added.
    const struct {
        frontend::KeySlot slot;
        const char* device;
        Result result;
        const char* notice;
        const char* changed;  // the map's entry for the slot's input afterwards
    } cases[] = {
        {{"Jump"}, "x", Result::Set, "Jump is x", R"(["x", "pad a"])"},
        {{"Jump"}, "pad b", Result::Set, "Jump is pad b", R"(["space", "pad b"])"},
        {{"Jump"}, "k", Result::Swapped, "Swapped: Jump is k, Kick is space", R"(["k", "pad a"])"},
        {{"Horizontal", "negative"},
         "d",
         Result::Swapped,
         "Swapped: Horizontal - is d, Horizontal + is a",
         R"(["a"])"},
        {{"Fly"},
         "space",
         Result::Refused,
         "space is Jump's already; choose another",
         R"(["pad y"])"},
        {{"Fly"}, "f", Result::Set, "Fly is f", R"(["pad y", "f"])"},
        {{"Jump"}, "space", Result::Unchanged, "Jump has space already", R"(["space", "pad a"])"},
        {{"Jump"},
         "f11",
         Result::Refused,
         "f11 is the window's own key; choose another",
         R"(["space", "pad a"])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot.Label() + " " + c.device);
        const frontend::Rebinding r = frontend::Rebind(map, c.slot, c.device);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.notice, c.notice);
        // The Horizontal row rebinds the negative side but inspects the positive one, to see that
        // the other half of the swap arrived: "d" left it and "a" took its place.
        const char* side = c.slot.input == "Horizontal" ? "positive" : c.slot.side.c_str();
        EXPECT_EQ(r.keyMap[c.slot.input][side], nlohmann::json::parse(c.changed));
        // Compares the whole map, so a refusal may not disturb other inputs either.
        if (c.result == Result::Refused || c.result == Result::Unchanged) {
            EXPECT_EQ(r.keyMap, map);
        }
    }
    std::vector<std::string> labels;
    // An input yields a second slot, marked "-", only when its negative side has keys: Horizontal
    // gives two, Jump one.
    for (const auto& k : frontend::RebindableSlots(map)) labels.push_back(k.Label());
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Fly", "Horizontal", "Horizontal -", "Jump", "Kick"}))
        << "a name fed by device axes alone has no keys to rebind";
}

TEST_F(SettingsPanelTest, TheKeyListShowsTheKeyMapInUse) {
    // Only Jump is given here, yet the list is still expected to show Horizontal and its bindings.
    engine::Input::LoadKeyMap(nlohmann::json::parse(R"({"Jump": {"positive": ["j", "pad a"]}})"));
    OpenPanel();
    // Two columns: the first half of the rows, then the rest.
    const std::string first = TextOf("/Canvas/SettingsPanel/Box/Keys");
    const std::string second = TextOf("/Canvas/SettingsPanel/Box/Keys2");
    EXPECT_THAT(first, HasSubstr("Jump: j, pad a\n"));
    EXPECT_THAT(first, HasSubstr("Horizontal: d, right / a, left; pad leftx"));
    EXPECT_THAT(second, HasSubstr("Menus, Back: Escape, pad B"));
    // The columns are split at a line break that belongs to neither, so joining them takes exactly
    // one.
    EXPECT_EQ(first + "\n" + second, frontend::KeyListText()) << "no row lost or doubled";
}

}  // namespace
