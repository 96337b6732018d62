#pragma once
// Rigid bodies, colliders, trigger volumes, contacts and queries on Bullet.
//
// Every World owns one physics world (made with it, see physics_world.h), stepped in the fixed
// step with gravity (0, -9.81, 0). A collider belongs to the nearest Rigidbody on its own object
// or above it; without one it is static. Static and kinematic colliders follow their object's
// transform at every step and before every query; a dynamic body drives its object's transform,
// and a transform moved by game code moves (teleports) the body. Scale sizes the shapes.
// Changed settings (sizes, scale, isTrigger, layer, mass, isKinematic) are taken up at the next
// step; queries see colliders that moved, came or went since the last one.
//
// After each step, behaviours on the collider's object and on its rigid body's object (when
// that is another object) get OnCollisionEnter/Stay/Exit and OnTriggerEnter/Stay/Exit, only when
// enabled on an active object. A collider that is disabled, deactivated or destroyed ends its
// contacts at once (Exit to both sides, while both still exist). Contacts need a rigid body on
// at least one side; collisions need a dynamic one; colliders of one rigid body never meet.
//
// Scene-file fields: Collider isTrigger; BoxCollider center, size; SphereCollider center,
// radius; CapsuleCollider center, radius, height, direction (0 x, 1 y, 2 z); Rigidbody mass,
// drag, angularDrag, useGravity, isKinematic, constraints (RigidbodyConstraints bits).

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
struct ColliderEntry;
struct BodyEntry;

// An axis-aligned box in world space.
struct Bounds {
    glm::vec3 center{0.f};
    glm::vec3 extents{0.f};  // half the size
    glm::vec3 size() const { return extents * 2.f; }
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    bool Contains(glm::vec3 p) const;
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Whether a query reports trigger colliders; UseGlobal follows Physics::queriesHitTriggers.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Bits of Rigidbody::constraints; positions are frozen along world axes, rotations about them.
struct RigidbodyConstraints {
    enum : int {
        None = 0,
        FreezePositionX = 2,
        FreezePositionY = 4,
        FreezePositionZ = 8,
        FreezeRotationX = 16,
        FreezeRotationY = 32,
        FreezeRotationZ = 64,
        FreezePosition = 14,
        FreezeRotation = 112,
        FreezeAll = 126,
    };
};

// The shape fields of colliders (and the object's layer, GameObject::SetLayer) change through
// their setters, which tell the physics world: a collider nothing changes and nothing moves costs
// the step and the queries nothing.
class Collider : public Behaviour {
  public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);

    // The enabled rigid body on an active object this collider moves with, or nullptr.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the shape as its transform stands now.
    Bounds bounds() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // The shape in world units for the given lossy scale: a box (half extents), a sphere
    // (radius in x) or a capsule (radius in x, full height in y) along an axis, with the
    // centre offset in the object's local space (unscaled).
    struct Shape {
        enum Kind { Box, Sphere, Capsule } kind = Box;
        glm::vec3 dims{0.f};
        int axis = 1;
        glm::vec3 center{0.f};
        bool operator==(const Shape&) const = default;
    };
    virtual Shape Describe(glm::vec3 lossyScale) const = 0;
    // The fields Describe reads, as they stand (no scale applied): the same fields give the
    // same shape. Not virtual, so the physics world can compare them at every step.
    Shape Fields() const;

  protected:
    explicit Collider(Shape::Kind kind) : kind_(kind) {}
    // A shape field changed: the physics world takes it up at the next step.
    void ShapeChanged();
    // Sets a field and tells the world, when the value differs.
    template <class V>
    void Change(V& field, const V& value) {
        if (field == value) return;
        field = value;
        ShapeChanged();
    }

  private:
    friend class PhysicsWorld;
    Shape::Kind kind_;
    bool isTrigger_ = false;
    PhysicsWorld* world_ = nullptr;
    ColliderEntry* entry_ = nullptr;   // while registered (enabled on an active object)
    ColliderEntry* parked_ = nullptr;  // its entry while switched off, kept for switching on
};

class BoxCollider : public Collider {
  public:
    BoxCollider() : Collider(Shape::Box) {}
    const glm::vec3& center() const { return center_; }
    void SetCenter(glm::vec3 c) { Change(center_, c); }
    const glm::vec3& size() const { return size_; }
    void SetSize(glm::vec3 s) { Change(size_, s); }
    Shape Describe(glm::vec3 lossyScale) const override;

  private:
    friend class Collider;
    glm::vec3 center_{0.f};
    glm::vec3 size_{1.f};
};

class SphereCollider : public Collider {
  public:
    SphereCollider() : Collider(Shape::Sphere) {}
    const glm::vec3& center() const { return center_; }
    void SetCenter(glm::vec3 c) { Change(center_, c); }
    float radius() const { return radius_; }
    void SetRadius(float r) { Change(radius_, r); }
    Shape Describe(glm::vec3 lossyScale) const override;

  private:
    friend class Collider;
    glm::vec3 center_{0.f};
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
  public:
    CapsuleCollider() : Collider(Shape::Capsule) {}
    const glm::vec3& center() const { return center_; }
    void SetCenter(glm::vec3 c) { Change(center_, c); }
    float radius() const { return radius_; }
    void SetRadius(float r) { Change(radius_, r); }
    float height() const { return height_; }  // end to end, caps included
    void SetHeight(float h) { Change(height_, h); }
    int direction() const { return direction_; }  // 0 x, 1 y, 2 z
    void SetDirection(int d) { Change(direction_, d); }
    Shape Describe(glm::vec3 lossyScale) const override;

  private:
    friend class Collider;
    glm::vec3 center_{0.f};
    float radius_ = 0.5f;
    float height_ = 2.f;
    int direction_ = 1;
};

inline Collider::Shape Collider::Fields() const {
    Shape s;
    s.kind = kind_;
    switch (kind_) {
        case Shape::Box: {
            const auto* b = static_cast<const BoxCollider*>(this);
            s.dims = b->size_;
            s.center = b->center_;
            break;
        }
        case Shape::Sphere: {
            const auto* b = static_cast<const SphereCollider*>(this);
            s.dims.x = b->radius_;
            s.center = b->center_;
            break;
        }
        case Shape::Capsule: {
            const auto* b = static_cast<const CapsuleCollider*>(this);
            s.dims = {b->radius_, b->height_, 0.f};
            s.axis = b->direction_;
            s.center = b->center_;
            break;
        }
    }
    return s;
}

class Rigidbody : public Behaviour {
  public:
    ~Rigidbody() override;

    float mass = 1.f;
    float drag = 0.f;  // per second, like air resistance
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;  // moved by its transform or MovePosition, pushed by nothing
    int constraints = RigidbodyConstraints::None;

    glm::vec3 velocity() const;
    void SetVelocity(glm::vec3 v);
    glm::vec3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(glm::vec3 w);
    glm::vec3 position() const;
    glm::quat rotation() const;

    // Force and Acceleration act over the next step; Impulse and VelocityChange change the
    // velocity at once. Kinematic and inactive bodies ignore them.
    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
    // A kinematic body travels there during the next step, pushing what is in the way; a
    // dynamic one is placed there.
    void MovePosition(glm::vec3 p);
    void MoveRotation(glm::quat q);

    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    friend class Collider;
    PhysicsWorld* world_ = nullptr;
    BodyEntry* entry_ = nullptr;  // while registered
};

struct ContactPoint {
    glm::vec3 point{0.f};
    glm::vec3 normal{0.f};   // from the other collider towards this one
    float separation = 0.f;  // negative while the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a behaviour learns about a collision: the other side. Valid during the callback.
struct Collision {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;  // the other collider's object
    Transform* transform = nullptr;
    Rigidbody* rigidbody = nullptr;   // the other collider's attached rigid body, if any
    glm::vec3 relativeVelocity{0.f};  // the other side's velocity minus this side's
    std::vector<ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

struct Ray {
    glm::vec3 origin{0.f};
    glm::vec3 direction{0.f, 0.f, 1.f};
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Kept by behaviours between steps, so the references resolve to nothing once destroyed.
struct RaycastHit {
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;
    Ref<Transform> transform;  // the hit collider's
    glm::vec3 point{0.f};
    glm::vec3 normal{0.f};
    float distance = 0.f;
};

// Queries and settings of the current world's physics.
struct Physics {
    static constexpr int AllLayers = -1;
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // Colliders whose shapes overlap the sphere, each once, on the layers of the mask.
    static std::vector<Collider*> OverlapSphere(
        glm::vec3 center, float radius, int layerMask = DefaultRaycastLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

    // The nearest hit along the ray within maxDistance. The direction need not be unit length;
    // a zero direction hits nothing. Shapes that hold the origin are not hit.
    [[nodiscard]] static bool Raycast(
        glm::vec3 origin, glm::vec3 direction, float maxDistance, int layerMask, RaycastHit& hit,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    [[nodiscard]] static bool Raycast(
        glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance = Infinity,
        int layerMask = DefaultRaycastLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    [[nodiscard]] static bool Raycast(
        glm::vec3 origin, glm::vec3 direction, float maxDistance = Infinity,
        int layerMask = DefaultRaycastLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    [[nodiscard]] static bool Raycast(
        const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
        int layerMask = DefaultRaycastLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Every hit along the ray, nearest first, one per collider.
    static std::vector<RaycastHit> RaycastAll(
        glm::vec3 origin, glm::vec3 direction, float maxDistance = Infinity,
        int layerMask = DefaultRaycastLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // The same into a list the caller keeps (cleared first), so a query made every frame
    // allocates nothing once the list has grown: the number of hits.
    static size_t RaycastAll(glm::vec3 origin, glm::vec3 direction, std::vector<RaycastHit>& hits,
                             float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static size_t OverlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& found,
                                int layerMask = DefaultRaycastLayers,
                                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

    static glm::vec3 gravity();
    static void SetGravity(glm::vec3 g);
    // All pairs of layers collide unless told otherwise.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // Colliders take up moved transforms now rather than before the next query or step.
    static void SyncTransforms();
    // Whether queries report triggers by default (they do).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
};

}  // namespace engine
