#pragma once
// The settings panel of the main menu: music and sound volumes, fullscreen on or off, and the
// keys. What the player sets goes to the player's settings (platform/core/player_settings.h:
// "musicVolume", "soundVolume", "fullscreen", "keyMap") and applies at once; ApplyStoredSettings
// applies it again when the app starts. Older versions kept the volumes and fullscreen in the
// preference store under "settings.*"; MoveStoredSettings takes them over once. The panel is the
// template assets/templates/SettingsPanel.json, put under a canvas inactive and shown by a
// button.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/game_object.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

namespace frontend {

// What the panel sets, from the settings: volumes in percent (0 … 100, 100 when not set),
// fullscreen. The store keys are where older versions kept them: integers, volumes in percent (a
// value outside is kept to the range), fullscreen 0 or 1 (anything else non-zero is on).
struct SettingsKeys {
    static constexpr std::string_view kMusicVolume = "settings.musicVolume";
    static constexpr std::string_view kSoundVolume = "settings.soundVolume";
    static constexpr std::string_view kFullscreen = "settings.fullscreen";
    static int MusicPercent();
    static int SoundPercent();
    static bool Fullscreen();
};

// Volumes to the mixer and, with `screen`, fullscreen to the window (when there is one): at
// start. Screenshot runs leave the window as asked for.
void ApplyStoredSettings(bool screen = true);

// The store's "settings.*" keys into the player's settings, where the player's file does not
// set them already; each store key is deleted once its value is safe in the file (or the file
// had its own).
void MoveStoredSettings();

// The key list a player reads: each named input with its keys and controller parts, then the
// menu keys.
std::string KeyListText();

// One side of a named input a player rebinds: the keys that push it `positive` or `negative`.
struct KeySlot {
    std::string input;
    std::string side = "positive";
    std::string Label() const;  // "Jump", "Horizontal +", "Horizontal -"
};
// The slots of a key map, in its order: each name's positive keys, and negative where it has
// them (a name fed only by device axes has none).
std::vector<KeySlot> RebindableSlots(const nlohmann::json& keyMap);

// `device` for the keys of `slot` in `keyMap` (Input::KeyMap's form): a keyboard key or mouse
// button takes the place of the slot's first key or mouse button, a controller button that of
// its first controller button (or joins the list when it has none). A device bound to another
// slot there is swapped with the one it replaces, or refused when it replaces none; F11, F12 and
// Escape (the window's keys, and the one that cancels) are refused.
struct Rebinding {
    enum class Result { Set, Swapped, Refused, Unchanged } result = Result::Unchanged;
    std::string notice;  // what the player reads
    nlohmann::json keyMap;
};
Rebinding Rebind(const nlohmann::json& keyMap, const KeySlot& slot, const std::string& device);

class SettingsPanel : public engine::Behaviour {
  public:
    engine::Ref<engine::Slider> musicSlider;  // 0 … 100
    engine::Ref<engine::Slider> soundSlider;
    engine::Ref<engine::Text> fullscreenLabel;
    engine::Ref<engine::Text> keyList;
    engine::Ref<engine::Text> keyList2;      // a second column: the list's later half when set
    engine::AudioClipRef buttonSound;        // through the panel's own audio source
    engine::Ref<engine::Text> actionLabel;   // the input chosen for rebinding, with its keys
    engine::Ref<engine::Text> rebindNotice;  // what the last rebinding did

    // Shows what is stored (and the keys in use) each time the panel opens.
    void OnEnable() override;
    // Follows F11, which changes the window without this panel; takes the key a rebinding
    // waits for.
    void Update() override;

    // The sliders' onValueChanged.
    void OnMusicVolume();
    void OnSoundVolume();
    void ToggleFullscreen();
    // Rebinding: choose the input, then the next key, mouse button or controller button pressed
    // is its new one (Escape cancels); back to the installed keys.
    void PreviousAction();
    void NextAction();
    void ChangeKey();
    void ResetKeys();
    // Escape while a rebinding waits cancels it instead.
    void Close();
    bool waitingForKey() const { return waiting_; }

  private:
    void ShowKeys();
    void ShowFullscreen(bool on);
    void ShowSlot();
    void Notice(const std::string& text);
    void Take(const std::string& device);
    bool showing_ = false;  // OnEnable filling the sliders: nothing is stored
    size_t slot_ = 0;
    bool waiting_ = false;
    uint64_t waitFrom_ = 0;      // the frame the wait began: its own key is not taken
    uint64_t cancelledAt_ = 0;   // the frame Escape cancelled: Close does not act on it too
    bool swallowClick_ = false;  // a left click taken as a key still ends as a click
};

}  // namespace frontend
