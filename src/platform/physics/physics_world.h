#pragma once
// The Bullet side of one World: registered colliders and bodies, their Bullet objects, the
// step, contact bookkeeping and queries. Game code uses physics.h; this header is for the
// physics library and its tests.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace engine {

struct BodyPose {
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    bool operator==(const BodyPose&) const = default;
};

// The behaviours of one object that hear its contacts, found again when its components change.
struct Receivers {
    Ref<GameObject> object;
    size_t count = 0;
    const void* data = nullptr;
    std::vector<Ref<Behaviour>> list;
};

// A transform's world change count as last looked at, or never looked at.
constexpr uint64_t kNeverSeen = ~0ull;

// What a sync last took up of a collider, to tell what changed since.
struct ColliderWatch {
    // What the structure was last synchronised from: nothing to do while all of it stands.
    uint64_t structureSeen = kNeverSeen;  // world change count
    uint64_t structureEpoch = 0;          // the body epoch
    uint64_t poseSeen = kNeverSeen;       // standalone: world change count of the last pose
    Collider::Shape fields;
    int layer = 0;
    bool trigger = false;
    bool synced = false;      // false forces the next sync to look at it afresh
    bool standalone = false;  // has a Bullet object of its own
    bool awake = false;       // standalone, recently placed or moved
};

// One registered collider. Standalone colliders (static ones, and triggers) have their own
// Bullet object; the others are children of their body's compound shape. It watches its
// transform and object, and joins the world's list of colliders to look at when either changes.
struct ColliderEntry final : ObjectWatcher {
    PhysicsWorld* world = nullptr;
    void ObjectChanged(Change what) override;
    Collider* collider = nullptr;
    Transform* transform = nullptr;  // the collider's, and its object's
    GameObject* object = nullptr;
    size_t slot = 0;  // in the world's lists
    uint64_t id = 0;  // registration order, also the order contacts are delivered in
    std::unique_ptr<btCollisionShape> shape;
    Collider::Shape applied;
    bool trigger = false;
    int layer = 0;
    BodyEntry* owner = nullptr;  // the attached body, once placed
    size_t member = 0;           // in the owner's members
    bool placed = false;         // in Bullet, standalone or as a compound child
    int childIndex = -1;         // in the owner's compound
    std::unique_ptr<btCollisionObject> standalone;
    BodyPose pose;                   // last pose given to Bullet
    uint64_t poseSeen = kNeverSeen;  // in a compound: the world change count it was taken at
    uint64_t wokeAt = 0;             // standalone: the step it was placed or moved at
    bool badPose = false;            // told the log its transform is not a number
    // The body found above it and the ancestors it was found through, so an unchanged
    // hierarchy is recognised without looking the bodies up again.
    BodyEntry* found = nullptr;
    uint64_t foundEpoch = 0;
    std::vector<const Transform*> chain;
    Receivers onObject, onBody;
    uint64_t heardAt = 0;  // the world's listeners epoch `heard` was found at; 0: never
    bool heard = false;
    uint64_t pairedIn = 0;  // the pair list it was last in, so one it is not in is not searched
    ColliderWatch watch;
    // In the world's list of colliders to look at (at `listedAt`), and whether its structure
    // is owed a look (it changed since the last structure sync).
    bool listed = false;
    bool structureDue = false;
    size_t listedAt = 0;

    // Ready for another collider, as a new entry would be, but keeping its shape (made again
    // only if the next one differs) and the room of its lists: a collider switched on and off
    // (a fighter's fists) costs no allocation of ours.
    void Recycle();
};

struct BodyEntry {
    Rigidbody* body = nullptr;
    uint64_t id = 0;
    size_t slot = 0;                    // in the world's list
    BodyEntry* nextOnObject = nullptr;  // a later body on the same object, taking over after it
    // The colliders it owns, triggers included, in no order: a build sorts them by id.
    std::vector<ColliderEntry*> members;
    std::unique_ptr<btRigidBody> rigid;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // shape of a body without colliders
    std::vector<ColliderEntry*> children;
    bool dirty = true;  // rebuild before the next use
    // Settings the Bullet body was built or last updated with.
    float mass = 0.f;
    bool kinematic = false;
    bool gravity = true;
    float drag = -1.f, angularDrag = -1.f;
    int constraints = -1;
    int groupBits = 0;
    // Carried over a rebuild, or set before there is a Bullet body.
    glm::vec3 linearVelocity{0.f}, angularVelocity{0.f};
    btVector3 force{0, 0, 0}, torque{0, 0, 0};
    BodyPose written;  // the transform as the body last wrote (dynamic) or read it (kinematic)
    uint64_t writtenSeen = kNeverSeen;  // the world change count then
    bool slept = false;                 // asleep at the last write to the transform
    bool badPose = false;
    bool hasMove = false;
    BodyPose move;                // MovePosition / MoveRotation target
    glm::vec3 stepVelocity{0.f};  // velocity before the step, for relative velocities
};

class PhysicsWorld : public WorldExtension {
  public:
    explicit PhysicsWorld(World& w);
    ~PhysicsWorld() override;

    static PhysicsWorld* Of(World& w) { return w.Extension<PhysicsWorld>(); }
    static PhysicsWorld& Current();

    void Register(Collider* c);
    // Ends the collider's contacts with Exit callbacks unless `deliver` is false (destructors).
    void Unregister(Collider* c, bool deliver = true);
    void Register(Rigidbody* b);
    void Unregister(Rigidbody* b);
    // A shape field or isTrigger of a registered collider changed.
    void ColliderChanged(Collider* c);
    // The collider's transform, object or body changed: look at it at the next sync.
    void MarkChanged(ColliderEntry* e);

    // Bullet objects up to date with the components' settings, and poses with the transforms.
    void SyncStructure();
    void SyncTransforms();
    // Cheaper, before a query: structure only when something came or went.
    void SyncForQuery();
    void Step(float dt);

    // Into `out`, cleared first.
    void OverlapSphere(glm::vec3 center, float radius, int mask, QueryTriggerInteraction q,
                       std::vector<Collider*>& out);
    // Nearest first; only the nearest when `all` is false. Into `out`, cleared first.
    void Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, int mask,
                 QueryTriggerInteraction q, bool all, std::vector<RaycastHit>& out);
    // The world's own list for queries that hand out one hit.
    std::vector<RaycastHit>& oneHit() { return oneHit_; }
    // Colliders waiting for a look at the next sync (changed, or awake and due to sleep).
    size_t listedCount() const { return listed_.size(); }

    glm::vec3 gravity() const { return gravity_; }
    void SetGravity(glm::vec3 g);
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool LayersCollide(int a, int b) const { return (layerMasks_[a & 31] >> (b & 31)) & 1u; }
    bool queriesHitTriggers = true;

    // For Rigidbody: the Bullet body once built (nullptr when there is none).
    btRigidBody* Ensure(BodyEntry* e);
    BodyEntry* OwnerOf(const Collider* c) const;

    btDiscreteDynamicsWorld& bullet() {
        MakeBullet();
        return *world_;
    }
    // Whether the Bullet world has been made (at the first collider or body).
    bool hasBullet() const { return world_ != nullptr; }
    size_t colliderCount() const { return colliders_.size() - deadColliders_; }
    size_t bodyCount() const { return bodies_.size() - deadBodies_; }

  private:
    struct Pair {
        uint64_t key = 0;  // lower id in the high half
        ColliderEntry* a = nullptr;
        ColliderEntry* b = nullptr;
        Ref<Collider> refA, refB;
        bool trigger = false;
        bool enteredA = false, enteredB = false;  // Enter delivered to that side
        bool removed = false;
        uint32_t firstContact = 0, contactCount = 0;  // in contacts_, seen from a
    };
    enum class EventKind { Enter, Stay, Exit };
    struct Event {
        EventKind kind;
        size_t pair;  // index into pairs_ (Enter, Stay) or exits_ (Exit)
    };
    // One touching point of a step, before the points are gathered into pairs.
    struct Raw {
        uint64_t key;
        uint32_t order;  // found order, so equal keys keep it through the sort
        ColliderEntry *a, *b;
        bool trigger;
        ContactPoint cp;
    };
    // What one delivery hands out, kept for the next one; a callback that ends contacts
    // delivers again from inside, one level deeper.
    struct Delivery {
        std::vector<Ref<Behaviour>> receivers;
        Collision collision;
        Receivers spareObject, spareBody;  // for colliders that went, which keep no cache
    };
    class Filter;

    // Bullet's world costs a few milliseconds to make: a world that never holds a collider
    // or body (menus, the start of the program) never makes one.
    void MakeBullet();

    // The listed colliders in registration order, with the gaps of those that left closed.
    void SortListed();
    // The listed colliders' structure.
    void SyncListedStructure();
    // The listed standalone colliders' poses; then only those still owed a look stay listed.
    void SyncListedPoses();
    void Unlist(ColliderEntry* e);
    // Colliders on the object and below it, when a body comes there.
    void MarkBelow(GameObject* g);
    // One collider found changed: rebuilt where it needs to be, and remembered as it stands.
    void SyncCollider(ColliderEntry* e, const Collider::Shape& fields, bool trigger, int layer,
                      uint64_t seen);
    // Bodies and their compounds; true when a MovePosition or MoveRotation was applied.
    bool SyncBodyPoses();
    void PlaceStandalone(ColliderEntry* e);
    void RemoveStandalone(ColliderEntry* e);
    void DropBody(BodyEntry* b);  // takes the Bullet body out, keeping its motion
    // Bullet's own removal searches its moving bodies from the front; these keep each body's
    // place there in its second user index, so leaving costs the same however many there are.
    void AddRigid(btRigidBody* r);
    void RemoveRigid(btRigidBody* r);
    void BuildBody(BodyEntry* b);
    void ApplySettings(BodyEntry* b);
    ColliderEntry* Resolve(const btCollisionObject* o, int childIndex) const;
    bool Accepts(const ColliderEntry* e, int mask, QueryTriggerInteraction q) const;
    void CollectPairs();
    // Whether a behaviour hears this collider's contacts, looked for again only once a
    // listener came or went (the world's contact listener hook) or its body changed.
    bool Heard(ColliderEntry* e);
    // Whether any object of the world holds a contact listener (looked at again only after
    // the hook told of a change).
    bool AnyListener();
    void Deliver(std::vector<Pair>& exits);
    void DeliverTo(const Pair& p, bool sideA, EventKind kind);
    BodyEntry* FindOwner(ColliderEntry* e);
    void SetOwner(ColliderEntry* e, BodyEntry* b);
    // Closes the gaps left by what went, keeping the order of the rest, once they are many.
    void Compact();

    World& w_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<Filter> filter_;
    std::unique_ptr<btSphereShape> querySphere_;

    // In registration order; what goes leaves a gap (a null entry) until a step closes them,
    // once they are as many as the rest, so leaving costs the same however many there are.
    std::vector<std::unique_ptr<ColliderEntry>> colliders_;
    static ColliderWatch& WatchOf(ColliderEntry* e) { return e->watch; }
    // The colliders a sync looks at: changed since the last look, or standalone and awake. A
    // collider that nothing changes is not in it. Gaps (null) are left by those that went.
    std::vector<ColliderEntry*> listed_;
    std::vector<std::unique_ptr<ColliderEntry>> spareEntries_;  // of colliders that left
    std::vector<std::unique_ptr<BodyEntry>> bodies_;            // the same, for bodies
    size_t deadColliders_ = 0, deadBodies_ = 0;
    std::unordered_map<const GameObject*, BodyEntry*> bodyOf_;  // the first of the object's bodies
    uint64_t bodyEpoch_ = 1;  // changes whenever a body comes or goes
    uint64_t steps_ = 0;
    uint64_t listenersEpoch_ = 1;  // grows whenever a contact listener comes or goes
    uint64_t listenersCheckedAt_ = 0;
    std::vector<Ref<GameObject>> listenerObjects_;  // told of by the hook, not yet found without
    size_t listenersKept_ = 0;                      // its length after the last look
    bool structurePending_ = true;
    uint64_t nextId_ = 1;
    glm::vec3 gravity_{0.f, -9.81f, 0.f};
    std::array<uint32_t, 32> layerMasks_;
    // Touching after the last step, by key; only pairs a behaviour hears on one side at least.
    std::vector<Pair> pairs_;
    uint64_t pairsGeneration_ = 1;        // grows with every new pairs_
    std::vector<ContactPoint> contacts_;  // of pairs_
    // Scratch of the step, kept so a step allocates nothing once it has seen its largest.
    std::vector<Raw> raws_;
    std::vector<Pair> next_, exits_;
    std::vector<ContactPoint> nextContacts_;
    std::vector<Event> events_;
    std::vector<std::unique_ptr<Delivery>> deliveries_;
    size_t depth_ = 0;  // deliveries in progress
    // The contacts a leaving collider ends, one list per level of leaving inside the callbacks.
    std::vector<std::unique_ptr<std::vector<Pair>>> ended_;
    size_t leaving_ = 0;
    // Scratch of the queries and of MarkBelow.
    struct QueryHit {
        ColliderEntry* e;
        float fraction;
        glm::vec3 normal;
    };
    std::vector<QueryHit> queryHits_;
    std::vector<ColliderEntry*> queryFound_;
    std::vector<RaycastHit> oneHit_;
    std::vector<const Transform*> below_;
};

}  // namespace engine
