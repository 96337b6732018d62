#pragma once
// The player's own settings: settings.json in the player's config folder, read over the
// installed settings (Settings) key by key, so the package's file is never edited. Only the
// keys a player sets are taken from it, each checked:
//
//   "keyMap"             per name, as in the installed key map (a name the file leaves out
//                        keeps the installed keys)
//   "pauseOnFocusLoss"   true or false          "fullscreen"          true or false
//   "frameCap"           0 … 1000 (0: none)     "backgroundFrameCap"  0 … 1000 (0: none)
//   "musicVolume"        0 … 100 (percent)      "soundVolume"         0 … 100 (percent)
//
// A key that is none of these, or a value that does not fit, is one log line and the installed
// value stays; the file keeps it as the player wrote it. A file that is not a JSON object is
// moved aside as settings.json.corrupt-N (never deleted), with one log line. Changes are written
// at once, to a temporary file renamed over the old one, so a crash never leaves half a file.
//
// Folders: the config folder is $XDG_CONFIG_HOME/brawler, else ~/.config/brawler; the state
// folder (logs) $XDG_STATE_HOME/brawler, else ~/.local/state/brawler; the pictures folder
// XDG_PICTURES_DIR of user-dirs.dirs, else the data folder's screenshots/. UseDataFolder puts
// all three under one folder (--data-dir).

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

struct PlayerFolders {
    // Everything under `dir` (settings and controller mappings in it, logs in logs/, pictures
    // in screenshots/); empty: the XDG folders again.
    static void UseDataFolder(std::string dir);
    static std::string Config();
    static std::string State();
    static std::string Pictures();
};

class PlayerSettings {
  public:
    // Whether a device name exists ("space", "pad a"); key map names that fail it are refused.
    using NameCheck = std::function<bool(const std::string&)>;

    // Reads `path` over the settings loaded so far (the installed ones). A missing file is no
    // error: the player has changed nothing yet.
    static void Load(const std::string& path, NameCheck names = {});
    // Checks `value` as Load would, applies it and writes the file (when one was loaded).
    // False, with a log line, when the value does not fit or the file cannot be written (the
    // value then still applies for this run).
    static bool Set(const std::string& key, nlohmann::json value);
    // Back to the installed value; the key leaves the player's file.
    static bool Reset(const std::string& key);
    // The installed value of a key, as it was before the player's file was read.
    static const nlohmann::json& Installed(const std::string& key);
    static const std::string& path();
    // Forgets the file and what it set (tests).
    static void Clear();
};

}  // namespace engine
