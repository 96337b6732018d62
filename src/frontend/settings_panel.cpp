#include "frontend/settings_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "frontend/screen_helpers.h"
#include "platform/core/player_settings.h"
#include "platform/core/reflect.h"
#include "platform/core/settings.h"
#include "platform/input/input.h"
#include "platform/input/navigation.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/window.h"
#include "platform/ui/widgets.h"

namespace frontend {
namespace {

int Percent(const char* setting) {
    return std::clamp(engine::Settings::GetInt(setting, 100), 0, 100);
}

int PercentOf(const engine::Ref<engine::Slider>& s) {
    return static_cast<int>(std::lround(std::clamp(s->value(), 0.f, 100.f)));
}

std::string Join(const nlohmann::json& list) {
    std::string out;
    if (!list.is_array()) return out;
    for (const auto& n : list) {
        if (!n.is_string()) continue;
        if (!out.empty()) out += ", ";
        out += n.get<std::string>();
    }
    return out;
}

}  // namespace

int SettingsKeys::MusicPercent() {
    return Percent("musicVolume");
}
int SettingsKeys::SoundPercent() {
    return Percent("soundVolume");
}
bool SettingsKeys::Fullscreen() {
    return engine::Settings::GetBool("fullscreen", false);
}

void MoveStoredSettings() {
    const struct {
        std::string_view key;
        const char* setting;
        bool percent;
    } moves[] = {{SettingsKeys::kMusicVolume, "musicVolume", true},
                 {SettingsKeys::kSoundVolume, "soundVolume", true},
                 {SettingsKeys::kFullscreen, "fullscreen", false}};
    for (const auto& m : moves) {
        if (!engine::PlayerPrefs::HasKey(m.key)) continue;
        const int stored = engine::PlayerPrefs::GetInt(m.key, m.percent ? 100 : 0);
        const nlohmann::json value =
            m.percent ? nlohmann::json(std::clamp(stored, 0, 100)) : nlohmann::json(stored != 0);
        // The player's file wins over an older store; the store key goes only once it is safe.
        const bool own =
            engine::PlayerSettings::Installed(m.setting) != engine::Settings::Get(m.setting);
        if (own || engine::PlayerSettings::Set(m.setting, value))
            engine::PlayerPrefs::DeleteKey(m.key);
    }
}

void ApplyStoredSettings(bool screen) {
    engine::audio::SetMusicVolume(static_cast<float>(SettingsKeys::MusicPercent()) / 100.f);
    engine::audio::SetSoundVolume(static_cast<float>(SettingsKeys::SoundPercent()) / 100.f);
    if (screen) engine::Screen::SetFullScreen(SettingsKeys::Fullscreen());
}

std::string KeyListText() {
    std::string out;
    const nlohmann::json map = engine::Input::KeyMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const nlohmann::json& b = *it;
        auto list = [&b](const char* part) {
            const auto f = b.find(part);
            return f == b.end() ? std::string() : Join(*f);
        };
        const std::string pos = list("positive"), neg = list("negative"), axes = list("axes");
        std::string line = it.key() + ":";
        if (!neg.empty())
            line += " " + pos + " / " + neg;
        else if (!pos.empty())
            line += " " + pos;
        if (!axes.empty()) line += (pos.empty() && neg.empty() ? " " : "; ") + axes;
        out += line + "\n";
    }
    for (const auto& row : engine::MenuNavigation::Keys())
        out += fmt::format("Menus, {}: {}\n", row.action, row.keys);
    if (!out.empty()) out.pop_back();
    return out;
}

void SettingsPanel::OnEnable() {
    showing_ = true;
    if (musicSlider) musicSlider->SetValue(static_cast<float>(SettingsKeys::MusicPercent()));
    if (soundSlider) soundSlider->SetValue(static_cast<float>(SettingsKeys::SoundPercent()));
    showing_ = false;
    ShowFullscreen(engine::Screen::available() ? engine::Screen::fullScreen()
                                               : SettingsKeys::Fullscreen());
    if (keyList) ShowKeys();
}

// Into two columns when the panel has a second one: the whole list in one is too tall to read
// at small window sizes.
void SettingsPanel::ShowKeys() {
    const std::string all = KeyListText();
    const auto lines = static_cast<size_t>(std::count(all.begin(), all.end(), '\n')) + 1;
    size_t cut = std::string::npos;
    for (size_t i = 0, from = 0; keyList2 && i < (lines + 1) / 2; ++i) {
        cut = all.find('\n', from);
        if (cut == std::string::npos) break;
        from = cut + 1;
    }
    keyList->text = cut == std::string::npos ? all : all.substr(0, cut);
    if (keyList2) keyList2->text = cut == std::string::npos ? "" : all.substr(cut + 1);
}

void SettingsPanel::Update() {
    if (engine::Screen::available()) ShowFullscreen(engine::Screen::fullScreen());
}

void SettingsPanel::OnMusicVolume() {
    if (showing_ || !musicSlider) return;
    const int percent = PercentOf(musicSlider);
    (void)engine::PlayerSettings::Set("musicVolume", percent);
    engine::audio::SetMusicVolume(static_cast<float>(percent) / 100.f);
}

void SettingsPanel::OnSoundVolume() {
    if (showing_ || !soundSlider) return;
    const int percent = PercentOf(soundSlider);
    (void)engine::PlayerSettings::Set("soundVolume", percent);
    engine::audio::SetSoundVolume(static_cast<float>(percent) / 100.f);
}

void SettingsPanel::ToggleFullscreen() {
    PlayClick(*this, buttonSound);
    // From what the window shows: F11 may have changed it since it was stored.
    const bool now =
        engine::Screen::available() ? engine::Screen::fullScreen() : SettingsKeys::Fullscreen();
    (void)engine::PlayerSettings::Set("fullscreen", !now);
    engine::Screen::SetFullScreen(!now);
    ShowFullscreen(!now);
}

void SettingsPanel::Close() {
    PlayClick(*this, buttonSound);
    gameObject()->SetActive(false);
}

void SettingsPanel::ShowFullscreen(bool on) {
    if (fullscreenLabel) fullscreenLabel->text = on ? "Fullscreen: On" : "Fullscreen: Off";
}

REFLECT(SettingsPanel,
        fields(musicSlider, soundSlider, fullscreenLabel, keyList, keyList2, buttonSound),
        methods(OnMusicVolume, OnSoundVolume, ToggleFullscreen, Close))

}  // namespace frontend
