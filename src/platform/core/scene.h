#pragma once
// Scenes and the build's scene list. A scene is a named set of root objects loaded from
// assets/scenes/<name>.json. Loads replace every scene but the DontDestroyOnLoad one (single) or
// add beside them (additive); synchronous loads asked for during a frame happen at the end of
// its update phases, asynchronous ones a frame later.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/ordered_slots.h"

namespace engine {

class GameObject;
int32_t& RootSlot(GameObject* g);

enum class LoadSceneMode { Single, Additive };

// A scene named by build index or by name.
struct SceneRef {
    std::variant<int, std::string> v;
    SceneRef(int index) : v(index) {}
    SceneRef(std::string name) : v(std::move(name)) {}
    SceneRef(const char* name) : v(std::string(name)) {}
    std::string ToString() const;
};

class Scene {
  public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    // True while its objects are being destroyed by an unload.
    bool isUnloading() const { return unloading_; }
    const std::vector<GameObject*>& roots() const { return roots_.items(); }
    std::vector<GameObject*> GetRootGameObjects() const { return roots_.items(); }
    // "/Root/Child" within this scene, inactive objects included.
    GameObject* FindPath(std::string_view path) const;

  private:
    friend class World;
    friend class Transform;
    friend class SceneLoader;
    std::string name_;
    int buildIndex_;
    bool loaded_ = true;
    bool unloading_ = false;
    OrderedSlots<GameObject, &RootSlot> roots_;
};

class AsyncOperation {
  public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.f : (allowSceneActivation ? 0.5f : 0.9f); }
    bool allowSceneActivation = true;
    Scene* scene() const { return scene_; }

  private:
    friend class World;
    bool done_ = false;
    Scene* scene_ = nullptr;
};

// Index ↔ name ↔ file of every scene the build knows.
class SceneList {
  public:
    struct Entry {
        std::string name;
        std::string file;  // path of the scene file
    };
    void Set(std::vector<Entry> entries) { entries_ = std::move(entries); }
    void Add(Entry e) { entries_.push_back(std::move(e)); }
    int IndexOf(std::string_view name) const;
    const Entry* Get(int index) const;
    const Entry* Find(const SceneRef& r, int* indexOut = nullptr) const;
    size_t size() const { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }

  private:
    std::vector<Entry> entries_;
};

// For game code: loads happen at the scene step of the current frame (or of the next one when
// asked for between frames), never under the feet of the behaviour asking.
struct SceneManager {
    static void LoadScene(const SceneRef& which, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(
        const SceneRef& which, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const SceneRef& which);
    static Scene* GetActiveScene();
    static Scene* GetSceneByName(std::string_view name);
    static int sceneCount();
    static int sceneCountInBuildSettings();
};

// Where the game's data lives: the asset folder (scenes, templates, the packaged folder) and the
// persistent data folder (store, caches).
struct Application {
    // What SetAssetPath gave, else BRAWLER_ASSETS, else the folder beside the executable
    // (installed or in a build tree); empty, said on standard error, when there is none.
    static const std::string& assetPath();
    static void SetAssetPath(std::string p);
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(std::string p);
    static std::string streamingAssetsPath();
    static void Quit();
    static bool quitRequested();
    static void ResetQuit();
};

}  // namespace engine
