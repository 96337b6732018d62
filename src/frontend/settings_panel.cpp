/*
 * Keeps the player's volumes, fullscreen choice and key bindings in step between the stored
 * settings, the running engine and the panel's widgets. A volume or fullscreen change is stored
 * and applied within one handler. A rebinding spans frames: ChangeKey starts the wait, Update
 * picks up a device pressed in a later frame, and Take passes it to Rebind, then stores and
 * reloads the resulting map. Rebind works on a copy and touches neither settings nor panel. The
 * chosen slot is an index into RebindableSlots, which is rebuilt from the map in use whenever it
 * is needed.
 */
#include "frontend/settings_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "frontend/screen_helpers.h"
#include "platform/core/player_settings.h"
#include "platform/core/reflect.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/navigation.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/window.h"
#include "platform/ui/widgets.h"

namespace frontend {
namespace {

// A setting of 150 reads as 100 and one of -5 as 0, so the division by 100 in ApplyStoredSettings
// stays within 0 to 1.
int Percent(const char* setting) {
    return std::clamp(engine::Settings::GetInt(setting, 100), 0, 100);
}

// The reference must be set; both volume handlers test it first. A slider at 62.4 gives 62, one at
// 62.5 gives 63.
int PercentOf(const engine::Ref<engine::Slider>& s) {
    return static_cast<int>(std::lround(std::clamp(s->value(), 0.f, 100.f)));
}

// Entries that are not strings are passed over, and anything but an array gives an empty text:
// ["space", 3, "pad a"] becomes "space, pad a".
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
        // Without this test the fallback passed to GetInt would be written as if the player had
        // chosen it.
        if (!engine::PlayerPrefs::HasKey(m.key)) continue;
        const int stored = engine::PlayerPrefs::GetInt(m.key, m.percent ? 100 : 0);
        const nlohmann::json value =
            m.percent ? nlohmann::json(std::clamp(stored, 0, 100)) : nlohmann::json(stored != 0);
        // The player's file wins over an older store; the store key goes only once it is safe.
        const bool own =
            engine::PlayerSettings::Installed(m.setting) != engine::Settings::Get(m.setting);
        // When the player's value already differs from the installed one, Set is not called and
        // the old key is just dropped. If Set fails, the key stays and a later call can try again.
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
        // Axes follow keys after a semicolon, or the colon directly when there are no keys:
        // "Horizontal: d / a; x" against "Horizontal: x".
        if (!axes.empty()) line += (pos.empty() && neg.empty() ? " " : "; ") + axes;
        out += line + "\n";
    }
    for (const auto& row : engine::MenuNavigation::Keys())
        out += fmt::format("Menus, {}: {}\n", row.action, row.keys);
    // ShowKeys takes the number of line breaks plus one as the number of lines, so a trailing
    // break would count as an extra line.
    if (!out.empty()) out.pop_back();
    return out;
}

std::string KeySlot::Label() const {
    return side == "negative" ? input + " -" : input;
}

// The panel's slot index counts into this list. A two-sided "Horizontal" and a one-sided "Jump"
// give three slots: Horizontal positive, Horizontal negative, Jump positive.
std::vector<KeySlot> RebindableSlots(const nlohmann::json& keyMap) {
    std::vector<KeySlot> out;
    if (!keyMap.is_object()) return out;
    for (const auto& [name, b] : keyMap.items()) {
        const bool negative = b.contains("negative") && !b["negative"].empty();
        const bool positive = b.contains("positive") && !b["positive"].empty();
        if (!positive && !negative) continue;  // device axes only
        if (negative) {
            out.push_back({name, "positive"});
            out.push_back({name, "negative"});
        } else {
            out.push_back({name, "positive"});
        }
    }
    return out;
}

namespace {

// Names starting with "pad " are one kind and all others, keyboard and mouse alike, the second;
// Rebind replaces a name only with one of its own kind.
bool IsPad(const std::string& device) {
    return device.rfind("pad ", 0) == 0;
}

// KeySlot::Label cannot tell whether the input has a second side, so the " +" is added here, where
// the map can be looked at.
std::string SlotLabel(const nlohmann::json& map, const KeySlot& k) {
    const bool twoSided = map.contains(k.input) && map[k.input].contains("negative") &&
                          !map[k.input]["negative"].empty();
    return twoSided && k.side == "positive" ? k.input + " +" : k.Label();
}

}  // namespace

// The result starts as Unchanged and the map as a full copy, so an early return hands back the
// bindings as they were.
Rebinding Rebind(const nlohmann::json& keyMap, const KeySlot& slot, const std::string& device) {
    Rebinding r;
    r.keyMap = keyMap;
    const std::string label = SlotLabel(keyMap, slot);
    if (device == "f11" || device == "f12" || device == "escape") {
        r.result = Rebinding::Result::Refused;
        r.notice = device == "escape" ? "Escape cancels a change; " + label + " keeps its keys"
                                      : device + " is the window's own key; choose another";
        return r;
    }
    if (!r.keyMap.contains(slot.input)) return r;
    // Indexing adds a null entry when the side is missing, and the next line turns it into an
    // empty list. The reference and the iterator taken from it below point into r.keyMap, so the
    // list must not grow before the final replacement.
    nlohmann::json& list = r.keyMap[slot.input][slot.side];
    if (!list.is_array()) list = nlohmann::json::array();
    for (const auto& n : list)
        if (n == device) {
            r.notice = label + " has " + device + " already";
            return r;
        }
    // The name of the same kind it replaces.
    auto old = list.end();
    // With ["space", "pad a"], the device "pad b" selects "pad a" and "k" selects "space". With
    // ["space"] alone, "pad b" finds nothing and old stays at the end.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->is_string() && IsPad(it->get<std::string>()) == IsPad(device)) {
            old = it;
            break;
        }
    // Where else it is bound.
    for (auto& [name, b] : r.keyMap.items())
        for (const char* side : {"positive", "negative"}) {
            // Only this very slot is skipped; the other side of the same input is searched too.
            // Giving "a" to Horizontal positive ["d"] while negative holds ["a"] leaves positive
            // with "a" and negative with "d".
            if (name == slot.input && side == slot.side) continue;
            if (!b.contains(side) || !b[side].is_array()) continue;
            for (auto& n : b[side]) {
                if (n != device) continue;
                const std::string other = SlotLabel(keyMap, {name, side});
                // The slot has no name of this kind to give in exchange, and taking the device
                // could leave the other input without a binding.
                if (old == list.end()) {
                    r.result = Rebinding::Result::Refused;
                    r.notice = device + " is " + other + "'s already; choose another";
                    r.keyMap = keyMap;
                    return r;
                }
                // The other slot must receive the old name before the replacement below overwrites
                // it.
                n = *old;
                r.result = Rebinding::Result::Swapped;
                r.notice = "Swapped: " + label + " is " + device + ", " + other + " is " +
                           old->get<std::string>();
            }
        }
    if (old != list.end())
        *old = device;
    else
        list.push_back(device);
    if (r.result != Rebinding::Result::Swapped) {
        r.result = Rebinding::Result::Set;
        r.notice = label + " is " + device;
    }
    return r;
}

void SettingsPanel::OnEnable() {
    showing_ = true;
    if (musicSlider) musicSlider->SetValue(static_cast<float>(SettingsKeys::MusicPercent()));
    if (soundSlider) soundSlider->SetValue(static_cast<float>(SettingsKeys::SoundPercent()));
    showing_ = false;
    // The window's real state comes first; the stored value serves only when there is no window.
    ShowFullscreen(engine::Screen::available() ? engine::Screen::fullScreen()
                                               : SettingsKeys::Fullscreen());
    if (keyList) ShowKeys();
    // Drops a wait left over from an earlier opening, before ShowSlot, which prints "..." while
    // one is running.
    waiting_ = false;
    ShowSlot();
}

// Into two columns when the panel has a second one: the whole list in one is too tall to read
// at small window sizes.
void SettingsPanel::ShowKeys() {
    const std::string all = KeyListText();
    const auto lines = static_cast<size_t>(std::count(all.begin(), all.end(), '\n')) + 1;
    size_t cut = std::string::npos;
    // The first column gets the larger half: 7 lines allow 4 passes, so the cut falls on the
    // fourth line break and 3 lines go to the second column. Without a second column the loop does
    // not run and cut stays npos, which keeps the text whole.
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
    // The flag outlives the frame of the release as well, because the click arrives with it.
    if (swallowClick_ && !engine::Input::GetMouseButton(0) && !engine::Input::GetMouseButtonUp(0))
        swallowClick_ = false;
    if (!waiting_ || engine::Time::frameCount() <= waitFrom_) return;
    const std::vector<std::string> down = engine::Input::KeysDown();
    if (down.empty()) return;
    waiting_ = false;
    // Escape wins over other keys that went down in the same frame; otherwise the first one
    // reported is taken.
    if (std::find(down.begin(), down.end(), "escape") != down.end()) {
        cancelledAt_ = engine::Time::frameCount();
        Notice("Unchanged");
        ShowSlot();
        return;
    }
    Take(down.front());
}

void SettingsPanel::Take(const std::string& device) {
    if (device == "mouse 0") swallowClick_ = true;  // its release would press what is under it
    const auto slots = RebindableSlots(engine::Input::KeyMap());
    if (slot_ >= slots.size()) return;
    const Rebinding r = Rebind(engine::Input::KeyMap(), slots[slot_], device);
    if (r.result == Rebinding::Result::Set || r.result == Rebinding::Result::Swapped) {
        // The player's file keeps the names that differ from the installed keys.
        const nlohmann::json& installed = engine::PlayerSettings::Installed("keyMap");
        nlohmann::json own = nlohmann::json::object();
        // An installed input that lacks a part is given an empty list for it, so a missing part
        // and an empty one compare equal. An input unknown to the installed map stays null and is
        // kept as the player's own.
        for (const auto& [name, b] : r.keyMap.items()) {
            nlohmann::json base = installed.contains(name) ? installed[name] : nlohmann::json();
            for (const char* part : {"positive", "negative", "axes"})
                if (base.is_object() && !base.contains(part)) base[part] = nlohmann::json::array();
            if (b != base) own[name] = b;
        }
        // When the bindings are back to the installed ones, the override is removed instead of an
        // empty one being stored.
        if (own.empty())
            (void)engine::PlayerSettings::Reset("keyMap");
        else
            (void)engine::PlayerSettings::Set("keyMap", own);
        engine::Input::LoadKeyMap(engine::Settings::Get("keyMap"));
        if (keyList) ShowKeys();
    }
    Notice(r.notice);
    ShowSlot();
}

void SettingsPanel::PreviousAction() {
    if (waiting_) return;
    PlayClick(*this, buttonSound);
    const size_t n = RebindableSlots(engine::Input::KeyMap()).size();
    // Adding n first keeps the unsigned value from wrapping below zero: slot 0 of 3 goes to (0 + 3
    // - 1) % 3 = 2. The test on n avoids a modulo by zero.
    if (n) slot_ = (slot_ + n - 1) % n;
    ShowSlot();
}

void SettingsPanel::NextAction() {
    if (waiting_) return;
    PlayClick(*this, buttonSound);
    const size_t n = RebindableSlots(engine::Input::KeyMap()).size();
    if (n) slot_ = (slot_ + 1) % n;
    ShowSlot();
}

void SettingsPanel::ChangeKey() {
    // After "mouse 0" was taken as a key, its release over this button would otherwise start
    // another wait.
    if (waiting_ || swallowClick_) return;
    PlayClick(*this, buttonSound);
    waiting_ = true;
    waitFrom_ = engine::Time::frameCount();
    ShowSlot();
    const auto slots = RebindableSlots(engine::Input::KeyMap());
    if (slot_ < slots.size())
        Notice("Press the new key, mouse button or controller button for " +
               SlotLabel(engine::Input::KeyMap(), slots[slot_]) + " (Escape cancels)");
}

void SettingsPanel::ResetKeys() {
    if (waiting_) return;
    PlayClick(*this, buttonSound);
    (void)engine::PlayerSettings::Reset("keyMap");
    // ShowKeys and ShowSlot read the map in use, so it is reloaded before either runs.
    engine::Input::LoadKeyMap(engine::Settings::Get("keyMap"));
    if (keyList) ShowKeys();
    Notice("Keys back to the defaults");
    ShowSlot();
}

void SettingsPanel::ShowSlot() {
    if (!actionLabel) return;
    const nlohmann::json map = engine::Input::KeyMap();
    const auto slots = RebindableSlots(map);
    if (slots.empty()) return;
    // A reloaded map may have fewer slots than before; the index then falls back to the last one.
    slot_ = std::min(slot_, slots.size() - 1);
    const KeySlot& k = slots[slot_];
    actionLabel->text = SlotLabel(map, k) + ": " + (waiting_ ? "..." : Join(map[k.input][k.side]));
}

void SettingsPanel::Notice(const std::string& text) {
    if (rebindNotice) rebindNotice->text = text;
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
    // Update and Close may see the same Escape in either order. If Update came first, the frame
    // number matches and the panel stays open; if Close came first, the branch below cancels the
    // wait. Zero stands for no cancellation yet.
    if (cancelledAt_ != 0 && cancelledAt_ == engine::Time::frameCount()) return;
    if (waiting_) {  // Escape pressed Close before the wait saw it
        waiting_ = false;
        cancelledAt_ = engine::Time::frameCount();
        Notice("Unchanged");
        ShowSlot();
        return;
    }
    PlayClick(*this, buttonSound);
    gameObject()->SetActive(false);
}

void SettingsPanel::ShowFullscreen(bool on) {
    if (fullscreenLabel) fullscreenLabel->text = on ? "Fullscreen: On" : "Fullscreen: Off";
}

REFLECT(SettingsPanel,
        fields(musicSlider, soundSlider, fullscreenLabel, keyList, keyList2, buttonSound,
               actionLabel, rebindNotice),
        methods(OnMusicVolume, OnSoundVolume, ToggleFullscreen, PreviousAction, NextAction,
                ChangeKey, ResetKeys, Close))

}  // namespace frontend
