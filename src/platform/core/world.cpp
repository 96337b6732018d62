// The world itself: made and torn down, the current one, the frame (World::Step) and the
// lifecycle calls.
#include "platform/core/world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/expect.h"
#include "platform/core/log.h"
#include "platform/core/world_internal.h"

namespace engine {

using namespace world_internal;

namespace {
// Each world remembers the one it replaced, so nested worlds form a stack and should end in
// reverse order of creation.
World* g_current = nullptr;
}  // namespace

World::World() {
    previous_ = g_current;
    // Set before the extensions are made, so their factories can already use World::current().
    g_current = this;
    for (auto& [type, make] : ExtensionFactories()) extensions_.emplace_back(type, make(*this));
}

std::vector<std::pair<std::type_index, World::ExtensionFactory>>& World::ExtensionFactories() {
    // Created on first use, so factories can be registered during static initialisation in any
    // order.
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
// Unlike current(), this never creates a world.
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
    // The driver and the window loop give a checked delta; anything else stands the clocks still.
    if (!Expect(std::isfinite(dt) && dt >= 0.f, "a frame delta that is finite and not negative"))
        dt = 0.f;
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
    CallOnBehaviours(0, [](Behaviour* b) { b->Update(); });
    RunCalls();
    RunRoutines(false);
    CallOnBehaviours(2, [](Behaviour* b) { b->LateUpdate(); });
    RunSceneOps();
    ProcessDestroyQueue();
    CallOnBehaviours(3, [](Behaviour* b) { b->OnGUI(); });
    render_.Run();
    RunRoutines(true);
    frameEnd_.Run();
    ProcessDestroyQueue();
    CompactLists();
    inFrame_ = false;
    g_current = saved;
}

void World::RunStarts() {
    // Start cannot step the world, so one batch is ever in progress; the two lists trade rooms.
    while (!startQueue_.empty()) {
        startBatch_.swap(startQueue_);
        for (Handle h : startBatch_) {
            auto* b = static_cast<Behaviour*>(Object::Resolve(h));
            if (!b) continue;
            b->startQueued_ = false;
            if (b->started_ || !b->enableCalled_) continue;  // waits for its next enabling
            b->started_ = true;
            b->Start();
        }
        startBatch_.clear();
    }
}

void World::RunFixedSteps() {
    const float step = clock.fixedDeltaTime;
    if (step <= 0) return;
    const float savedDelta = clock.deltaTime;
    int guard = 0;
    // With a step of 0.02, fixed time 1.00 and time 1.05, two steps run, up to 1.04, and the
    // remaining 0.01 waits for a later frame. The small tolerance keeps rounding from delaying a
    // step that is due.
    while (clock.fixedTime + step <= clock.time + 1e-9 && guard++ < 64) {
        clock.fixedTime += step;
        clock.inFixedStep = true;
        // FixedUpdate and physics see the fixed step as deltaTime; the frame's own value is put
        // back after the loop.
        clock.deltaTime = step;
        CallOnBehaviours(1, [](Behaviour* b) { b->FixedUpdate(); });
        physics_.Run(step);
        clock.inFixedStep = false;
    }
    if (guard >= 64) clock.fixedTime = clock.time;  // never spiral after a long stall
    clock.deltaTime = savedDelta;
}

static_assert(kCbUpdate == 1 << 0 && kCbFixedUpdate == 1 << 1 && kCbLateUpdate == 1 << 2 &&
              kCbOnGUI == 1 << 3 && kCallbackLists == 4);

// Only the behaviours having the callback are walked, and each is looked at once: its state
// sits beside the pointer to its class that the call reads anyway.
template <class F>
void World::CallOnBehaviours(int list, F&& call) {
    // While this is above zero CompactLists does nothing, so entries keep their positions during
    // the walk, nested walks included.
    ++iterating_;
    const std::vector<Behaviour*>& items = callbackLists_[list].items;
    const size_t n = items.size();  // those woken during the walk wait for the next one
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = items[i];
        // Checked at the moment of the call, because an earlier callback may have removed or
        // disabled this one.
        if (b && b->started_ && b->enableCalled_) call(b);
    }
    --iterating_;
}

// The position is stored in the behaviour, so removal needs no search.
void World::BehaviourList::Add(Behaviour* b, int32_t& index) {
    index = static_cast<int32_t>(items.size());
    items.push_back(b);
}

void World::BehaviourList::Remove(int32_t& index) {
    if (index < 0) return;
    // Leaves a hole instead of shifting the rest, so a walk in progress neither skips nor repeats
    // anyone. Index -1 makes a second removal harmless.
    items[static_cast<size_t>(index)] = nullptr;
    index = -1;
    ++holes;
}

// Once holes are a quarter of the list, so each removal pays for a bounded share of the walk.
template <class F>
void World::BehaviourList::Compact(F&& indexOf) {
    // A list of 400 is left alone at 100 holes and compacted at 101; up to 64 holes are tolerated
    // at any size.
    if (holes <= 64 || holes * 4 <= items.size()) return;
    size_t j = 0;
    for (Behaviour* b : items)
        if (b) {
            // Order is kept, and each behaviour's stored index must follow its entry or a later
            // Remove would clear someone else's.
            indexOf(b) = static_cast<int32_t>(j);
            items[j++] = b;
        }
    items.resize(j);
    holes = 0;
}

void World::CompactLists() {
    if (iterating_ != 0) return;
    behaviours_.Compact([](Behaviour* b) -> int32_t& { return b->listIndex_; });
    for (int k = 0; k < kCallbackLists; ++k)
        callbackLists_[k].Compact([k](Behaviour* b) -> int32_t& { return b->callbackIndex_[k]; });
}

void World::SendApplicationPause(bool paused) {
    World* saved = g_current;
    g_current = this;
    ++iterating_;
    const size_t n = behaviours_.items.size();
    // Asks only for enabled, not started, so a behaviour still waiting for Start hears of the
    // pause too.
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = behaviours_.items[i]; b && b->enableCalled_)
            b->OnApplicationPause(paused);
    --iterating_;
    pause_.Run(paused);
    g_current = saved;
}

void World::SendApplicationQuit() {
    World* saved = g_current;
    g_current = this;
    ++iterating_;
    const size_t n = behaviours_.items.size();
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = behaviours_.items[i]; b && b->enableCalled_) b->OnApplicationQuit();
    --iterating_;
    g_current = saved;
}

// ---- lifecycle ----

void World::AddToList(Behaviour* b) {
    behaviours_.Add(b, b->listIndex_);
    // Bit k selects list k: a mask of 9 joins lists 0 and 3, Update and OnGUI.
    for (int k = 0; k < kCallbackLists; ++k)
        if (b->callbacks_ & (1u << k)) callbackLists_[k].Add(b, b->callbackIndex_[k]);
}

void World::RemoveFromList(Behaviour* b) {
    behaviours_.Remove(b->listIndex_);
    for (int k = 0; k < kCallbackLists; ++k) callbackLists_[k].Remove(b->callbackIndex_[k]);
}

void World::Awaken(Behaviour* b) {
    if (b->awakened_) return;
    // Set before Awake runs, so a callback that leads back here can't wake it twice.
    b->awakened_ = true;
    AddToList(b);
    b->Awake();
}

void World::Enable(Behaviour* b) {
    if (b->enableCalled_ || !b->enabled_ || !b->awakened_ || !b->gameObject()->activeInHierarchy())
        return;
    b->enableCalled_ = true;
    b->OnEnable();
    // OnEnable may have disabled the behaviour again, in which case no Start is queued.
    if (!b->started_ && !b->startQueued_ && b->enableCalled_) {
        b->startQueued_ = true;
        startQueue_.push_back(b->handle());
    }
}

void World::Disable(Behaviour* b) {
    // OnDisable runs only to match an earlier OnEnable.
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
    // Parents come before children in the list, so each parent's flag is final when its children
    // read it. No callback runs until the whole tree is marked.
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
        // The size is read afresh each time, as a callback may add components. Meeting one already
        // woken is harmless, since Awaken and Enable check their flags.
        for (size_t i = 0; i < g->components_.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(g->components_[i].get());
            if (!b || !g->activeInHierarchy_) continue;
            Awaken(b);
            Enable(b);
        }
    }
}

// The objects under `root` whose activeInHierarchy changes, set and listed parents first (each
// child after its parent's earlier children and theirs), into this level's kept list.
std::vector<Handle>& World::CollectActivation(GameObject* root, bool activate) {
    if (activating_ == activations_.size())
        activations_.push_back(std::make_unique<std::vector<Handle>>());
    std::vector<Handle>& became = *activations_[activating_];
    became.clear();
    // No callback runs during the walk, so one stack serves every level.
    activationWalk_.clear();
    activationWalk_.push_back(root);
    while (!activationWalk_.empty()) {
        GameObject* g = activationWalk_.back();
        activationWalk_.pop_back();
        if (activate ? (!g->activeSelf_ || g->activeInHierarchy_) : !g->activeInHierarchy_)
            continue;
        g->activeInHierarchy_ = activate;
        became.push_back(g->handle());
        const auto& children = g->transform()->children();
        for (auto c = children.rbegin(); c != children.rend(); ++c)
            activationWalk_.push_back((*c)->gameObject());
    }
    return became;
}

void World::OnHierarchyActivated(GameObject* root) {
    std::vector<Handle>& became = CollectActivation(root, true);
    struct Level {
        size_t& depth;
        explicit Level(size_t& d) : depth(d) { ++depth; }
        ~Level() { --depth; }
    } level(activating_);
    AwakenAndEnable(became);
}

void World::OnHierarchyDeactivated(GameObject* root) {
    std::vector<Handle>& became = CollectActivation(root, false);
    struct Level {
        size_t& depth;
        explicit Level(size_t& d) : depth(d) { ++depth; }
        ~Level() { --depth; }
    } level(activating_);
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
    // Nothing is lost by returning here: Enable reads enabled_ when the object becomes live and
    // active.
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
    // On an inactive object the component waits for AwakenAndEnable at activation.
    if (!b || !g->activeInHierarchy_) return;
    Awaken(b);
    Enable(b);
}

}  // namespace engine
