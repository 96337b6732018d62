#pragma once
// The settings panel of the main menu: music and sound volumes, fullscreen on or off, and the
// keys. What the player sets goes to the player's settings (platform/core/player_settings.h:
// "musicVolume", "soundVolume", "fullscreen", "keyMap") and applies at once; ApplyStoredSettings
// applies it again when the app starts. Older versions kept the volumes and fullscreen in the
// preference store under "settings.*"; MoveStoredSettings takes them over once. The panel is the
// template assets/templates/SettingsPanel.json, put under a canvas inactive and shown by a
// button.

#include <string>
#include <string_view>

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

class SettingsPanel : public engine::Behaviour {
  public:
    engine::Ref<engine::Slider> musicSlider;  // 0 … 100
    engine::Ref<engine::Slider> soundSlider;
    engine::Ref<engine::Text> fullscreenLabel;
    engine::Ref<engine::Text> keyList;
    engine::Ref<engine::Text> keyList2;  // a second column: the list's later half when set
    engine::AudioClipRef buttonSound;    // through the panel's own audio source

    // Shows what is stored (and the keys in use) each time the panel opens.
    void OnEnable() override;
    // Follows F11, which changes the window without this panel.
    void Update() override;

    // The sliders' onValueChanged.
    void OnMusicVolume();
    void OnSoundVolume();
    void ToggleFullscreen();
    void Close();

  private:
    void ShowKeys();
    void ShowFullscreen(bool on);
    bool showing_ = false;  // OnEnable filling the sliders: nothing is stored
};

}  // namespace frontend
