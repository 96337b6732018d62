#pragma once
// The world: every live object, the clocks, the scheduler of timed calls and routines, and the
// loaded scenes. One world is current at a time (World::current()); the static helpers (Time,
// SceneManager, GameObject::Find, Destroy, ...) act on it.
//
// Frame order (World::Step), the one place it is written down:
//   1. clocks advance: unscaled time by the frame delta, game time by delta × time scale
//   2. frame-begin hooks (input)
//   3. Start for behaviours enabled since the last frame
//   4. fixed steps: the accumulator gains the scaled delta; for each whole 0.02 s of game time:
//      FixedUpdate, then the physics hooks (physics step and contact callbacks)
//   5. Start for behaviours enabled during the fixed steps
//   6. Update
//   7. due timed calls (game clock, and unscaled clock for the real-time ones)
//   8. routines (next frame, game-time and real-time waits, awaited conditions and routines)
//   9. LateUpdate
//  10. scene loads asked for during the frame; delayed and requested destruction
//  11. interface pass: OnGUI, then the render hooks
//  12. end-of-frame routines
//  13. frame-end hooks (preference flush), then destruction asked for since step 10
// Within a phase behaviours are called in creation order. At time scale 0 no fixed step runs,
// game time stands still, and with it timed calls and game-time waits; the unscaled clock runs on.
//
// Lifecycle: Awake when the object is first active in the hierarchy (even if the behaviour is
// disabled); OnEnable right after it and at every later enabling; Start once, before the
// behaviour's first Update (step 3 or 5); OnDisable when disabled, deactivated or destroyed;
// OnDestroy when destroyed, only for behaviours that had Awake. Deactivating an object stops the
// routines of its behaviours; its timed calls go on. Destroying cancels both.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/hooks.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace engine {

struct MethodInfo;

struct FrameClock {
    double time = 0;  // game clock
    double unscaledTime = 0;
    double realtimeSinceStartup = 0;
    double fixedTime = 0;
    float deltaTime = 0;  // scaled; fixedDeltaTime inside a fixed step
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1.f;
    float maximumDeltaTime = 0.3333333f;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
};

// Per-world state of a layer that stands beside the core (physics, navigation, audio, drawing).
// Each layer registers a factory once (a static initialiser in its library does); every new
// World then makes one of each in its constructor, and destroys them after its objects, so
// components can still reach theirs while they are destroyed.
class WorldExtension {
  public:
    virtual ~WorldExtension() = default;

  protected:
    // Holds a hook of the world for as long as this extension lives.
    void Keep(Subscription s) { hooks_.push_back(std::move(s)); }

  private:
    std::vector<Subscription> hooks_;
};

class World {
  public:
    template <class T>
    static bool RegisterExtension(std::function<std::unique_ptr<T>(World&)> make) {
        ExtensionSlot<T>() = ExtensionFactories().size();
        ExtensionFactories().emplace_back(typeid(T), [make = std::move(make)](World& w) {
            return std::unique_ptr<WorldExtension>(make(w));
        });
        return true;
    }
    // nullptr when the layer is not linked. Every world makes its extensions in the order they
    // were registered, so a layer's slot is the same in each; no type names are compared.
    template <class T>
    T* Extension() const {
        const size_t slot = ExtensionSlot<T>();
        return slot < extensions_.size() ? static_cast<T*>(extensions_[slot].second.get())
                                         : nullptr;
    }

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& current();
    static World* currentOrNull();

    // One frame with the given unscaled delta (seconds).
    void Step(float unscaledDelta);
    // Real-time source for realtimeSinceStartup; headless runs leave it unset (simulated).
    void SetRealClock(std::function<double()> source) { realClock_ = std::move(source); }

    FrameClock clock;
    void SetTimeScale(float s);

    // Hooks for the platform layers that stand beside the core. Each runs while its
    // subscription lives (see hooks.h); a subscription may outlive the world.
    [[nodiscard]] Subscription AddFrameBeginHook(std::function<void()> f) {
        return frameBegin_.Add(std::move(f));
    }
    [[nodiscard]] Subscription AddPhysicsHook(std::function<void(float)> f) {
        return physics_.Add(std::move(f));
    }
    [[nodiscard]] Subscription AddRenderHook(std::function<void()> f) {
        return render_.Add(std::move(f));
    }
    [[nodiscard]] Subscription AddFrameEndHook(std::function<void()> f) {
        return frameEnd_.Add(std::move(f));
    }
    [[nodiscard]] Subscription AddSceneLoadedHook(std::function<void(Scene&)> f) {
        return sceneLoaded_.Add(std::move(f));
    }
    // A behaviour that hears contacts (kCbContacts) joined an object or left it: physics looks
    // for the listeners of a collider again only after this, not every step.
    [[nodiscard]] Subscription AddContactListenerHook(std::function<void(GameObject&)> f) {
        return contactListener_.Add(std::move(f));
    }
    void ContactListenerChanged(GameObject& g) { contactListener_.Run(g); }
    // After the behaviours have had OnApplicationPause.
    [[nodiscard]] Subscription AddPauseHook(std::function<void(bool)> f) {
        return pause_.Add(std::move(f));
    }
    // Holds a subscription for as long as this world lives, for the world's owner whose hooks
    // need nothing shorter-lived than the world.
    void Keep(Subscription s) { kept_.push_back(std::move(s)); }

    // Application events, delivered to every live behaviour.
    void SendApplicationPause(bool paused);
    void SendApplicationQuit();

    // Scenes.
    SceneList& sceneList() { return sceneList_; }
    // Now when called between frames (the driver, tests): the scene, or null when it is not in
    // the list or does not load. In a frame: at step 10 of this frame, and null now.
    [[nodiscard]] Scene* LoadScene(const SceneRef& which, LoadSceneMode mode);
    // Always at step 10 of this frame or the next: game code asking for a load must not have its
    // own object destroyed while it is still running.
    void RequestLoad(const SceneRef& which, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const SceneRef& which, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(const SceneRef& which);
    Scene* activeScene() const { return activeScene_; }
    void SetActiveScene(Scene* s) { activeScene_ = s; }
    const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
    Scene* FindScene(const SceneRef& which) const;
    Scene* dontDestroyScene();
    // An empty scene that holds objects made in code (tests, the application shell).
    Scene* CreateScene(std::string name);

    // Object templates by name, loaded once from assets/templates/<name>.json (a name that
    // would leave that folder is an error). A template that contains itself, directly, through
    // other templates or through a reference field, is an error naming the cycle, and the
    // inner use is left empty.
    GameObject* Template(std::string_view name);
    // Where templates come from instead of their files (tools, the fuzzer): fills `doc` with the
    // named template's JSON, or says why not.
    using TemplateReader =
        std::function<bool(const std::string& name, nlohmann::json& doc, std::string& error)>;
    void SetTemplateReader(TemplateReader reader) { templateReader_ = std::move(reader); }

    // Objects.
    GameObject* NewObject(std::string name, Scene* scene, GameObject::State state);
    void MakeLive(GameObject* root);  // lifecycle for a freshly built tree
    void RequestDestroy(Object* obj, float delay);
    void DestroyNow(Object* obj);
    void ProcessDestroyQueue();
    void MoveToScene(GameObject* root, Scene* scene);
    size_t objectCount() const { return objects_.size(); }
    template <class F>
    void ForEachRoot(F&& f) const;

    // Timed calls.
    void ScheduleCall(Behaviour* b, const MethodInfo* m, float delay, float repeat, bool realtime);
    void CancelCalls(const Behaviour* b, std::string_view method);  // empty method: all
    bool HasCalls(const Behaviour* b, std::string_view method) const;
    size_t pendingCallCount() const { return liveCalls_; }

    // Routines.
    Coroutine StartRoutine(Behaviour* owner, Routine r, std::string name);
    void StopRoutine(uint64_t id);
    void StopRoutinesOf(const Behaviour* owner, std::string_view name = {});
    size_t routineCount() const { return routines_.size(); }
    bool IsRoutineRunning(uint64_t id) const;

    // Lifecycle entry points used by GameObject and Behaviour.
    void OnHierarchyActivated(GameObject* g);
    void OnHierarchyDeactivated(GameObject* g);
    void OnBehaviourEnabledChanged(Behaviour* b);
    void OnComponentAdded(GameObject* g, Component* c);

    bool inFrame() const { return inFrame_; }

  private:
    friend class GameObject;
    friend class SceneLoader;
    using ExtensionFactory = std::function<std::unique_ptr<WorldExtension>(World&)>;
    template <class T>
    static size_t& ExtensionSlot() {
        static size_t slot = static_cast<size_t>(-1);  // not registered
        return slot;
    }
    static std::vector<std::pair<std::type_index, ExtensionFactory>>& ExtensionFactories();
    std::vector<std::pair<std::type_index, std::unique_ptr<WorldExtension>>> extensions_;

    // A timed call in its slot. Each clock keeps a heap of its calls ordered by (due, seq), and
    // each behaviour a chain of its own, so firing, cancelling and dropping never look at
    // anyone else's calls.
    struct TimedCall {
        Handle target;
        Behaviour* owner = nullptr;
        const MethodInfo* method = nullptr;
        double due = 0;
        float repeat = -1;  // < 0: once
        bool realtime = false;
        uint64_t seq = 0;          // 0: the slot is free
        int32_t heapPos = -1;      // -1: taken out to be fired
        int32_t prevOfOwner = -1;  // the owner's chain (Behaviour::firstCall_)
        int32_t nextOfOwner = -1;
    };
    struct DueCall {
        double due;
        uint64_t seq;
        int32_t slot;
    };
    struct PendingDestroy {
        Handle target;
        double due;
    };
    struct PendingLoad {
        SceneRef which;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> op;
        bool unload = false;
        uint64_t readyFrame = 0;
    };

    void RunStarts();
    void RunFixedSteps();
    void RunCalls();
    void RunRoutines(bool endOfFrame);
    void RunSceneOps();
    bool InSceneList(const SceneRef& which) const;  // logs when it is not
    Scene* DoLoad(const SceneRef& which, LoadSceneMode mode);
    void DoUnload(Scene* s);
    // A list of behaviours in the order they woke; null marks a slot left by one that went,
    // compacted at the end of a frame once they are many.
    struct BehaviourList {
        std::vector<Behaviour*> items;
        size_t holes = 0;
        void Add(Behaviour* b, int32_t& index);
        void Remove(int32_t& index);
        template <class F>
        void Compact(F&& indexOf);
    };
    template <class F>
    void CallOnBehaviours(int list, F&& call);
    void CompactLists();
    void Awaken(Behaviour* b);
    void AwakenAndEnable(const std::vector<Handle>& objects);
    void Enable(Behaviour* b);
    void Disable(Behaviour* b);
    void AddToList(Behaviour* b);
    void RemoveFromList(Behaviour* b);
    void DestroyTree(GameObject* g);
    void DestroyComponent(Component* c);
    void ResumeRoutine(RoutineRecord& r);
    void UnlinkRoutine(RoutineRecord& r);
    void StopAwaiting(RoutineRecord& r);
    void DropCallsOf(const Behaviour* b) { CancelCalls(b, {}); }
    bool CallBefore(int32_t a, int32_t b) const;
    void HeapPush(int32_t slot);
    void HeapRemove(int32_t slot);
    void HeapSiftUp(std::vector<int32_t>& heap, size_t i);
    void HeapSiftDown(std::vector<int32_t>& heap, size_t i);
    void FreeCall(int32_t slot);
    RoutineRecord* FindRoutine(uint64_t id) const;
    void FinishRoutine(RoutineRecord& r);
    bool RoutineReady(const RoutineRecord& r, bool endOfFrame) const;
    void Unlink(GameObject* g);

    World* previous_ = nullptr;
    std::function<double()> realClock_;
    double realStart_ = 0;
    double accumulator_ = 0;
    bool inFrame_ = false;

    std::vector<std::unique_ptr<GameObject>> objects_;
    BehaviourList behaviours_;                     // every awakened behaviour
    BehaviourList callbackLists_[kCallbackLists];  // those of them having each callback
    int iterating_ = 0;
    std::vector<Handle> startQueue_;

    std::vector<TimedCall> callSlots_;
    std::vector<int32_t> freeCallSlots_;
    std::vector<int32_t> callHeaps_[2];  // slots by due time: game clock, unscaled clock
    std::vector<DueCall> dueCalls_;      // kept between frames
    size_t liveCalls_ = 0;
    uint64_t callSeq_ = 0;
    std::vector<PendingDestroy> destroyQueue_;

    std::vector<std::unique_ptr<RoutineRecord>> routines_;  // by id, as they started
    std::vector<RoutineRecord*> readyRoutines_;             // kept between frames
    uint64_t routineSeq_ = 0;

    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* activeScene_ = nullptr;
    Scene* dontDestroy_ = nullptr;
    std::vector<PendingLoad> sceneOps_;
    SceneList sceneList_;
    std::vector<std::unique_ptr<GameObject>> templates_;  // every object of every template
    std::vector<std::pair<std::string, GameObject*>> templateIndex_;
    std::vector<std::string> templatesBuilding_;  // outermost first
    TemplateReader templateReader_;

    HookList<> frameBegin_;
    HookList<float> physics_;
    HookList<> render_;
    HookList<> frameEnd_;
    HookList<Scene&> sceneLoaded_;
    HookList<bool> pause_;
    HookList<GameObject&> contactListener_;
    std::vector<Subscription> kept_;
};

struct RoutineRecord {
    uint64_t id = 0;
    Handle owner;
    std::string name;
    Routine::Handle coro;
    uint64_t suspendFrame = 0;
    bool running = false;
    bool stopped = false;
    bool done = false;
    // The routine this one waits for while that one runs, and the chain of those waiting for
    // this one: its end readies them without anyone looking for it.
    RoutineRecord* awaited = nullptr;
    RoutineRecord* firstWaiter = nullptr;
    RoutineRecord* prevWaiter = nullptr;
    RoutineRecord* nextWaiter = nullptr;
    // The owner's chain of routines not done (Behaviour::firstRoutine_).
    RoutineRecord* prevOfOwner = nullptr;
    RoutineRecord* nextOfOwner = nullptr;
    bool linked = false;
};

// Clocks of the current world.
struct Time {
    static float deltaTime() { return World::current().clock.deltaTime; }
    static float unscaledDeltaTime() { return World::current().clock.unscaledDeltaTime; }
    static float fixedDeltaTime() { return World::current().clock.fixedDeltaTime; }
    // Inside a fixed step, the time of that step.
    static float time() {
        const FrameClock& c = World::current().clock;
        return static_cast<float>(c.inFixedStep ? c.fixedTime : c.time);
    }
    static float unscaledTime() { return static_cast<float>(World::current().clock.unscaledTime); }
    static float realtimeSinceStartup() {
        return static_cast<float>(World::current().clock.realtimeSinceStartup);
    }
    static float timeScale() { return World::current().clock.timeScale; }
    static void SetTimeScale(float s) { World::current().SetTimeScale(s); }
    static uint64_t frameCount() { return World::current().clock.frameCount; }
};

template <class F>
void World::ForEachRoot(F&& f) const {
    for (auto& s : scenes_)
        for (GameObject* g : s->roots()) f(g);
}

}  // namespace engine
