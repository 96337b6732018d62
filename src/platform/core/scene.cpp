/*
 * Answers questions about scenes and about where the game's data lives. Scene lookups split a path
 * or search the build list, while the SceneManager calls pass straight to the current World, which
 * does the loading itself. The Application functions share one static AppPaths record: each folder
 * is worked out on first request and then kept, unless a setter has stored one first. The asset
 * search tries the environment, then folders relative to the executable, then the configured
 * install folder, and ends with an empty string plus a message when none fits.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace engine {

std::string SceneRef::ToString() const {
    if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    return std::get<std::string>(v);
}

// Matches the first path segment against root names and hands the remainder to Transform::Find, so
// "/Root/A/B" looks for root "Root" and then "A/B" below it. Roots may share a name: when one
// lacks the remainder, the loop goes on to the next.
GameObject* Scene::FindPath(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
    for (GameObject* r : roots())
        if (r->name == first)
            if (Transform* t = r->transform()->Find(rest)) return t->gameObject();
    return nullptr;
}

// With duplicate names the lowest index wins; an unknown name gives -1, which Get turns into null.
int SceneList::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<int>(i);
    return -1;
}

const SceneList::Entry* SceneList::Get(int index) const {
    // The sign test must come before the cast, since a negative index would become a huge size_t.
    // The returned pointer points into entries_, so a later Add or Set can invalidate it.
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return nullptr;
    return &entries_[static_cast<size_t>(index)];
}

const SceneList::Entry* SceneList::Find(const SceneRef& r, int* indexOut) const {
    int i =
        std::holds_alternative<int>(r.v) ? std::get<int>(r.v) : IndexOf(std::get<std::string>(r.v));
    // Written even when the lookup fails: -1 for an unknown name, or the caller's own number when
    // that is out of range. Test the returned pointer, not the index.
    if (indexOut) *indexOut = i;
    return Get(i);
}

void SceneManager::LoadScene(const SceneRef& which, LoadSceneMode mode) {
    World::current().RequestLoad(which, mode);
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const SceneRef& which,
                                                             LoadSceneMode mode) {
    return World::current().LoadSceneAsync(which, mode);
}
std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const SceneRef& which) {
    return World::current().UnloadSceneAsync(which);
}
Scene* SceneManager::GetActiveScene() {
    return World::current().activeScene();
}
Scene* SceneManager::GetSceneByName(std::string_view name) {
    return World::current().FindScene(std::string(name));
}
int SceneManager::sceneCount() {
    int n = 0;
    World& w = World::current();
    // The DontDestroyOnLoad scene sits in the same list but is not counted.
    for (auto& s : w.scenes())
        if (s.get() != w.dontDestroyScene()) ++n;
    return n;
}
int SceneManager::sceneCountInBuildSettings() {
    return static_cast<int>(World::current().sceneList().size());
}

namespace {
struct AppPaths {
    // Unset means nobody has looked yet; an empty string means the search found nothing, so a
    // failed search is neither repeated nor reported again.
    std::optional<std::string> assets;  // looked up at first use unless set before
    std::string persistent;
    bool quit = false;
};
AppPaths& paths() {
    static AppPaths p;
    return p;
}

// Packaged files are read through file addresses, which have no current folder: a relative
// folder would be looked up from the root.
std::string Absolute(const std::string& p) {
    // Empty stands for "no folder" and must stay empty instead of turning into the current folder.
    if (p.empty()) return p;
    std::error_code ec;
    // From /home/u, "./data/" becomes "/home/u/data/" and the loop below cuts it to
    // "/home/u/data". The size test there keeps a bare "/" intact.
    std::string out = std::filesystem::absolute(p, ec).lexically_normal().string();
    if (ec) return p;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Where an install puts the data, as the build was configured: relative to the game's and the
// tools' folders (so a moved install still finds it), and the configured folder itself.
#ifndef BRAWLER_DATA_FROM_GAME
#define BRAWLER_DATA_FROM_GAME "../share/brawler"
#endif
#ifndef BRAWLER_DATA_FROM_TOOLS
#define BRAWLER_DATA_FROM_TOOLS BRAWLER_DATA_FROM_GAME
#endif
#ifndef BRAWLER_DATA_INSTALLED
#define BRAWLER_DATA_INSTALLED ""
#endif

// BRAWLER_ASSETS (a folder), else a folder holding settings.json: beside the executable as
// installed (<games>/brawler, <tools>/x -> <data>) or in a build tree (<build>/brawler and
// <build>/tools/x, <build>/tests/x -> <build>/assets), else the configured install folder. Empty,
// after one line on standard error saying where it looked, when there is none.
std::string FindAssetFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A non-empty variable decides the matter: if it is not a folder the search stops here instead
    // of falling back to another one. Unlike the candidates below, it is not checked for
    // settings.json.
    if (const char* e = std::getenv("BRAWLER_ASSETS"); e && *e) {
        if (fs::is_directory(e, ec)) return Absolute(e);
        std::cerr << "brawler: BRAWLER_ASSETS names " << e
                  << ", which is not a folder; set it to the asset folder or pass --assets DIR\n";
        return {};
    }
    // The link gives the executable's real location, so the result does not depend on the folder
    // the game was started from.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::cerr << "brawler: cannot tell where the executable is (" << ec.message()
                  << "), so no asset folder was found; pass --assets DIR or set BRAWLER_ASSETS\n";
        return {};
    }
    std::vector<fs::path> candidates;
    // For /opt/games/brawler, "../share/brawler" gives /opt/share/brawler and "assets" gives
    // /opt/games/assets. Order matters, as the first folder that fits is taken.
    for (const char* relative :
         {BRAWLER_DATA_FROM_GAME, BRAWLER_DATA_FROM_TOOLS, "assets", "../assets"})
        candidates.push_back((exe.parent_path() / relative).lexically_normal());
    if (*BRAWLER_DATA_INSTALLED) candidates.emplace_back(BRAWLER_DATA_INSTALLED);
    std::string tried;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const fs::path& dir = candidates[i];
        // Compares with earlier candidates only. By default the game and tools paths are equal, so
        // the second is skipped and the message names the folder once.
        if (std::find(candidates.begin(), candidates.begin() + i, dir) != candidates.begin() + i)
            continue;
        if (fs::is_regular_file(dir / "settings.json", ec)) return dir.string();
        tried += (tried.empty() ? "" : ", ") + dir.string();
    }
    std::cerr << exe.filename().string() << ": no asset folder (one holding settings.json) in "
              << tried << "; pass --assets DIR or set BRAWLER_ASSETS\n";
    return {};
}
}  // namespace

const std::string& Application::assetPath() {
    auto& p = paths();
    if (!p.assets) p.assets = FindAssetFolder();
    return *p.assets;
}
// Called before the first assetPath, this prevents the search altogether.
void Application::SetAssetPath(std::string p) {
    paths().assets = Absolute(p);
}
const std::string& Application::persistentDataPath() {
    auto& p = paths();
    // Empty means not yet chosen, so the environment is read once and the result kept.
    // HOME=/home/u gives /home/u/.local/share/brawler.
    if (p.persistent.empty()) {
        // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && xdg[0] == '/') {
            p.persistent = std::string(xdg) + "/brawler";
        } else if (home && *home) {
            p.persistent = std::string(home) + "/.local/share/brawler";
        } else {
            std::error_code ec;
            const std::filesystem::path here = std::filesystem::current_path(ec);
            p.persistent = (ec ? std::filesystem::path(".") : here).string() + "/brawler-data";
            Debug::LogWarning(
                "Neither XDG_DATA_HOME (an absolute path) nor HOME is set: saves go to " +
                p.persistent + " (--data-dir DIR chooses another folder)");
        }
    }
    return p.persistent;
}
// Stores the text as given, without making it absolute; an empty string makes the next
// persistentDataPath call choose again.
void Application::SetPersistentDataPath(std::string p) {
    paths().persistent = std::move(p);
}
std::string Application::streamingAssetsPath() {
    return assetPath() + "/StreamingAssets";
}
// Only raises a flag; whoever runs the loop has to poll quitRequested, and the flag stays up until
// ResetQuit.
void Application::Quit() {
    paths().quit = true;
}
bool Application::quitRequested() {
    return paths().quit;
}
void Application::ResetQuit() {
    paths().quit = false;
}

}  // namespace engine
