/*
 * Lays a player's JSON file over the values in Settings and writes changes back. Load sends each
 * key of the file through Apply, which checks it, remembers in `installed` the value it replaces
 * and then sets it; Set takes the same path, and Reset goes back by that memory. `player` mirrors
 * the file, refused keys included, so a save does not drop them. Settings must hold the installed
 * values before Load, because the first Apply of a key takes whatever it finds there as the
 * installed value.
 */
#include "platform/core/player_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

struct State {
    std::string dataFolder;  // --data-dir: everything under it
    std::string path;
    json player = json::object();     // the file as the player has it, unknown keys included
    json installed = json::object();  // what the player's keys replaced
    // Empty means no check: ReadNames then takes every name.
    PlayerSettings::NameCheck names;
};

State& S() {
    // Never freed, so code that runs while the process exits can still use it.
    static auto* s = new State();
    return *s;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// An XDG variable counts only as an absolute path; else `fallback` under HOME.
std::string XdgFolder(const char* variable, const char* fallback) {
    const std::string v = Env(variable);
    if (!v.empty() && v[0] == '/') return v + "/brawler";
    const std::string home = Env("HOME");
    if (!home.empty()) return home + "/" + fallback + "/brawler";
    // With neither variable usable, the path is taken as it is, without the /brawler part.
    return Application::persistentDataPath();
}

struct Range {
    int min, max;
};

const char* const kBooleans[] = {"pauseOnFocusLoss", "fullscreen"};
const std::pair<const char*, Range> kWholes[] = {{"frameCap", {0, 1000}},
                                                 {"backgroundFrameCap", {0, 1000}},
                                                 {"musicVolume", {0, 100}},
                                                 {"soundVolume", {0, 100}}};

bool ReadNames(const json& list, const std::string& action, std::string& why) {
    // The comma operator fills `why` and then returns false; the checks below use the same form.
    if (!list.is_array()) return why = "\"" + action + "\" needs lists of names", false;
    for (const json& n : list) {
        if (!n.is_string()) return why = "\"" + action + "\" needs lists of names", false;
        std::string name = n.get<std::string>();
        // One leading '-' is cut before the name is looked up, so "-pad x" is checked as "pad x".
        // The message still shows the name as written.
        if (!name.empty() && name[0] == '-') name.erase(0, 1);
        if (S().names && !S().names(name))
            return why = "\"" + action + "\": \"" + n.get<std::string>() +
                         "\" names no key, button or axis",
                   false;
    }
    return true;
}

// One name's entry: an object of positive, negative and axes lists.
bool CheckBinding(const std::string& action, const json& entry, std::string& why) {
    if (!entry.is_object())
        return why = "\"" + action + "\" needs lists of names under positive, negative and axes",
               false;
    for (const auto& [part, list] : entry.items()) {
        if (part != "positive" && part != "negative" && part != "axes")
            return why = "\"" + action + "\" has \"" + part +
                         "\"; only positive, negative and axes are read",
                   false;
        if (!ReadNames(list, action, why)) return false;
    }
    return true;
}

// Whether `value` fits `key`; `why` says what was expected when not.
bool Check(const std::string& key, const json& value, std::string& why) {
    for (const char* b : kBooleans)
        if (key == b) return value.is_boolean() || (why = "true or false", false);
    for (const auto& [name, r] : kWholes)
        if (key == name) {
            // The integer test comes first, so 60.0 and "60" are refused before get runs. Both
            // ends belong to the range: a frameCap of 1000 passes, 1001 does not.
            if (value.is_number_integer() && value.get<long long>() >= r.min &&
                value.get<long long>() <= r.max)
                return true;
            why = "a whole number from " + std::to_string(r.min) + " to " + std::to_string(r.max);
            return false;
        }
    if (key == "keyMap") {
        if (!value.is_object()) return why = "an object of input names", false;
        return true;  // its names are checked one by one
    }
    // An empty reason tells Refused that the key itself is unknown, which gets its own log line.
    why = "";
    return false;
}

void Refused(const std::string& key, const json& value, const std::string& why) {
    if (why.empty())
        Debug::LogWarning("Player settings: \"" + key + "\" is no setting a player sets; ignored");
    else
        Debug::LogWarning("Player settings: \"" + key + "\" must be " + why + ", found " +
                          value.dump() + "; keeping " + Settings::Get(key).dump());
}

// The installed key map with the player's names over it; a name that cannot be read keeps
// the installed keys.
void ApplyKeyMap(const json& player) {
    State& s = S();
    // Starts from the remembered installed map, not the current one, so names from an earlier
    // player map do not linger when a new one is applied.
    json map = s.installed.contains("keyMap") ? s.installed["keyMap"] : Settings::Get("keyMap");
    // Without an installed map every name is the game's to judge.
    const bool known = map.is_object() && !map.empty();
    if (!map.is_object()) map = json::object();
    for (const auto& [action, entry] : player.items()) {
        std::string why;
        if (known && !map.contains(action)) {
            Debug::LogWarning("Player settings: keyMap \"" + action +
                              "\" is no input the game reads; ignored");
            continue;
        }
        if (!CheckBinding(action, entry, why)) {
            Debug::LogWarning("Player settings: keyMap " + why + "; keeping its default");
            continue;
        }
        // Replaces the installed entry whole: an entry that lists only positive drops the
        // installed negative and axes of that name.
        map[action] = entry;
    }
    Settings::Set("keyMap", std::move(map));
}

// Applies one key of the player's file; false (logged) when it does not fit.
bool Apply(const std::string& key, const json& value) {
    State& s = S();
    std::string why;
    if (!Check(key, value, why)) {
        Refused(key, value, why);
        return false;
    }
    // Only the first change of a key is recorded, and before Settings is touched. With musicVolume
    // installed as 80, setting 50 and then 30 leaves 80 here, which is what Reset restores;
    // recording again would keep 50.
    if (!s.installed.contains(key)) s.installed[key] = Settings::Get(key);
    if (key == "keyMap")
        ApplyKeyMap(value);
    else
        Settings::Set(key, value);
    return true;
}

bool WriteAtomically(const std::string& path, const std::string& text) {
    std::error_code ec;
    // The error is not looked at here: if the folder cannot be made, the open below fails.
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    // write may take only part of the text, so the next turn goes on from `at`. An interrupted
    // call is retried from the same place; any other result that is not positive ends the loop as
    // a failure.
    for (size_t at = 0; ok && at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) at += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failure; its own error also counts as a
    // failed write.
    ok = ::close(fd) == 0 && ok;
    // A successful rename clears `ec`, so an error left from making the folder does not count
    // below.
    if (ok) fs::rename(tmp, path, ec);
    if (!ok || ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

bool Save() {
    State& s = S();
    if (s.path.empty()) return true;  // nothing was loaded: tests and tools keep it in memory
    if (WriteAtomically(s.path, s.player.dump(2) + "\n")) return true;
    Debug::LogError("Player settings cannot be written to " + s.path +
                    "; the change holds until the game ends");
    return false;
}

}  // namespace

void PlayerFolders::UseDataFolder(std::string dir) {
    S().dataFolder = std::move(dir);
}

std::string PlayerFolders::Config() {
    if (!S().dataFolder.empty()) return S().dataFolder;
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string PlayerFolders::State() {
    if (!S().dataFolder.empty()) return S().dataFolder + "/logs";
    return XdgFolder("XDG_STATE_HOME", ".local/state");
}

std::string PlayerFolders::Pictures() {
    const std::string fallback = Application::persistentDataPath() + "/screenshots";
    if (!S().dataFolder.empty()) return S().dataFolder + "/screenshots";
    const std::string home = Env("HOME");
    const std::string config = Env("XDG_CONFIG_HOME");
    const std::string dirs =
        (!config.empty() && config[0] == '/' ? config : home + "/.config") + "/user-dirs.dirs";
    std::ifstream in(dirs);
    std::string line;
    while (std::getline(in, line)) {
        // XDG_PICTURES_DIR="$HOME/Pictures": a quoted path, absolute or from $HOME.
        const std::string key = "XDG_PICTURES_DIR=\"";
        // The length test keeps the opening quote from passing as the closing one: a line that
        // ends right after it is one character too short.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        // With HOME=/home/me, the line XDG_PICTURES_DIR="$HOME/Pictures" gives $HOME/Pictures here
        // and /home/me/Pictures after the next step.
        std::string v = line.substr(key.size(), line.size() - key.size() - 1);
        if (v.rfind("$HOME", 0) == 0 && !home.empty())
            v = home + v.substr(5);
        else if (v.empty() || v[0] != '/')
            continue;
        // A pictures folder that is the home folder itself means "none set".
        auto bare = [](std::string p) {
            while (p.size() > 1 && p.back() == '/') p.pop_back();
            return p;
        };
        // Trailing slashes are cut from both sides, so "$HOME/" also counts as the home folder.
        // The search ends here and the fallback is used.
        if (bare(v) == bare(home)) break;
        return v;
    }
    return fallback;
}

void PlayerSettings::Load(const std::string& path, NameCheck names) {
    Clear();
    State& s = S();
    // Path and name check are stored before the file is opened: without a file a later Set still
    // knows where to write, and Apply needs the check in place.
    s.path = path;
    s.names = std::move(names);
    std::ifstream in(path);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    // The last argument turns exceptions off, so broken or empty text comes back as a discarded
    // value.
    json parsed = json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        std::error_code ec;
        std::string aside;
        // Takes the first free number, so with .corrupt-1 already there this file becomes
        // .corrupt-2.
        for (int n = 1; n < 10000; ++n) {
            aside = path + ".corrupt-" + std::to_string(n);
            if (!fs::exists(aside, ec)) break;
        }
        fs::rename(path, aside, ec);
        Debug::LogWarning("Player settings " + path + " are not a JSON object; " +
                          (ec ? "left as they are" : "moved aside as " + aside) +
                          ", using the defaults");
        return;
    }
    s.player = std::move(parsed);
    for (const auto& [key, value] : s.player.items()) (void)Apply(key, value);
}

bool PlayerSettings::Set(const std::string& key, json value) {
    State& s = S();
    // A value equal to the one in the player's file costs no write.
    if (s.player.contains(key) && s.player[key] == value) return true;
    if (!Apply(key, value)) return false;
    // Stored only after Apply took it, so a refused value does not reach the file, and moved only
    // once Apply is done with it.
    s.player[key] = std::move(value);
    return Save();
}

bool PlayerSettings::Reset(const std::string& key) {
    State& s = S();
    if (!s.player.contains(key)) return true;
    s.player.erase(key);
    // A key that was refused on load has no record; it only leaves the file.
    if (s.installed.contains(key)) {
        // A null record is erased, not set, so no null value is left behind in Settings.
        if (s.installed[key].is_null())
            Settings::Erase(key);
        else
            Settings::Set(key, s.installed[key]);
    }
    return Save();
}

const json& PlayerSettings::Installed(const std::string& key) {
    const State& s = S();
    const auto it = s.installed.find(key);
    // Without a record the key was not changed from here, so the current value is the installed
    // one. The reference may point into `installed`, which Clear replaces, so it must not be kept
    // across a Clear or Load.
    return it != s.installed.end() ? *it : Settings::Get(key);
}

const std::string& PlayerSettings::path() {
    return S().path;
}

void PlayerSettings::Clear() {
    // Drops only the records kept here. Values already passed to Settings stay in force, and from
    // now on Installed reports those.
    State& s = S();
    s.path.clear();
    s.player = json::object();
    s.installed = json::object();
    s.names = nullptr;
}

}  // namespace engine
