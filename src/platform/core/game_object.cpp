/*
 * Holds the object and component side of the engine: ownership of components, activation, lookup
 * by name or tag, and the by-name calls of behaviours. An object owns its components, with the
 * Transform first, and reports changes to the current World, which does the scheduling, routines
 * and destruction. Lookups walk active objects from the roots down. Behaviours are allocated from
 * a per-thread pool of size classes, and their Invoke and coroutine calls resolve a method through
 * reflection before the World sees it.
 */
#include "platform/core/game_object.h"

#include <cstddef>
#include <new>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace engine {

// ---- component classes ----

namespace component_class {
// Cached answers to "is class `have` a `want`", indexed by those ids in that order: 0 is not yet
// known, 1 no, 2 yes. constinit makes it usable from other static initialisers.
constinit Answers isA;

uint32_t Next() {
    static uint32_t last = 0;
    // The first id is 1, so 0 can stand for a class without an id.
    return ++last;
}

bool Learn(uint32_t have, uint32_t want, bool answer) {
    // Components without an id share 0, so an answer stored for one would be wrong for another.
    if (have == 0) return answer;
    if (isA.rows.size() <= have) isA.rows.resize(have + 1);
    // Taken after the rows have grown, since a resize can move them. For have 3 and want 5 the
    // table grows to at least 4 rows and this row to at least 6 entries.
    auto& row = isA.rows[have];
    if (row.size() <= want) row.resize(want + 1);
    row[want] = answer ? 2 : 1;
    return answer;
}
}  // namespace component_class

int32_t& SiblingSlot(Transform* t) {
    // The same field serves RootSlot below, so a transform has one slot number, whether it is used
    // among siblings or among roots.
    return t->slot_;
}
int32_t& RootSlot(GameObject* g) {
    return g->transform()->slot_;
}

// ---- Component ----

Transform* Component::transform() const {
    return go_->transform();
}
const std::string& Component::tag() const {
    return go_->tag;
}
bool Component::CompareTag(std::string_view t) const {
    return go_->tag == t;
}
const TypeInfo* Component::type() const {
    return Registry::Get().TypeOf(this);
}

// ---- GameObject ----

GameObject::GameObject(std::string n) : name(std::move(n)) {
    // Wired by hand, so no World is needed yet. The Transform lands at index 0, which the
    // destructor relies on to destroy it last.
    auto t = std::make_unique<Transform>();
    t->go_ = this;
    t->classId_ = component_class::Of<Transform>();
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Components go first, newest first, while the object is still whole.
    while (components_.size() > 1) components_.pop_back();
    components_.clear();
}

GameObject* GameObject::Create(std::string n, Scene* scene) {
    World& w = World::current();
    // Falls back to the active scene, and makes one when there is none, so the new object always
    // gets a scene.
    if (!scene) scene = w.activeScene() ? w.activeScene() : w.CreateScene("Untitled");
    GameObject* g = w.NewObject(std::move(n), scene, State::Live);
    return g;
}

void GameObject::SetLayer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    if (transform_) transform_->TellWatchers(ObjectWatcher::Change::Layer);
}

Scene* GameObject::scene() const {
    return scene_;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // The flag is kept, but an object that isn't live has no callbacks to run yet.
    if (state_ != State::Live) return;
    Transform* p = transform_->parent();
    // Under an inactive parent the object is inactive either way, so flipping its own flag changes
    // nothing in the hierarchy.
    if (p && !p->gameObject()->activeInHierarchy_) return;
    if (active)
        World::current().OnHierarchyActivated(this);
    else
        World::current().OnHierarchyDeactivated(this);
}

Component* GameObject::AddComponentImpl(std::unique_ptr<Component> c, uint32_t callbacks,
                                        uint32_t classId) {
    // Owner and class id are set before the component is listed or announced, because those calls
    // may look at both.
    c->go_ = this;
    c->classId_ = classId;
    auto* b = dynamic_cast<Behaviour*>(c.get());
    if (b) b->callbacks_ = callbacks;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (b && (callbacks & kCbContacts))
        if (World* w = World::currentOrNull()) w->ContactListenerChanged(*this);
    // Comes last, when the component is fully in place. On an object that isn't live, the World is
    // not told here.
    if (state_ == State::Live) World::current().OnComponentAdded(this, raw);
    return raw;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) return nullptr;
    return AddComponentImpl(type.create(), type.callbacks, type.classId);
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    // The id comparison settles an exact class cheaply; isInstance also accepts derived ones. The
    // first match in the order of adding wins.
    for (auto& c : components_)
        if ((type.classId && c->classId_ == type.classId) ||
            (type.isInstance && type.isInstance(c.get())))
            return c.get();
    return nullptr;
}

namespace {
GameObject* FindInTree(GameObject* g, std::string_view name) {
    // An inactive object hides its whole subtree. The search is depth first, so a match deep under
    // the first child beats one directly under the second.
    if (!g->activeInHierarchy()) return nullptr;
    if (g->name == name) return g;
    for (Transform* c : g->transform()->children())
        if (GameObject* r = FindInTree(c->gameObject(), name)) return r;
    return nullptr;
}
template <class F>
void ForEachActive(GameObject* g, F& f) {
    if (!g->activeInHierarchy()) return;
    f(g);
    for (Transform* c : g->transform()->children()) ForEachActive(c->gameObject(), f);
}
}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
    World& w = World::current();
    if (nameOrPath.find('/') != std::string_view::npos) {
        for (auto& s : w.scenes()) {
            GameObject* g = s->FindPath(nameOrPath);
            // An inactive match doesn't end the search; the same path may lead to an active object
            // in another scene.
            if (g && g->activeInHierarchy()) return g;
        }
        return nullptr;
    }
    GameObject* found = nullptr;
    w.ForEachRoot([&](GameObject* root) {
        // ForEachRoot is not cut short, so this test keeps the first match and skips the search in
        // later roots.
        if (!found) found = FindInTree(root, nameOrPath);
    });
    return found;
}

GameObject* GameObject::FindWithTag(std::string_view t) {
    GameObject* found = nullptr;
    auto f = [&](GameObject* g) {
        // The walk visits every active object even after a hit; the test keeps the first one.
        if (!found && g->tag == t) found = g;
    };
    World::current().ForEachRoot([&](GameObject* root) { ForEachActive(root, f); });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view t) {
    std::vector<GameObject*> out;
    auto f = [&](GameObject* g) {
        if (g->tag == t) out.push_back(g);
    };
    World::current().ForEachRoot([&](GameObject* root) { ForEachActive(root, f); });
    return out;
}

// ---- Behaviour ----

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;  // the sanitizer sees every behaviour freed
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Blocks by size in steps of 16 bytes, cut from chunks in order; a freed block is the next one
// given out at its size. Chunks are never returned. One pool per thread, so no lock: a block
// freed on another thread simply joins that thread's pool.
struct BehaviourPool {
    static constexpr std::size_t kStep = 16;
    static constexpr std::size_t kLargest = 1024;
    static constexpr std::size_t kChunk = 64 * 1024;
    struct Block {
        Block* next;
    };
    Block* free[kLargest / kStep];
    char* next[kLargest / kStep];
    char* end[kLargest / kStep];

    void* Take(std::size_t size) {
        // Rounds up to a size class: 1 to 16 bytes give 0, 40 gives 2 (blocks of 48), and 1024
        // gives 63, the last. Size 0 would wrap around, so callers keep it out.
        const std::size_t k = (size + kStep - 1) / kStep - 1;
        if (Block* b = free[k]) {
            free[k] = b->next;
            return b;
        }
        const std::size_t bytes = (k + 1) * kStep;
        // What is left of the old chunk is abandoned: 64 KiB holds 1365 blocks of 48 bytes and
        // leaves 16 over.
        if (!next[k] || static_cast<std::size_t>(end[k] - next[k]) < bytes) {
            next[k] = static_cast<char*>(::operator new(kChunk));
            end[k] = next[k] + kChunk;
        }
        void* p = next[k];
        next[k] += bytes;
        return p;
    }
    void Give(void* p, std::size_t size) {
        const std::size_t k = (size + kStep - 1) / kStep - 1;
        // The list link is written into the freed block itself, which is why a block must be at
        // least as large as a pointer.
        free[k] = new (p) Block{free[k]};
    }
};
thread_local BehaviourPool t_pool;  // zero-initialised, trivially destroyed
}  // namespace

void* Behaviour::operator new(std::size_t size) {
    // operator delete repeats this test, so a block returns to the allocator it came from. Change
    // both together.
    if (!kPooled || size == 0 || size > BehaviourPool::kLargest) return ::operator new(size);
    return t_pool.Take(size);
}

// The size is that of the most derived object, supplied through the virtual destructor, so it
// selects the class that Take used.
void Behaviour::operator delete(void* p, std::size_t size) {
    if (!p) return;
    if (!kPooled || size == 0 || size > BehaviourPool::kLargest)
        ::operator delete(p);
    else
        t_pool.Give(p, size);
}

void Behaviour::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    World::current().OnBehaviourEnabledChanged(this);
}

bool Behaviour::isActiveAndEnabled() const {
    // A behaviour not yet attached has no object and counts as inactive.
    return enabled_ && gameObject() && gameObject()->activeInHierarchy();
}

namespace {
const MethodInfo* ResolveForCall(const Behaviour* b, std::string_view method, bool wantRoutine) {
    const TypeInfo* t = b->type();
    const MethodInfo* m = t ? t->FindMethod(method) : nullptr;
    // Refuses methods that take an argument, and routines where a plain call is wanted or the
    // reverse. Callers get null after the log line and schedule nothing.
    if (!m || m->returnsRoutine != wantRoutine || m->argKind != MethodInfo::ArgKind::None) {
        Log::Loud(fmt::format("Trying to {} method: {}.{} couldn't be called.",
                              wantRoutine ? "start routine" : "Invoke",
                              t ? t->name : std::string("<unreflected>"), method));
        return nullptr;
    }
    return m;
}
}  // namespace

void Behaviour::Invoke(std::string_view method, float delay) {
    if (const MethodInfo* m = ResolveForCall(this, method, false))
        World::current().ScheduleCall(this, m, delay, -1.f, false);
}
void Behaviour::InvokeRepeating(std::string_view method, float time, float repeatRate) {
    if (const MethodInfo* m = ResolveForCall(this, method, false))
        World::current().ScheduleCall(this, m, time, repeatRate, false);
}
void Behaviour::InvokeRealtime(std::string_view method, float delay) {
    if (const MethodInfo* m = ResolveForCall(this, method, false))
        World::current().ScheduleCall(this, m, delay, -1.f, true);
}
void Behaviour::CancelInvoke() {
    World::current().CancelCalls(this, {});
}
void Behaviour::CancelInvoke(std::string_view method) {
    // An empty name reaches CancelCalls just as the overload above does, so it has the same
    // effect.
    World::current().CancelCalls(this, method);
}
bool Behaviour::IsInvoking() const {
    return World::current().HasCalls(this, {});
}
bool Behaviour::IsInvoking(std::string_view method) const {
    return World::current().HasCalls(this, method);
}

Coroutine Behaviour::StartCoroutine(Routine r) {
    // Started without a name, so StopCoroutine by name can't pick it out; stop it by its handle or
    // with StopAllCoroutines.
    return World::current().StartRoutine(this, std::move(r), {});
}
Coroutine Behaviour::StartCoroutine(std::string_view method) {
    const MethodInfo* m = ResolveForCall(this, method, true);
    if (!m) return {};
    return World::current().StartRoutine(this, m->routine(this, {}), std::string(method));
}
Coroutine Behaviour::StartCoroutine(std::string_view method, const Arg& arg) {
    const TypeInfo* t = type();
    const MethodInfo* m = t ? t->FindMethod(method) : nullptr;
    Arg converted;
    // Accept fills `converted` with the argument in the form the method takes, and the routine is
    // started with that, not with `arg`.
    if (!m || !m->returnsRoutine || !m->Accept(arg, converted)) {
        Log::Loud(fmt::format("Trying to start routine: {}.{}({}) couldn't be started.",
                              t ? t->name : std::string("<unreflected>"), method,
                              ArgToString(arg)));
        return {};
    }
    return World::current().StartRoutine(this, m->routine(this, converted), std::string(method));
}
void Behaviour::StopCoroutine(Coroutine c) {
    World::current().StopRoutine(c.id);
}
void Behaviour::StopCoroutine(std::string_view method) {
    // An empty name is ignored, because routines started from a Routine value carry an empty name
    // too.
    if (!method.empty()) World::current().StopRoutinesOf(this, method);
}
void Behaviour::StopAllCoroutines() {
    World::current().StopRoutinesOf(this);
}

bool Behaviour::SendMessage(std::string_view method) {
    // Addresses the whole object, not just this behaviour.
    return CallByName(gameObject(), method);
}

// ---- free functions ----

void Destroy(Object* obj, float delay) {
    if (obj) World::current().RequestDestroy(obj, delay);
}
void DestroyImmediate(Object* obj) {
    if (obj) World::current().DestroyNow(obj);
}
void DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    World& w = World::current();
    // Moves the whole tree: given /A/B, it is A and everything under it that goes.
    GameObject* root = obj->transform()->root()->gameObject();
    w.MoveToScene(root, w.dontDestroyScene());
}

}  // namespace engine
