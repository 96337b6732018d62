#pragma once
// Game objects, their transforms and components, and the behaviour lifecycle.
// The order in which the world calls behaviours is written down in world.h.

#include <cstddef>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/arg.h"
#include "platform/core/object.h"
#include "platform/core/ordered_slots.h"
#include "platform/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class World;
class SceneLoader;
struct TypeInfo;
class Collider;    // physics
struct Collision;  // physics
struct RoutineRecord;
class Component;

// Component classes by number. A class gets its number the first time it is made, registered or
// asked for; what "a component of class A is one of class B" answers is learnt once per pair
// (by the language's cast) and kept, so finding a component by type compares numbers.
namespace component_class {
uint32_t Next();
template <class T>
uint32_t Of() {
    static const uint32_t id = Next();
    return id;
}
// The answers learnt: rows[have][want] is 0 (not asked yet), 1 (no) or 2 (yes). Never
// destroyed, so components may still be looked at while the program ends.
union Answers {
    std::vector<std::vector<uint8_t>> rows;
    constexpr Answers() : rows() {}
    ~Answers() {}
};
extern constinit Answers isA;
bool Learn(uint32_t have, uint32_t want, bool answer);
}  // namespace component_class

class Component : public Object {
  public:
    GameObject* gameObject() const { return go_; }
    Transform* transform() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;
    // The reflected type of this component (nullptr for unreflected ones).
    const TypeInfo* type() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    // True when this component is a T (its class or one derived from it).
    template <class T>
    bool Is() const {
        const uint32_t want = component_class::Of<T>();
        if (classId_ == want) return true;
        if (classId_ < component_class::isA.rows.size()) {
            const auto& row = component_class::isA.rows[classId_];
            if (want < row.size() && row[want]) return row[want] == 2;
        }
        return component_class::Learn(classId_, want, dynamic_cast<const T*>(this) != nullptr);
    }
    template <class T>
    T* As() {
        if constexpr (std::is_base_of_v<Component, T>)
            return static_cast<T*>(this);
        else
            return dynamic_cast<T*>(this);
    }

  private:
    friend class GameObject;
    friend class World;
    GameObject* go_ = nullptr;
    uint32_t classId_ = 0;  // 0: not known (then nothing is learnt about it)
};

enum class Space { Self, World };

// A transform's place in its parent's children, or a root's in its scene's roots.
int32_t& SiblingSlot(Transform* t);
int32_t& RootSlot(GameObject* g);

// A mirror of an object kept elsewhere (a physics world's collider) that looks again only when
// told to: when the world change count of the object's transform grows, and when the object's
// layer changes. After being told of a pose change it hears the next one only once it has read
// the transform's world change count (or any part of its world pose) again.
class ObjectWatcher {
  public:
    enum class Change { WorldPose, Layer };
    virtual void ObjectChanged(Change what) = 0;
    // Leaves the transform it watches, if that still exists.
    void StopWatching();

  protected:
    ObjectWatcher() = default;
    ~ObjectWatcher() = default;

  private:
    friend class Transform;
    Transform* watched_ = nullptr;
    ObjectWatcher* nextWatcher_ = nullptr;
};

class Transform : public Component {
  public:
    Transform() = default;
    ~Transform() override;

    // Watchers of this transform and its object; one is watching at most one transform.
    void AddWatcher(ObjectWatcher* w);
    void RemoveWatcher(ObjectWatcher* w);
    void TellWatchers(ObjectWatcher::Change what);

    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalPosition(glm::vec3 p);
    void SetLocalRotation(glm::quat q);
    void SetLocalScale(glm::vec3 s);

    // Grows on every change of the local position, rotation or scale and of the parent.
    uint32_t changeCount() const { return changeCount_; }
    // Grows whenever the world pose may have changed: a change of this transform or of any
    // transform above it. Remember it and compare later to learn whether to look again.
    uint32_t worldChangeCount() const {
        Kept(kMatrix);
        return worldChangeCount_;
    }
    bool WorldChangedSince(uint32_t remembered) const { return worldChangeCount() != remembered; }

    Transform* parent() const { return parent_; }
    // Keeps the world pose by default, like moving an object in the editor's hierarchy.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_.items().at(static_cast<size_t>(i)); }
    const std::vector<Transform*>& children() const { return children_.items(); }
    // Relative path "a/b/c" below this transform, inactive children included.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    bool IsChildOf(const Transform* other) const;
    // "/Root/Child/Leaf". Kept between calls; the text changes when an object on the way is
    // renamed or moved.
    const std::string& path() const;

    glm::vec3 position() const { return Kept(kPosition).position; }
    void SetPosition(glm::vec3 p);
    glm::quat rotation() const { return Kept(kRotation).rotation; }
    void SetRotation(glm::quat q);
    // Degrees; applied z, then x, then y.
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(glm::vec3 degrees);
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(glm::vec3 degrees);
    glm::vec3 lossyScale() const { return Kept(kScale).scale; }

    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;

    const glm::mat4& localToWorldMatrix() const { return Kept(kMatrix).matrix; }
    const glm::mat4& worldToLocalMatrix() const;
    glm::vec3 TransformPoint(glm::vec3 p) const;
    glm::vec3 InverseTransformPoint(glm::vec3 p) const;
    glm::vec3 TransformDirection(glm::vec3 d) const;
    glm::vec3 InverseTransformDirection(glm::vec3 d) const;

    void Translate(glm::vec3 delta, Space space = Space::Self);
    void Rotate(glm::vec3 eulerDegrees, Space space = Space::Self);
    void LookAt(glm::vec3 target, glm::vec3 worldUp = {0.f, 1.f, 0.f});
    void LookAt(const Transform* target) { LookAt(target->position()); }

  private:
    friend class GameObject;
    friend class World;
    friend class SceneLoader;
    // The world pose, each part computed from the parent's when first asked for after a change.
    struct WorldPose {
        glm::mat4 matrix{1.f};
        glm::mat4 inverse{1.f};
        glm::vec3 position{0.f};
        glm::quat rotation{1.f, 0.f, 0.f, 0.f};
        glm::vec3 scale{1.f};
    };
    enum : uint8_t { kMatrix = 1, kInverse = 2, kPosition = 4, kRotation = 8, kScale = 16 };
    const WorldPose& Kept(uint8_t part) const {
        if (!(valid_ & part)) Compute(part);
        return world_;
    }
    void Compute(uint8_t part) const;
    void Changed();
    void Invalidate();

    glm::vec3 localPosition_{0.f};
    glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 localScale_{1.f};
    Transform* parent_ = nullptr;
    OrderedSlots<Transform, &SiblingSlot> children_;
    int32_t slot_ = -1;  // see SiblingSlot
    friend int32_t& SiblingSlot(Transform* t);
    friend int32_t& RootSlot(GameObject* g);
    uint32_t changeCount_ = 0;
    // A part is kept only while the parts of the parent it comes from are, so a transform with
    // nothing kept has nothing kept below it; and reading the count keeps the matrix, so its
    // count was not read since it last grew either: a change above stops there.
    mutable uint32_t worldChangeCount_ = 0;
    mutable uint8_t valid_ = 0;  // the parts of world_ kept
    mutable WorldPose world_;
    mutable std::string path_;
    ObjectWatcher* watchers_ = nullptr;
};

glm::quat QuatFromEuler(glm::vec3 degrees);
glm::vec3 EulerFromQuat(glm::quat q);
// `d` laid on the ground and made unit length; zero when it is (nearly) straight up or down.
glm::vec3 FlatDirection(glm::vec3 d);

// Bit flags for the callbacks a behaviour class overrides, so the frame loop skips the rest.
// Bit i is the world's list i of the behaviours having that callback.
enum CallbackBits : uint32_t {
    kCbUpdate = 1,
    kCbFixedUpdate = 2,
    kCbLateUpdate = 4,
    kCbOnGUI = 8,
    kCbContacts = 16,  // any of OnCollision* / OnTrigger*: physics delivers contacts to it
};
inline constexpr int kCallbackLists = 4;

class Behaviour : public Component {
  public:
    // Behaviours of one size are kept side by side, in the order they were made, so the frame's
    // walks over them read memory in a line rather than all over the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
    // Over-aligned ones are left to the global heap.
    static void* operator new(std::size_t size, std::align_val_t a) {
        return ::operator new(size, a);
    }
    // The unsized form: clang declares the sized aligned one only with -fsized-deallocation.
    static void operator delete(void* p, std::size_t, std::align_val_t a) {
        ::operator delete(p, a);
    }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const;
    // The CallbackBits of the callbacks its class overrides (all bits when not known).
    uint32_t callbackMask() const { return callbacks_; }

    // Lifecycle, called by the world (see world.h for the order).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // Contacts, delivered after each physics step.
    virtual void OnCollisionEnter(const Collision& /*c*/) {}
    virtual void OnCollisionStay(const Collision& /*c*/) {}
    virtual void OnCollisionExit(const Collision& /*c*/) {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerStay(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}

    // Timed calls by operation name, counted in game time (they wait while the time scale is 0).
    // They keep firing while the object is inactive; destroying the object cancels them.
    void Invoke(std::string_view method, float delay);
    void InvokeRepeating(std::string_view method, float time, float repeatRate);
    // The same on the unscaled clock, for timers that run at time scale 0.
    void InvokeRealtime(std::string_view method, float delay);
    void CancelInvoke();
    void CancelInvoke(std::string_view method);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view method) const;

    // Routines. Starting one on an inactive object is an error, as stopping them on deactivation
    // would otherwise leave it half-run.
    Coroutine StartCoroutine(Routine r);
    Coroutine StartCoroutine(std::string_view method);
    Coroutine StartCoroutine(std::string_view method, const Arg& arg);
    void StopCoroutine(Coroutine c);
    void StopCoroutine(std::string_view method);
    void StopAllCoroutines();

    // Calls an operation by name through the reflection registry; false when there is none.
    [[nodiscard]] bool SendMessage(std::string_view method);

  private:
    friend class World;
    friend class GameObject;
    friend class SceneLoader;
    bool enabled_ = true;
    bool awakened_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable delivered and OnDisable not yet
    bool startQueued_ = false;
    uint32_t callbacks_ = ~0u;
    // Slots in the world's list of every awakened behaviour and in its callback lists; -1 when
    // not in one.
    int32_t listIndex_ = -1;
    int32_t callbackIndex_[kCallbackLists] = {-1, -1, -1, -1};
    // Its routines still running, oldest first, so stopping them never looks at anyone else's.
    RoutineRecord* firstRoutine_ = nullptr;
    RoutineRecord* lastRoutine_ = nullptr;
    // Its timed calls (slots of the world's), for the same reason.
    int32_t firstCall_ = -1;
};

class GameObject : public Object {
  public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer() const { return layer_; }
    // Tells the object's watchers (its colliders take the new layer up).
    void SetLayer(int layer);

    // Creates an object in the active scene (or the given one), active and live.
    static GameObject* Create(std::string name = "GameObject", Scene* scene = nullptr);

    Transform* transform() const { return transform_; }
    Scene* scene() const;
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }
    // An object template (never live, never called; copied by Instantiate).
    bool isTemplate() const { return state_ == State::Template; }

    template <class T>
    T* AddComponent() {
        return static_cast<T*>(
            AddComponentImpl(std::make_unique<T>(), CallbackMaskOf<T>(), component_class::Of<T>()));
    }
    Component* AddComponent(const TypeInfo& type);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (c->Is<T>()) return c->As<T>();
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (c->Is<T>()) out.push_back(c->As<T>());
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    Component* GetComponent(const TypeInfo& type) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Active objects only. A name with '/' is a path ("/Canvas/Panel" or "Canvas/Panel").
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    template <class T>
    static constexpr uint32_t CallbackMaskOf();

  private:
    friend class World;
    friend class Component;
    friend class Transform;
    friend class SceneLoader;
    enum class State { Building, Live, Template };
    Component* AddComponentImpl(std::unique_ptr<Component> c, uint32_t callbacks, uint32_t classId);

    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_ = nullptr;
    State state_ = State::Building;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    int32_t worldIndex_ = -1;
    int layer_ = 0;
};

template <class T>
constexpr uint32_t GameObject::CallbackMaskOf() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        uint32_t m = 0;
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) m |= kCbUpdate;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>)
            m |= kCbFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>)
            m |= kCbLateUpdate;
        if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (Behaviour::*)()>) m |= kCbOnGUI;
        using Hit = void (Behaviour::*)(const Collision&);
        using Overlap = void (Behaviour::*)(Collider*);
        if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), Hit> ||
                      !std::is_same_v<decltype(&T::OnCollisionStay), Hit> ||
                      !std::is_same_v<decltype(&T::OnCollisionExit), Hit> ||
                      !std::is_same_v<decltype(&T::OnTriggerEnter), Overlap> ||
                      !std::is_same_v<decltype(&T::OnTriggerStay), Overlap> ||
                      !std::is_same_v<decltype(&T::OnTriggerExit), Overlap>)
            m |= kCbContacts;
        return m;
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && state_ == State::Live) return nullptr;
    if (auto* p = GetComponent<T>()) return p;
    for (Transform* c : transform_->children()) {
        GameObject* g = c->gameObject();
        if (!includeInactive && !g->activeSelf()) continue;
        if (auto* p = g->GetComponentInChildren<T>(includeInactive)) return p;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeSelf_) return out;
    for (auto* p : GetComponents<T>()) out.push_back(p);
    for (Transform* c : transform_->children())
        for (auto* p : c->gameObject()->GetComponentsInChildren<T>(includeInactive))
            out.push_back(p);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (auto* p = t->gameObject()->GetComponent<T>()) return p;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return go_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return go_->GetComponentInChildren<T>(includeInactive);
}

// Copies an object or an object template; the copy is named "<name>(Clone)" and is live in the
// active scene. References inside the copied tree point into the copy.
GameObject* Instantiate(const GameObject* original);
GameObject* Instantiate(const GameObject* original, glm::vec3 position, glm::quat rotation);
GameObject* Instantiate(const GameObject* original, Transform* parent);
template <class T>
T* Instantiate(const T* original, glm::vec3 position, glm::quat rotation) {
    GameObject* g = Instantiate(original->gameObject(), position, rotation);
    return g ? g->template GetComponent<T>() : nullptr;
}
// Destroys at the end of the frame, or after `delay` seconds of game time.
void Destroy(Object* obj, float delay = 0.f);
inline void Destroy(GameObject* obj, float delay = 0.f) {
    Destroy(static_cast<Object*>(obj), delay);
}
void DestroyImmediate(Object* obj);
void DontDestroyOnLoad(GameObject* obj);
template <class T>
void Destroy(const Ref<T>& r, float delay = 0.f) {
    if (T* p = r.get()) Destroy(static_cast<Object*>(p), delay);
}

}  // namespace engine
