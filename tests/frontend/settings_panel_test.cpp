/*
 * Drives the settings panel through a loaded menu scene and checks it against two outside states:
 * the stored preferences and the engine's audio volumes. Values pass both ways, from the store to
 * the volumes and sliders, and from a slider or button back to the store and the volumes. The
 * fixture loads the scene with the panel inactive and then activates it, so tests set up
 * preferences or key bindings before opening it.
 */
#include "frontend/settings_panel.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <variant>

#include "frontend/frontend_fixture.h"
#include "frontend/saved_progress.h"
#include "platform/audio/audio.h"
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
    ~SettingsPanelTest() override {
        // The volumes are set through free functions and outlive a test, so full volume is
        // restored for whichever test runs next.
        engine::audio::SetMusicVolume(1.f);
        engine::audio::SetSoundVolume(1.f);
    }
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

TEST_F(SettingsPanelTest, StoredValuesAreNormalisedShownAndAppliedAtStart) {
    using Stored = std::variant<std::monostate, int, std::string>;
    // One stored value is tried under all three keys, so each row gives both readings. Volumes are
    // clamped to 0..100, while any nonzero integer means fullscreen: -5 gives volume 0 but
    // fullscreen on. A missing value or one of the wrong type falls back to 100 and off.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        engine::PrefStore fresh = engine::PrefStore::InMemory();
        engine::PlayerPrefs::Use(&fresh);
        // With monostate neither branch writes, which leaves the key absent.
        auto store = [&](std::string_view key) {
            if (const int* v = std::get_if<int>(&c.stored)) fresh.SetInt(key, *v);
            if (const auto* t = std::get_if<std::string>(&c.stored)) fresh.SetString(key, *t);
        };
        for (auto key :
             {SettingsKeys::kMusicVolume, SettingsKeys::kSoundVolume, SettingsKeys::kFullscreen})
            store(key);
        // Runs before the panel is opened, so the volumes checked next cannot come from the panel.
        frontend::ApplyStoredSettings();
        EXPECT_FLOAT_EQ(engine::audio::musicVolume(), c.percent / 100.f);
        EXPECT_FLOAT_EQ(engine::audio::soundVolume(), c.percent / 100.f);
        OpenPanel();
        EXPECT_FLOAT_EQ(SliderAt("MusicRow")->value(), static_cast<float>(c.percent));
        EXPECT_FLOAT_EQ(SliderAt("SoundRow")->value(), static_cast<float>(c.percent));
        EXPECT_EQ(FullscreenLabel(), c.fullscreen ? "Fullscreen: On" : "Fullscreen: Off");
        // The local store dies at the end of this pass, so the fixture's store is put back first.
        engine::PlayerPrefs::Use(&prefs);
    }
}

TEST_F(SettingsPanelTest, ChangesAreStoredUnderSettingsKeysAndAppliedAtOnce) {
    OpenPanel();
    EXPECT_THAT(prefs.Keys(), testing::IsEmpty()) << "opening the panel stores nothing";
    SliderAt("MusicRow")->SetValue(40.f);
    // The fallback of -1 tells a missing key from a stored 0, which matters for the muted sound
    // and fullscreen off below.
    EXPECT_EQ(prefs.GetInt(SettingsKeys::kMusicVolume, -1), 40);
    EXPECT_FLOAT_EQ(engine::audio::musicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(engine::audio::soundVolume(), 1.f);
    SliderAt("SoundRow")->SetValue(0.f);
    EXPECT_EQ(prefs.GetInt(SettingsKeys::kSoundVolume, -1), 0);
    EXPECT_FLOAT_EQ(engine::audio::soundVolume(), 0.f);
    Panel()->ToggleFullscreen();
    EXPECT_EQ(prefs.GetInt(SettingsKeys::kFullscreen, -1), 1);
    EXPECT_EQ(FullscreenLabel(), "Fullscreen: On");
    Panel()->ToggleFullscreen();
    EXPECT_EQ(prefs.GetInt(SettingsKeys::kFullscreen, -1), 0);
    EXPECT_EQ(FullscreenLabel(), "Fullscreen: Off");
    // The settings prefix and the names in kAll must stay apart, so that neither group can
    // overwrite the other.
    for (const std::string& key : prefs.Keys()) EXPECT_THAT(key, testing::StartsWith("settings."));
    for (const frontend::PrefKey* k : frontend::keys::kAll)
        EXPECT_THAT(std::string(k->name), testing::Not(testing::StartsWith("settings.")));

    // Reopened, the panel shows what was stored.
    Obj("/Canvas/SettingsPanel")->SetActive(false);
    // Moves the live volume away from the stored 40, so the slider can only show 40 by reading the
    // store.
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
    // The key press is acted on during a frame, so one must run before the check.
    Frames(1);
    EXPECT_FALSE(Shown("/Canvas/SettingsPanel")) << "Escape presses Close";
}

TEST_F(SettingsPanelTest, TheKeyListShowsTheKeyMapInUse) {
    // Only Jump is given here, yet the Horizontal row is still expected below with its own
    // bindings.
    engine::Input::LoadKeyMap(nlohmann::json::parse(R"({"Jump": {"positive": ["j", "pad a"]}})"));
    OpenPanel();
    // Two columns: the first half of the rows, then the rest.
    const std::string first = TextOf("/Canvas/SettingsPanel/Box/Keys");
    const std::string second = TextOf("/Canvas/SettingsPanel/Box/Keys2");
    EXPECT_THAT(first, HasSubstr("Jump: j, pad a\n"));
    EXPECT_THAT(first, HasSubstr("Horizontal: d, right / a, left; pad leftx"));
    EXPECT_THAT(second, HasSubstr("Menus, Back: Escape, pad B"));
    // The split replaces exactly one line break: rows A, B, C, D would become "A\nB" and "C\nD".
    EXPECT_EQ(first + "\n" + second, frontend::KeyListText()) << "no row lost or doubled";
}

}  // namespace
