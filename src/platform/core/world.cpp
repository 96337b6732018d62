#include "platform/core/world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_loader.h"

namespace engine {
namespace {
World* g_current = nullptr;

template <class F>
void PreOrder(GameObject* g, F&& f) {
    f(g);
    for (Transform* c : g->transform()->children()) PreOrder(c->gameObject(), f);
}
}  // namespace

World::World() {
    previous_ = g_current;
    g_current = this;
    for (auto& [type, make] : ExtensionFactories()) extensions_.emplace_back(type, make(*this));
}

std::vector<std::pair<std::type_index, World::ExtensionFactory>>& World::ExtensionFactories() {
    static auto* f = new std::vector<std::pair<std::type_index, ExtensionFactory>>;
    return *f;
}

World::~World() {
    // Quit order: scenes unload with their callbacks while the world is still current.
    g_current = this;
    sceneOps_.clear();
    while (!scenes_.empty()) DoUnload(scenes_.back().get());
    for (auto& r : routines_)
        if (r->coro) r->coro.destroy();
    routines_.clear();
    templates_.clear();
    objects_.clear();
    while (!extensions_.empty()) extensions_.pop_back();  // the latest registered goes first
    g_current = previous_;
}

World& World::current() {
    if (!g_current) {
        // Code run outside any world (tools, early start-up). Never destroyed, so nothing
        // runs behaviours during static destruction.
        static World* fallback = new World;
        return *fallback;
    }
    return *g_current;
}
World* World::currentOrNull() {
    return g_current;
}

void World::SetTimeScale(float s) {
    clock.timeScale = std::max(0.f, s);
}

// ---- the frame ----

void World::Step(float dt) {
    World* saved = g_current;
    g_current = this;
    inFrame_ = true;
    dt = std::isfinite(dt) ? std::max(dt, 0.f) : 0.f;
    clock.frameCount++;
    clock.unscaledDeltaTime = dt;
    clock.unscaledTime += dt;
    clock.realtimeSinceStartup = realClock_ ? realClock_() : clock.unscaledTime;
    const float scaled = std::min(dt, clock.maximumDeltaTime) * clock.timeScale;
    clock.deltaTime = scaled;
    clock.time += scaled;

    frameBegin_.Run();
    RunStarts();
    RunFixedSteps();
    RunStarts();
    CallOnBehaviours(kCbUpdate, &Behaviour::Update);
    RunCalls();
    RunRoutines(false);
    CallOnBehaviours(kCbLateUpdate, &Behaviour::LateUpdate);
    RunSceneOps();
    ProcessDestroyQueue();
    CallOnBehaviours(kCbOnGUI, &Behaviour::OnGUI);
    render_.Run();
    RunRoutines(true);
    frameEnd_.Run();
    ProcessDestroyQueue();
    inFrame_ = false;
    g_current = saved;
}

void World::RunStarts() {
    while (!startQueue_.empty()) {
        std::vector<Handle> batch;
        batch.swap(startQueue_);
        for (Handle h : batch) {
            auto* b = static_cast<Behaviour*>(Object::Resolve(h));
            if (!b) continue;
            b->startQueued_ = false;
            if (b->started_ || !b->enableCalled_) continue;  // waits for its next enabling
            b->started_ = true;
            b->Start();
        }
    }
}

void World::RunFixedSteps() {
    const float step = clock.fixedDeltaTime;
    if (step <= 0) return;
    const float savedDelta = clock.deltaTime;
    int guard = 0;
    while (clock.fixedTime + step <= clock.time + 1e-9 && guard++ < 64) {
        clock.fixedTime += step;
        clock.inFixedStep = true;
        clock.deltaTime = step;
        CallOnBehaviours(kCbFixedUpdate, &Behaviour::FixedUpdate);
        physics_.Run(step);
        clock.inFixedStep = false;
    }
    if (guard >= 64) clock.fixedTime = clock.time;  // never spiral after a long stall
    clock.deltaTime = savedDelta;
}

void World::CallOnBehaviours(uint32_t bit, void (Behaviour::*fn)()) {
    ++iterating_;
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours_[i];
        if (b && (b->callbacks_ & bit) && b->started_ && b->enableCalled_) (b->*fn)();
    }
    if (--iterating_ == 0 && behaviourHoles_ > 64 && behaviourHoles_ * 4 > behaviours_.size()) {
        size_t j = 0;
        for (Behaviour* b : behaviours_)
            if (b) {
                b->listIndex_ = static_cast<int32_t>(j);
                behaviours_[j++] = b;
            }
        behaviours_.resize(j);
        behaviourHoles_ = 0;
    }
}

void World::SendApplicationPause(bool paused) {
    World* saved = g_current;
    g_current = this;
    ++iterating_;
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = behaviours_[i]; b && b->enableCalled_) b->OnApplicationPause(paused);
    --iterating_;
    pause_.Run(paused);
    g_current = saved;
}

void World::SendApplicationQuit() {
    World* saved = g_current;
    g_current = this;
    ++iterating_;
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = behaviours_[i]; b && b->enableCalled_) b->OnApplicationQuit();
    --iterating_;
    g_current = saved;
}

// ---- lifecycle ----

void World::AddToList(Behaviour* b) {
    b->listIndex_ = static_cast<int32_t>(behaviours_.size());
    behaviours_.push_back(b);
}

void World::RemoveFromList(Behaviour* b) {
    if (b->listIndex_ < 0) return;
    behaviours_[static_cast<size_t>(b->listIndex_)] = nullptr;
    b->listIndex_ = -1;
    ++behaviourHoles_;
}

void World::Awaken(Behaviour* b) {
    if (b->awakened_) return;
    b->awakened_ = true;
    AddToList(b);
    b->Awake();
}

void World::Enable(Behaviour* b) {
    if (b->enableCalled_ || !b->enabled_ || !b->awakened_ || !b->gameObject()->activeInHierarchy())
        return;
    b->enableCalled_ = true;
    b->OnEnable();
    if (!b->started_ && !b->startQueued_ && b->enableCalled_) {
        b->startQueued_ = true;
        startQueue_.push_back(b->handle());
    }
}

void World::Disable(Behaviour* b) {
    if (!b->enableCalled_) return;
    b->enableCalled_ = false;
    b->OnDisable();
}

void World::MakeLive(GameObject* root) {
    std::vector<GameObject*> tree;
    PreOrder(root, [&](GameObject* g) {
        g->state_ = GameObject::State::Live;
        tree.push_back(g);
    });
    for (GameObject* g : tree) {
        Transform* p = g->transform()->parent();
        g->activeInHierarchy_ = g->activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
    }
    std::vector<Handle> handles;
    for (GameObject* g : tree)
        if (g->activeInHierarchy_) handles.push_back(g->handle());
    AwakenAndEnable(handles);
}

// Per object, per component: Awake then OnEnable. Each object is re-checked, as a callback may
// deactivate or destroy what comes after it.
void World::AwakenAndEnable(const std::vector<Handle>& objects) {
    for (Handle h : objects) {
        auto* g = static_cast<GameObject*>(Object::Resolve(h));
        if (!g) continue;
        for (size_t i = 0; i < g->components_.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(g->components_[i].get());
            if (!b || !g->activeInHierarchy_) continue;
            Awaken(b);
            Enable(b);
        }
    }
}

void World::OnHierarchyActivated(GameObject* root) {
    std::vector<Handle> became;
    std::function<void(GameObject*)> walk = [&](GameObject* g) {
        if (!g->activeSelf_ || g->activeInHierarchy_) return;
        g->activeInHierarchy_ = true;
        became.push_back(g->handle());
        for (Transform* c : g->transform()->children()) walk(c->gameObject());
    };
    walk(root);
    AwakenAndEnable(became);
}

void World::OnHierarchyDeactivated(GameObject* root) {
    std::vector<Handle> became;
    std::function<void(GameObject*)> walk = [&](GameObject* g) {
        if (!g->activeInHierarchy_) return;
        g->activeInHierarchy_ = false;
        became.push_back(g->handle());
        for (Transform* c : g->transform()->children()) walk(c->gameObject());
    };
    walk(root);
    for (Handle h : became) {
        auto* g = static_cast<GameObject*>(Object::Resolve(h));
        if (!g) continue;
        for (size_t i = 0; i < g->components_.size(); ++i) {
            if (auto* b = dynamic_cast<Behaviour*>(g->components_[i].get())) {
                StopRoutinesOf(b);
                if (!g->activeInHierarchy_) Disable(b);
            }
        }
    }
}

void World::OnBehaviourEnabledChanged(Behaviour* b) {
    GameObject* g = b->gameObject();
    if (!g || g->state_ != GameObject::State::Live || !g->activeInHierarchy_) return;
    if (b->enabled_) {
        Awaken(b);
        Enable(b);
    } else {
        Disable(b);
    }
}

void World::OnComponentAdded(GameObject* g, Component* c) {
    auto* b = dynamic_cast<Behaviour*>(c);
    if (!b || !g->activeInHierarchy_) return;
    Awaken(b);
    Enable(b);
}

// ---- objects ----

GameObject* World::NewObject(std::string name, Scene* scene, GameObject::State state) {
    auto owned = std::make_unique<GameObject>(std::move(name));
    GameObject* g = owned.get();
    g->state_ = state;
    g->scene_ = scene;
    if (state == GameObject::State::Template) {
        templates_.push_back(std::move(owned));
        return g;
    }
    g->worldIndex_ = static_cast<int32_t>(objects_.size());
    objects_.push_back(std::move(owned));
    if (scene) scene->roots_.push_back(g);
    if (state == GameObject::State::Live) g->activeInHierarchy_ = g->activeSelf_;
    return g;
}

void World::MoveToScene(GameObject* root, Scene* scene) {
    const bool isRoot = !root->transform()->parent();
    if (isRoot && root->scene_) {
        auto& r = root->scene_->roots_;
        r.erase(std::remove(r.begin(), r.end(), root), r.end());
    }
    PreOrder(root, [&](GameObject* g) { g->scene_ = scene; });
    if (isRoot && scene) scene->roots_.push_back(root);
}

void World::RequestDestroy(Object* obj, float delay) {
    if (!obj || !obj->alive()) return;
    if (delay > 0) {
        destroyQueue_.push_back({obj->handle(), clock.time + delay});
        return;
    }
    if (obj->destroyRequested_) return;
    obj->destroyRequested_ = true;
    destroyQueue_.push_back({obj->handle(), -1.0});
}

void World::ProcessDestroyQueue() {
    for (int round = 0; round < 8 && !destroyQueue_.empty(); ++round) {
        std::vector<Handle> due;
        std::vector<PendingDestroy> keep;
        for (auto& p : destroyQueue_) {
            if (p.due <= clock.time)
                due.push_back(p.target);
            else
                keep.push_back(p);
        }
        destroyQueue_.swap(keep);
        if (due.empty()) break;
        for (Handle h : due)
            if (Object* o = Object::Resolve(h)) DestroyNow(o);
    }
}

void World::DestroyNow(Object* obj) {
    if (!obj || !obj->alive()) return;
    if (auto* g = dynamic_cast<GameObject*>(obj)) {
        DestroyTree(g);
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        if (dynamic_cast<Transform*>(c)) {
            Debug::LogError("Destroying the transform component is not allowed.");
            return;
        }
        DestroyComponent(c);
    }
}

void World::DestroyComponent(Component* c) {
    GameObject* g = c->gameObject();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        if (g->state_ == GameObject::State::Live) {
            Disable(b);
            if (b->awakened_) b->OnDestroy();
        }
        CancelCalls(b, {});
        StopRoutinesOf(b);
        RemoveFromList(b);
    }
    auto& comps = g->components_;
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == c) {
            std::unique_ptr<Component> dying = std::move(comps[i]);
            comps.erase(comps.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
}

void World::DestroyTree(GameObject* root) {
    std::vector<GameObject*> tree;
    PreOrder(root, [&](GameObject* g) {
        g->destroyRequested_ = true;
        tree.push_back(g);
    });
    std::vector<Handle> handles;
    for (GameObject* g : tree) handles.push_back(g->handle());
    auto each = [&](auto&& f) {
        for (Handle h : handles)
            if (auto* g = static_cast<GameObject*>(Object::Resolve(h)))
                for (size_t i = 0; i < g->components_.size(); ++i)
                    if (auto* b = dynamic_cast<Behaviour*>(g->components_[i].get())) f(g, b);
    };
    const bool live = root->state_ == GameObject::State::Live;
    if (live) {
        each([&](GameObject*, Behaviour* b) { Disable(b); });
        each([&](GameObject*, Behaviour* b) {
            if (b->awakened_) b->OnDestroy();
        });
    }
    each([&](GameObject*, Behaviour* b) {
        CancelCalls(b, {});
        StopRoutinesOf(b);
        RemoveFromList(b);
    });
    auto* r = static_cast<GameObject*>(Object::Resolve(handles.front()));
    if (!r) return;
    Unlink(r);
    // Leaves first, so no object outlives its parent's bookkeeping.
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) {
        auto* g = static_cast<GameObject*>(Object::Resolve(*it));
        if (!g) continue;
        if (g->state_ == GameObject::State::Template) {
            for (auto& t : templates_)
                if (t.get() == g) t.reset();
            continue;
        }
        const int32_t idx = g->worldIndex_;
        if (idx < 0) continue;
        std::unique_ptr<GameObject> dying = std::move(objects_[static_cast<size_t>(idx)]);
        if (static_cast<size_t>(idx) != objects_.size() - 1) {
            objects_[static_cast<size_t>(idx)] = std::move(objects_.back());
            objects_[static_cast<size_t>(idx)]->worldIndex_ = idx;
        }
        objects_.pop_back();
    }
}

void World::Unlink(GameObject* g) {
    Transform* t = g->transform();
    if (Transform* p = t->parent_) {
        auto& c = p->children_;
        c.erase(std::remove(c.begin(), c.end(), t), c.end());
        t->parent_ = nullptr;
    } else if (g->scene_) {
        auto& r = g->scene_->roots_;
        r.erase(std::remove(r.begin(), r.end(), g), r.end());
    }
}

// ---- timed calls ----

void World::ScheduleCall(Behaviour* b, const MethodInfo* m, float delay, float repeat,
                         bool realtime) {
    const double now = realtime ? clock.unscaledTime : clock.time;
    calls_.push_back({b->handle(), m, now + std::max(0.f, delay), repeat, realtime, ++callSeq_});
}

void World::CancelCalls(const Object* b, std::string_view method) {
    std::erase_if(calls_, [&](const TimedCall& c) {
        return c.target == b->handle() && (method.empty() || c.method->name == method);
    });
}

bool World::HasCalls(const Object* b, std::string_view method) const {
    for (auto& c : calls_)
        if (c.target == b->handle() && (method.empty() || c.method->name == method)) return true;
    return false;
}

void World::RunCalls() {
    struct Due {
        double due;
        uint64_t seq;
    };
    std::vector<Due> due;
    for (auto& c : calls_)
        if (c.due <= (c.realtime ? clock.unscaledTime : clock.time) + 1e-9)
            due.push_back({c.due, c.seq});
    if (due.empty()) return;
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (const Due& d : due) {
        auto it = std::find_if(calls_.begin(), calls_.end(),
                               [&](const TimedCall& c) { return c.seq == d.seq; });
        if (it == calls_.end()) continue;  // cancelled by an earlier call
        const TimedCall call = *it;
        if (call.repeat >= 0) {
            const double now = call.realtime ? clock.unscaledTime : clock.time;
            // At most once a frame, even when frames are long or the rate is 0.
            it->due = std::max(call.due + std::max(call.repeat, 1e-4f), now);
        } else {
            calls_.erase(it);
        }
        if (Object* target = Object::Resolve(call.target)) call.method->call(target, {});
    }
}

// ---- routines ----

namespace {
uint64_t g_routineDepth = 0;
}

Coroutine World::StartRoutine(Behaviour* owner, Routine r, std::string name) {
    if (!r) return {};
    if (!owner->gameObject()->activeInHierarchy()) {
        Debug::LogError(
            fmt::format("Coroutine couldn't be started because the game object '{}' is inactive!",
                        owner->gameObject()->name));
        return {};
    }
    auto rec = std::make_unique<RoutineRecord>();
    rec->id = ++routineSeq_;
    rec->owner = owner->handle();
    rec->name = std::move(name);
    rec->coro = r.release();
    rec->coro.promise().record = rec.get();
    RoutineRecord& ref = *rec;
    routines_.push_back(std::move(rec));
    const uint64_t id = ref.id;
    ResumeRoutine(ref);
    return Coroutine{id};
}

void World::ResumeRoutine(RoutineRecord& r) {
    r.running = true;
    ++g_routineDepth;
    r.coro.resume();
    --g_routineDepth;
    r.running = false;
    if (r.coro.promise().error) {
        try {
            std::rethrow_exception(r.coro.promise().error);
        } catch (const std::exception& e) {
            Log::Loud(fmt::format("Routine {} failed: {}", r.name, e.what()));
        } catch (...) {
            Log::Loud(fmt::format("Routine {} failed", r.name));
        }
        r.coro.promise().error = nullptr;
        FinishRoutine(r);
        return;
    }
    if (r.stopped || r.coro.done()) {
        FinishRoutine(r);
        return;
    }
    r.suspendFrame = clock.frameCount;
    r.waitingOn = r.coro.promise().wait.kind == RoutineWait::Kind::Routine
                      ? r.coro.promise().wait.routine
                      : 0;
}

void World::FinishRoutine(RoutineRecord& r) {
    r.done = true;
    if (!r.running && r.coro) {
        r.coro.destroy();
        r.coro = {};
    }
}

void World::StopRoutine(uint64_t id) {
    for (auto& r : routines_)
        if (r->id == id && !r->done) {
            r->stopped = true;
            FinishRoutine(*r);
        }
}

void World::StopRoutinesOf(const Behaviour* owner, std::string_view name) {
    for (auto& r : routines_)
        if (!r->done && r->owner == owner->handle() && (name.empty() || r->name == name)) {
            r->stopped = true;
            FinishRoutine(*r);
        }
}

bool World::IsRoutineRunning(uint64_t id) const {
    for (auto& r : routines_)
        if (r->id == id) return !r->done;
    return false;
}

bool World::RoutineReady(const RoutineRecord& r, bool endOfFrame) const {
    if (r.done || r.running || !r.coro) return false;
    const RoutineWait& w = r.coro.promise().wait;
    if (endOfFrame) return w.kind == RoutineWait::Kind::EndOfFrame;
    if (w.kind == RoutineWait::Kind::EndOfFrame) return false;
    if (r.suspendFrame >= clock.frameCount) return false;  // never twice in one frame
    switch (w.kind) {
        case RoutineWait::Kind::None:
        case RoutineWait::Kind::NextFrame:
            return true;
        case RoutineWait::Kind::GameTime:
            return clock.time + 1e-9 >= w.until;
        case RoutineWait::Kind::RealTime:
            return clock.unscaledTime + 1e-9 >= w.until;
        case RoutineWait::Kind::Routine:
            return !IsRoutineRunning(w.routine);
        case RoutineWait::Kind::Until:
            return !w.ready || w.ready();
        case RoutineWait::Kind::EndOfFrame:
            return false;
    }
    return false;
}

void World::RunRoutines(bool endOfFrame) {
    // Records are only freed by the sweep below, so the pointers stay valid for the pass.
    std::vector<RoutineRecord*> ready;
    for (auto& r : routines_)
        if (RoutineReady(*r, endOfFrame)) ready.push_back(r.get());
    for (RoutineRecord* r : ready) {
        // Re-checked: an earlier routine of this pass may have stopped it.
        if (r->done || r->running || !r->coro) continue;
        if (!Object::Resolve(r->owner))
            FinishRoutine(*r);
        else
            ResumeRoutine(*r);
    }
    if (g_routineDepth == 0)
        std::erase_if(routines_, [](const std::unique_ptr<RoutineRecord>& r) {
            return r->done && !r->running;
        });
}

// ---- scenes ----

Scene* World::CreateScene(std::string name) {
    scenes_.push_back(std::make_unique<Scene>(std::move(name), -1));
    Scene* s = scenes_.back().get();
    if (!activeScene_) activeScene_ = s;
    return s;
}

Scene* World::dontDestroyScene() {
    if (!dontDestroy_) {
        scenes_.push_back(std::make_unique<Scene>("DontDestroyOnLoad", -1));
        dontDestroy_ = scenes_.back().get();
    }
    return dontDestroy_;
}

Scene* World::FindScene(const SceneRef& which) const {
    for (auto& s : scenes_) {
        if (s.get() == dontDestroy_) continue;
        if (auto* i = std::get_if<int>(&which.v)) {
            if (s->buildIndex() == *i) return s.get();
        } else if (s->name() == std::get<std::string>(which.v)) {
            return s.get();
        }
    }
    return nullptr;
}

bool World::InSceneList(const SceneRef& which) const {
    if (sceneList_.Find(which)) return true;
    Debug::LogError(fmt::format(
        "Scene '{}' couldn't be loaded because it has not been added to the build's scene list",
        which.ToString()));
    return false;
}

Scene* World::LoadScene(const SceneRef& which, LoadSceneMode mode) {
    if (inFrame_) {
        RequestLoad(which, mode);
        return nullptr;
    }
    return InSceneList(which) ? DoLoad(which, mode) : nullptr;
}

void World::RequestLoad(const SceneRef& which, LoadSceneMode mode) {
    if (InSceneList(which)) sceneOps_.push_back({which, mode, nullptr, false, clock.frameCount});
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(const SceneRef& which, LoadSceneMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    if (InSceneList(which))
        sceneOps_.push_back({which, mode, op, false, clock.frameCount + 1});
    else
        op->done_ = true;
    return op;
}

std::shared_ptr<AsyncOperation> World::UnloadSceneAsync(const SceneRef& which) {
    auto op = std::make_shared<AsyncOperation>();
    if (!FindScene(which)) {
        Debug::LogError(fmt::format("Scene '{}' to unload is not loaded", which.ToString()));
        op->done_ = true;
        return op;
    }
    sceneOps_.push_back({which, LoadSceneMode::Single, op, true, clock.frameCount + 1});
    return op;
}

void World::RunSceneOps() {
    if (sceneOps_.empty()) return;
    std::vector<PendingLoad> ops;
    ops.swap(sceneOps_);
    for (auto& op : ops) {
        if (clock.frameCount < op.readyFrame || (op.op && !op.op->allowSceneActivation)) {
            sceneOps_.push_back(op);
            continue;
        }
        if (op.unload) {
            if (Scene* s = FindScene(op.which)) DoUnload(s);
        } else {
            Scene* s = DoLoad(op.which, op.mode);
            if (op.op) op.op->scene_ = s;
        }
        if (op.op) op.op->done_ = true;
    }
}

Scene* World::DoLoad(const SceneRef& which, LoadSceneMode mode) {
    int index = -1;
    const SceneList::Entry* e = sceneList_.Find(which, &index);
    if (!e) return nullptr;
    json doc;
    std::string error;
    if (!ReadJsonFile(e->file, doc, error)) {
        Debug::LogError(fmt::format("Scene '{}' couldn't be loaded: {}", e->name, error));
        return nullptr;
    }
    if (mode == LoadSceneMode::Single) {
        std::vector<Scene*> old;
        for (auto& s : scenes_)
            if (s.get() != dontDestroy_) old.push_back(s.get());
        for (Scene* s : old) DoUnload(s);
        // Objects of the old scenes asked to be destroyed are gone with them.
    }
    scenes_.push_back(std::make_unique<Scene>(e->name, index));
    Scene* s = scenes_.back().get();
    if (mode == LoadSceneMode::Single || !activeScene_ || activeScene_ == dontDestroy_)
        activeScene_ = s;
    LoadContext ctx;
    ctx.file = e->file;
    std::vector<GameObject*> roots = BuildScene(*this, *s, doc, ctx);
    for (auto& err : ctx.errors) Debug::LogError(err);
    for (GameObject* g : roots)
        if (g->alive() && g->scene() == s) MakeLive(g);
    sceneLoaded_.Run(*s);
    return s;
}

void World::DoUnload(Scene* s) {
    s->unloading_ = true;
    std::vector<Handle> roots;
    for (GameObject* g : s->roots_) roots.push_back(g->handle());
    for (Handle h : roots)
        if (Object* o = Object::Resolve(h)) DestroyNow(o);
    auto it = std::find_if(scenes_.begin(), scenes_.end(),
                           [&](const std::unique_ptr<Scene>& p) { return p.get() == s; });
    std::unique_ptr<Scene> dying;
    if (it != scenes_.end()) {
        dying = std::move(*it);
        scenes_.erase(it);
    }
    if (s == dontDestroy_) dontDestroy_ = nullptr;
    if (activeScene_ == s) {
        activeScene_ = nullptr;
        for (auto& o : scenes_)
            if (o.get() != dontDestroy_) {
                activeScene_ = o.get();
                break;
            }
    }
}

GameObject* World::Template(std::string_view name) {
    for (auto& [n, g] : templateIndex_)
        if (n == name) return g;
    const std::string file = Application::assetPath() + "/templates/" + std::string(name) + ".json";
    json doc;
    std::string error;
    GameObject* t = nullptr;
    if (!ReadJsonFile(file, doc, error)) {
        Debug::LogError(fmt::format("Template '{}' couldn't be loaded: {}", name, error));
    } else {
        LoadContext ctx;
        ctx.file = file;
        t = BuildTemplate(*this, doc, ctx);
        for (auto& err : ctx.errors) Debug::LogError(err);
    }
    // Failures are remembered too, so a missing file is reported once.
    templateIndex_.emplace_back(std::string(name), t);
    return t;
}

}  // namespace engine
