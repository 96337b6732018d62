#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace engine {
namespace {

enum UserKind { kColliderObject = 1, kBodyObject = 2 };

btVector3 Bt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::vec3 Glm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btTransform Bt(const BodyPose& p) {
    return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                       Bt(p.position));
}
BodyPose FromBt(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return {Glm(t.getOrigin()), glm::quat(q.w(), q.x(), q.y(), q.z())};
}

BodyPose WorldPose(const Transform* t) {
    return {t->position(), t->rotation()};
}
// Where the collider's shape sits in the world: its centre offset goes through the scale.
BodyPose ShapePose(const ColliderEntry* e) {
    glm::vec3 p = e->applied.center;
    glm::quat q(1.f, 0.f, 0.f, 0.f);
    for (const Transform* t = e->collider->transform(); t; t = t->parent()) {
        p = t->localPosition + t->localRotation * (t->localScale * p);
        q = t->localRotation * q;
    }
    return {p, q};
}

glm::vec3 LossyScale(const Transform* t) {
    glm::vec3 s(1.f);
    for (; t; t = t->parent()) s *= t->localScale;
    return s;
}

// The behaviours of an object other than its physics components, looked for again only when
// its components change.
const std::vector<Ref<Behaviour>>& ReceiversOf(GameObject* g, Receivers& cache) {
    const auto& comps = g->components();
    if (cache.object.get() == g && cache.count == comps.size() && cache.data == comps.data())
        return cache.list;
    cache.object = g;
    cache.count = comps.size();
    cache.data = comps.data();
    cache.list.clear();
    for (auto& c : comps) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (b && !dynamic_cast<Collider*>(b) && !dynamic_cast<Rigidbody*>(b))
            cache.list.emplace_back(b);
    }
    return cache.list;
}
bool Finite(const BodyPose& p) {
    const glm::vec3& v = p.position;
    const glm::quat& q = p.rotation;
    return std::isfinite(v.x + v.y + v.z + q.x + q.y + q.z + q.w);
}

// Bullet cannot place what is not a number: the object keeps its last place in physics.
bool Usable(const BodyPose& p, const Component* c, bool& warned) {
    if (Finite(p)) return warned = false, true;
    if (warned) return false;
    warned = true;
    Debug::LogError(
        fmt::format("Physics: {} has a position or rotation that is not a number; "
                    "its physics stays where it was",
                    c->transform()->path()));
    return false;
}

BodyPose Relative(const BodyPose& parent, const BodyPose& child) {
    const glm::quat inv = glm::inverse(parent.rotation);
    return {inv * (child.position - parent.position), inv * child.rotation};
}

std::unique_ptr<btCollisionShape> MakeShape(const Collider::Shape& s) {
    const float kMin = 1e-4f;
    switch (s.kind) {
        case Collider::Shape::Box:
            return std::make_unique<btBoxShape>(Bt(glm::max(s.dims, glm::vec3(kMin))));
        case Collider::Shape::Sphere:
            return std::make_unique<btSphereShape>(std::max(s.dims.x, kMin));
        case Collider::Shape::Capsule: {
            const float r = std::max(s.dims.x, kMin);
            const float cylinder = std::max(s.dims.y - 2.f * r, 0.f);
            if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
            if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
            return std::make_unique<btCapsuleShape>(r, cylinder);
        }
    }
    return nullptr;
}

int ClampLayer(int layer) {
    return layer >= 0 && layer < 32 ? layer : 0;
}

// Linear damping per second as a fraction kept per step: v' = v / (1 + drag·dt), written as
// Bullet's v' = v·(1 − d)^dt for the fixed step.
float Damping(float drag, float dt) {
    if (!(drag > 0) || !(dt > 0)) return 0.f;
    return std::clamp(1.f - std::pow(1.f + drag * dt, -1.f / dt), 0.f, 1.f);
}

uint64_t PairKey(uint64_t a, uint64_t b) {
    return (std::min(a, b) << 32) | std::max(a, b);
}

const bool registered = World::RegisterExtension<PhysicsWorld>(
    [](World& w) { return std::make_unique<PhysicsWorld>(w); });

}  // namespace

// Which pairs of Bullet objects are worth a narrow-phase test: the same rules the contact
// callbacks follow, so no manifold is ever built for a pair nobody hears about.
class PhysicsWorld::Filter : public btOverlapFilterCallback {
  public:
    explicit Filter(const PhysicsWorld& pw) : pw_(pw) {}

    struct Side {
        const BodyEntry* owner = nullptr;
        bool trigger = false;
        uint32_t group = 0, mask = 0;
    };
    Side SideOf(const btCollisionObject* o) const {
        Side s;
        if (o->getUserIndex() == kColliderObject) {
            auto* e = static_cast<const ColliderEntry*>(o->getUserPointer());
            s.owner = e->owner;
            s.trigger = e->trigger;
            s.group = 1u << e->layer;
            s.mask = pw_.layerMasks_[static_cast<size_t>(e->layer)];
        } else if (o->getUserIndex() == kBodyObject) {
            auto* b = static_cast<const BodyEntry*>(o->getUserPointer());
            s.owner = b;
            s.group = static_cast<uint32_t>(b->groupBits);
            for (int l = 0; l < 32; ++l)
                if (s.group & (1u << l)) s.mask |= pw_.layerMasks_[static_cast<size_t>(l)];
        }
        return s;
    }

    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const Side a = SideOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const Side b = SideOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!(a.group & b.mask) || !(b.group & a.mask)) return false;
        if (!a.owner && !b.owner) return false;
        if (a.owner == b.owner) return false;
        if (a.trigger || b.trigger) return true;
        return (a.owner && !a.owner->kinematic) || (b.owner && !b.owner->kinematic);
    }

  private:
    const PhysicsWorld& pw_;
};

PhysicsWorld::PhysicsWorld(World& w) : w_(w) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                       solver_.get(), config_.get());
    world_->setGravity(Bt(gravity_));
    world_->setForceUpdateAllAabbs(false);  // static ones are updated when they move
    filter_ = std::make_unique<Filter>(*this);
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    querySphere_ = std::make_unique<btSphereShape>(1.f);
    layerMasks_.fill(~0u);
    Keep(w.AddPhysicsHook([this](float dt) { Step(dt); }));
}

PhysicsWorld::~PhysicsWorld() {
    // The Bullet world must lose its objects before they are freed.
    for (auto& e : colliders_) {
        RemoveStandalone(e.get());
        if (e->collider) e->collider->entry_ = nullptr, e->collider->world_ = nullptr;
    }
    for (auto& b : bodies_) {
        if (b->rigid) world_->removeRigidBody(b->rigid.get());
        if (b->body) b->body->entry_ = nullptr, b->body->world_ = nullptr;
    }
    bodies_.clear();
    colliders_.clear();
    world_.reset();
}

PhysicsWorld& PhysicsWorld::Current() {
    return *World::current().Extension<PhysicsWorld>();
}

// ---- registration ----

void PhysicsWorld::Register(Collider* c) {
    if (c->entry_) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = c;
    e->id = nextId_++;
    c->entry_ = e.get();
    c->world_ = this;
    colliders_.push_back(std::move(e));
    structurePending_ = true;
}

void PhysicsWorld::Unregister(Collider* c, bool deliver) {
    ColliderEntry* e = c->entry_;
    if (!e) return;
    if (e->object)
        RemoveStandalone(e);
    else if (e->placed && e->owner)
        DropBody(e->owner);  // its compound holds this collider's shape
    // The contacts it had end now, while both sides still exist.
    std::vector<Pair> ended;
    for (Pair& p : pairs_)
        if (!p.removed && (p.a == e || p.b == e)) {
            p.removed = true;
            ended.push_back(p);
        }
    c->entry_ = nullptr;
    c->world_ = nullptr;
    auto it = std::find_if(colliders_.begin(), colliders_.end(),
                           [e](const auto& x) { return x.get() == e; });
    if (it != colliders_.end()) colliders_.erase(it);
    if (deliver) Deliver(ended);
}

void PhysicsWorld::Register(Rigidbody* b) {
    if (b->entry_) return;
    auto e = std::make_unique<BodyEntry>();
    e->body = b;
    e->id = nextId_++;
    b->entry_ = e.get();
    b->world_ = this;
    bodyOf_.emplace(b->gameObject(), e.get());
    bodies_.push_back(std::move(e));
    ++bodyEpoch_;
    structurePending_ = true;
}

void PhysicsWorld::Unregister(Rigidbody* b) {
    BodyEntry* e = b->entry_;
    if (!e) return;
    DropBody(e);
    // Its colliders become static (or join a body further up) at the next sync.
    for (auto& c : colliders_)
        if (c->owner == e) {
            RemoveStandalone(c.get());
            c->placed = false;
            c->owner = nullptr;
        }
    b->entry_ = nullptr;
    b->world_ = nullptr;
    auto it =
        std::find_if(bodies_.begin(), bodies_.end(), [e](const auto& x) { return x.get() == e; });
    if (it != bodies_.end()) bodies_.erase(it);
    ++bodyEpoch_;
    structurePending_ = true;
    if (auto found = bodyOf_.find(b->gameObject()); found != bodyOf_.end() && found->second == e) {
        bodyOf_.erase(found);
        for (auto& other : bodies_)  // a second body on the same object takes over
            if (other->body->gameObject() == b->gameObject()) {
                bodyOf_.emplace(b->gameObject(), other.get());
                break;
            }
    }
}

BodyEntry* PhysicsWorld::FindOwner(ColliderEntry* e) {
    if (e->foundEpoch == bodyEpoch_) {
        size_t i = 0;
        const Transform* t = e->collider->transform()->parent();
        for (; t && i < e->chain.size() && e->chain[i] == t; t = t->parent()) ++i;
        if (!t && i == e->chain.size()) return e->found;
    }
    e->chain.clear();
    for (const Transform* t = e->collider->transform()->parent(); t; t = t->parent())
        e->chain.push_back(t);
    e->found = OwnerOf(e->collider);
    e->foundEpoch = bodyEpoch_;
    return e->found;
}

BodyEntry* PhysicsWorld::OwnerOf(const Collider* c) const {
    for (const Transform* t = c->transform(); t; t = t->parent())
        if (auto it = bodyOf_.find(t->gameObject()); it != bodyOf_.end()) return it->second;
    return nullptr;
}

// ---- Bullet objects ----

void PhysicsWorld::PlaceStandalone(ColliderEntry* e) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(e->shape.get());
    o->setUserIndex(kColliderObject);
    o->setUserPointer(e);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (e->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    o->setFriction(0.6f);
    // Awake for its first step, to meet resting bodies it was placed on; asleep after that until
    // it moves, so resting bodies beside it cost no contact tests.
    e->awake = true;
    e->wokeAt = steps_;
    e->pose = ShapePose(e);
    if (!Finite(e->pose)) e->pose = BodyPose{};
    o->setWorldTransform(Bt(e->pose));
    world_->addCollisionObject(o.get());
    e->object = std::move(o);
    e->placed = true;
    e->childIndex = -1;
}

void PhysicsWorld::RemoveStandalone(ColliderEntry* e) {
    if (!e->object) return;
    world_->removeCollisionObject(e->object.get());
    e->object.reset();
    e->placed = false;
}

void PhysicsWorld::DropBody(BodyEntry* b) {
    b->dirty = true;
    structurePending_ = true;
    if (!b->rigid) return;
    if (!b->kinematic) {
        b->linearVelocity = Glm(b->rigid->getLinearVelocity());
        b->angularVelocity = Glm(b->rigid->getAngularVelocity());
        b->force = b->rigid->getTotalForce();
        b->torque = b->rigid->getTotalTorque();
    }
    world_->removeRigidBody(b->rigid.get());
    b->rigid.reset();
    b->compound.reset();
    for (ColliderEntry* c : b->children) c->placed = false, c->childIndex = -1;
    b->children.clear();
}

void PhysicsWorld::BuildBody(BodyEntry* b) {
    DropBody(b);
    Rigidbody* rb = b->body;
    BodyPose pose = WorldPose(rb->transform());
    if (!Finite(pose)) pose = BodyPose{};
    b->kinematic = rb->isKinematic;
    b->mass = rb->mass;
    b->groupBits = 0;
    b->compound = std::make_unique<btCompoundShape>(true, 4);
    for (auto& c : colliders_) {
        if (c->owner != b || c->trigger) continue;
        c->pose = Relative(pose, ShapePose(c.get()));
        if (!Finite(c->pose)) c->pose = BodyPose{};
        c->childIndex = b->compound->getNumChildShapes();
        b->compound->addChildShape(Bt(c->pose), c->shape.get());
        c->placed = true;
        b->children.push_back(c.get());
        b->groupBits |= static_cast<int>(1u << c->layer);
    }
    btCollisionShape* shape = b->compound.get();
    if (b->children.empty()) {
        // A body with no colliders still falls; it just meets nothing.
        if (!b->placeholder) b->placeholder = std::make_unique<btSphereShape>(0.05f);
        shape = b->placeholder.get();
    }
    const float mass = b->kinematic ? 0.f : std::max(rb->mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = Bt(pose);
    info.m_friction = 0.6f;
    b->rigid = std::make_unique<btRigidBody>(info);
    b->rigid->setUserIndex(kBodyObject);
    b->rigid->setUserPointer(b);
    b->rigid->setSleepingThresholds(0.1f, 0.1f);
    if (b->kinematic) {
        b->rigid->setCollisionFlags(b->rigid->getCollisionFlags() |
                                    btCollisionObject::CF_KINEMATIC_OBJECT);
        b->rigid->setActivationState(DISABLE_DEACTIVATION);
    }
    world_->addRigidBody(b->rigid.get());
    b->gravity = !rb->useGravity;  // force the first update
    b->drag = b->angularDrag = -1.f;
    b->constraints = -1;
    ApplySettings(b);
    if (!b->kinematic) {
        b->rigid->setLinearVelocity(Bt(b->linearVelocity) * b->rigid->getLinearFactor());
        b->rigid->setAngularVelocity(Bt(b->angularVelocity) * b->rigid->getAngularFactor());
        b->rigid->applyCentralForce(b->force);
        b->rigid->applyTorque(b->torque);
    }
    b->force = b->torque = btVector3(0, 0, 0);
    b->written = pose;
    b->dirty = false;
}

void PhysicsWorld::ApplySettings(BodyEntry* b) {
    Rigidbody* rb = b->body;
    btRigidBody* r = b->rigid.get();
    if (!r || b->kinematic) return;
    if (b->gravity != rb->useGravity) {
        b->gravity = rb->useGravity;
        if (b->gravity) {
            r->setFlags(r->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            r->setGravity(Bt(gravity_));
        } else {
            r->setFlags(r->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            r->setGravity(btVector3(0, 0, 0));
        }
        r->activate(true);
    }
    if (b->drag != rb->drag || b->angularDrag != rb->angularDrag) {
        b->drag = rb->drag;
        b->angularDrag = rb->angularDrag;
        const float dt = w_.clock.fixedDeltaTime;
        r->setDamping(Damping(rb->drag, dt), Damping(rb->angularDrag, dt));
    }
    if (b->constraints != rb->constraints) {
        b->constraints = rb->constraints;
        const int c = rb->constraints;
        auto keep = [c](int bit) { return (c & bit) ? 0.f : 1.f; };
        r->setLinearFactor(btVector3(keep(RigidbodyConstraints::FreezePositionX),
                                     keep(RigidbodyConstraints::FreezePositionY),
                                     keep(RigidbodyConstraints::FreezePositionZ)));
        r->setAngularFactor(btVector3(keep(RigidbodyConstraints::FreezeRotationX),
                                      keep(RigidbodyConstraints::FreezeRotationY),
                                      keep(RigidbodyConstraints::FreezeRotationZ)));
        r->setLinearVelocity(r->getLinearVelocity() * r->getLinearFactor());
        r->setAngularVelocity(r->getAngularVelocity() * r->getAngularFactor());
    }
}

btRigidBody* PhysicsWorld::Ensure(BodyEntry* e) {
    if (e->dirty || e->kinematic != e->body->isKinematic || e->mass != e->body->mass)
        SyncStructure();
    else
        ApplySettings(e);
    return e->rigid.get();
}

// ---- synchronisation ----

void PhysicsWorld::SyncStructure() {
    for (auto& b : bodies_)
        if (b->kinematic != b->body->isKinematic || b->mass != b->body->mass) b->dirty = true;
    for (auto& up : colliders_) {
        ColliderEntry* e = up.get();
        Collider* c = e->collider;
        BodyEntry* owner = FindOwner(e);
        const Collider::Shape shape = c->Describe(LossyScale(c->transform()));
        const bool trigger = c->isTrigger;
        const int layer = ClampLayer(c->gameObject()->layer);
        if (e->shape && e->placed && owner == e->owner && shape == e->applied &&
            trigger == e->trigger && layer == e->layer)
            continue;
        if (e->object)
            RemoveStandalone(e);
        else if (e->placed && e->owner)
            DropBody(e->owner);
        e->placed = false;
        if (!e->shape || !(shape == e->applied)) {
            e->applied = shape;
            e->shape = MakeShape(shape);
        }
        e->trigger = trigger;
        e->layer = layer;
        e->owner = owner;
        if (owner && !trigger)
            owner->dirty = true;  // joins the compound when the body is built
        else
            PlaceStandalone(e);
    }
    for (auto& b : bodies_) {
        if (b->dirty)
            BuildBody(b.get());
        else
            ApplySettings(b.get());
    }
    structurePending_ = false;
}

void PhysicsWorld::SyncTransforms() {
    SyncStructure();
    SyncPoses();
}

void PhysicsWorld::SyncForQuery() {
    // Settings are read again at the next step; what came or went since the last sync is
    // placed now, and everything that moved is followed.
    if (structurePending_) SyncStructure();
    SyncPoses();
}

void PhysicsWorld::SyncPoses() {
    for (auto& up : bodies_) {
        BodyEntry* b = up.get();
        btRigidBody* r = b->rigid.get();
        if (!r) continue;
        Transform* t = b->body->transform();
        const bool moved = b->hasMove;
        if (moved) {
            t->SetPosition(b->move.position);
            t->SetRotation(b->move.rotation);
            b->hasMove = false;
        }
        const BodyPose now = WorldPose(t);
        if (!(now == b->written) && Usable(now, b->body, b->badPose)) {
            r->setWorldTransform(Bt(now));
            // A kinematic body sent by MovePosition sweeps there in the step, with the velocity
            // that takes; anything else is placed.
            if (!(b->kinematic && moved)) r->setInterpolationWorldTransform(Bt(now));
            if (!b->kinematic) r->activate(true);
            b->written = now;
            world_->updateSingleAabb(r);
        }
        b->stepVelocity = Glm(r->getLinearVelocity());
        bool childMoved = false;
        for (ColliderEntry* c : b->children) {
            // On a root body's own object the offset is just the scaled centre.
            const Transform* ct = c->collider->transform();
            const BodyPose rel =
                ct == t && !t->parent()
                    ? BodyPose{t->localScale * c->applied.center, glm::quat(1, 0, 0, 0)}
                    : Relative(now, ShapePose(c));
            if (rel == c->pose || !Finite(rel)) continue;
            c->pose = rel;
            b->compound->updateChildTransform(c->childIndex, Bt(rel), false);
            childMoved = true;
        }
        if (childMoved) {
            b->compound->recalculateLocalAabb();
            world_->updateSingleAabb(r);
        }
    }
    for (auto& up : colliders_) {
        ColliderEntry* e = up.get();
        if (!e->object) continue;
        const BodyPose p = ShapePose(e);
        if (p == e->pose || !Usable(p, e->collider, e->badPose)) {
            if (e->awake && e->wokeAt < steps_) {
                e->object->forceActivationState(ISLAND_SLEEPING);
                e->awake = false;
            }
            continue;
        }
        e->pose = p;
        e->object->setWorldTransform(Bt(p));
        e->object->forceActivationState(ACTIVE_TAG);
        e->awake = true;
        e->wokeAt = steps_;
        world_->updateSingleAabb(e->object.get());
    }
}

// ---- the step ----

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0)) return;
    SyncTransforms();
    world_->stepSimulation(dt, 0, dt);
    ++steps_;
    for (auto& up : bodies_) {
        BodyEntry* b = up.get();
        if (!b->rigid || b->kinematic) continue;
        // Asleep since the last write: nothing moved.
        const bool asleep = b->rigid->getActivationState() == ISLAND_SLEEPING;
        if (asleep && b->slept) continue;
        b->slept = asleep;
        Transform* t = b->body->transform();
        const BodyPose p = FromBt(b->rigid->getWorldTransform());
        t->SetPosition(p.position);
        t->SetRotation(p.rotation);
        b->written = WorldPose(t);
    }
    CollectPairs();
}

ColliderEntry* PhysicsWorld::Resolve(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == kColliderObject)
        return static_cast<ColliderEntry*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject) return nullptr;
    auto* b = static_cast<const BodyEntry*>(o->getUserPointer());
    if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->children.size())
        return b->children[static_cast<size_t>(childIndex)];
    return b->children.size() == 1 ? b->children[0] : nullptr;
}

void PhysicsWorld::CollectPairs() {
    struct Raw {
        uint64_t key;
        ColliderEntry *a, *b;
        bool trigger;
        ContactPoint cp;
    };
    std::vector<Raw> raws;
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderEntry* ea = Resolve(m->getBody0(), pt.m_index0);
            ColliderEntry* eb = Resolve(m->getBody1(), pt.m_index1);
            if (!ea || !eb || ea == eb) continue;
            if (ea->owner && ea->owner == eb->owner) continue;
            if (!LayersCollide(ea->layer, eb->layer)) continue;
            const bool trigger = ea->trigger || eb->trigger;
            if (trigger && pt.getDistance() > 0) continue;
            // Bullet's normal points from body 1 to body 0; contacts are kept as seen from the
            // entry with the lower id.
            glm::vec3 normal = Glm(pt.m_normalWorldOnB);
            if (ea->id > eb->id) {
                std::swap(ea, eb);
                normal = -normal;
            }
            ContactPoint cp;
            cp.point = (Glm(pt.getPositionWorldOnA()) + Glm(pt.getPositionWorldOnB())) * 0.5f;
            cp.normal = normal;
            cp.separation = pt.getDistance();
            cp.thisCollider = ea->collider;
            cp.otherCollider = eb->collider;
            raws.push_back({PairKey(ea->id, eb->id), ea, eb, trigger, cp});
        }
    }
    std::stable_sort(raws.begin(), raws.end(),
                     [](const Raw& x, const Raw& y) { return x.key < y.key; });
    std::vector<Pair> now;
    for (const Raw& r : raws) {
        if (now.empty() || now.back().key != r.key) {
            Pair p;
            p.key = r.key;
            p.a = r.a;
            p.b = r.b;
            p.refA = r.a->collider;
            p.refB = r.b->collider;
            p.trigger = r.trigger;
            now.push_back(std::move(p));
        }
        if (!r.trigger) now.back().contacts.push_back(r.cp);
    }

    // Compare with the pairs of the step before.
    std::vector<Pair> exits;
    std::vector<Event> events;
    size_t i = 0;
    for (size_t j = 0; j < now.size(); ++j) {
        while (i < pairs_.size() && (pairs_[i].removed || pairs_[i].key < now[j].key)) {
            if (!pairs_[i].removed) exits.push_back(pairs_[i]);
            ++i;
        }
        if (i < pairs_.size() && pairs_[i].key == now[j].key) {
            now[j].enteredA = pairs_[i].enteredA;
            now[j].enteredB = pairs_[i].enteredB;
            events.push_back({EventKind::Stay, j});
            ++i;
        } else {
            events.push_back({EventKind::Enter, j});
        }
    }
    for (; i < pairs_.size(); ++i)
        if (!pairs_[i].removed) exits.push_back(pairs_[i]);
    pairs_ = std::move(now);

    Deliver(exits);
    for (const Event& ev : events) {
        for (bool sideA : {true, false}) {
            Pair& p = pairs_[ev.pair];  // callbacks may end it, never move it
            if (p.removed || !p.refA || !p.refB) break;
            bool& entered = sideA ? p.enteredA : p.enteredB;
            if (ev.kind == EventKind::Enter || !entered) {
                entered = true;
                DeliverTo(p, sideA, EventKind::Enter);
            } else {
                DeliverTo(p, sideA, EventKind::Stay);
            }
        }
    }
}

void PhysicsWorld::Deliver(std::vector<Pair>& exits) {
    for (Pair& p : exits) {
        if (p.enteredA) DeliverTo(p, true, EventKind::Exit);
        if (p.enteredB) DeliverTo(p, false, EventKind::Exit);
    }
}

void PhysicsWorld::DeliverTo(const Pair& p, bool sideA, EventKind kind) {
    Collider* self = (sideA ? p.refA : p.refB).get();
    Collider* other = (sideA ? p.refB : p.refA).get();
    if (!self || !other) return;
    GameObject* own = self->gameObject();
    // Objects on their way out hear nothing more; neither does a scene being unloaded.
    auto leaving = [](const GameObject* g) {
        return g->destroyRequested() || (g->scene() && g->scene()->isUnloading());
    };
    if (!own || leaving(own)) return;

    // Colliders that just went away (their exits) have no cache left.
    Receivers spareObject, spareBody;
    ColliderEntry* entry = self->entry_;
    Rigidbody* selfBody =
        entry ? (entry->owner ? entry->owner->body : nullptr) : self->attachedRigidbody();
    const auto& onObject = ReceiversOf(own, entry ? entry->onObject : spareObject);
    const bool bodyElsewhere = selfBody && selfBody->gameObject() != own;
    if (onObject.empty() && !bodyElsewhere) return;
    std::vector<Ref<Behaviour>> receivers = onObject;
    if (bodyElsewhere) {
        const auto& more = ReceiversOf(selfBody->gameObject(), entry ? entry->onBody : spareBody);
        receivers.insert(receivers.end(), more.begin(), more.end());
    }
    if (receivers.empty()) return;

    Collision col;
    if (!p.trigger) {
        col.collider = other;
        col.gameObject = other->gameObject();
        col.transform = other->transform();
        col.rigidbody = other->attachedRigidbody();
        auto velocityOf = [](Rigidbody* rb) {
            return rb && rb->entry_ ? rb->entry_->stepVelocity : glm::vec3(0.f);
        };
        col.relativeVelocity = velocityOf(col.rigidbody) - velocityOf(selfBody);
        if (kind != EventKind::Exit) {
            col.contacts = p.contacts;
            if (!sideA)
                for (ContactPoint& cp : col.contacts) {
                    cp.normal = -cp.normal;
                    std::swap(cp.thisCollider, cp.otherCollider);
                }
        }
    }
    for (const Ref<Behaviour>& r : receivers) {
        Behaviour* b = r.get();
        if (!b || !b->isActiveAndEnabled() || leaving(b->gameObject())) continue;
        // The other side may have gone in an earlier callback of this delivery.
        Collider* o = (sideA ? p.refB : p.refA).get();
        if (!o) return;
        if (p.trigger) {
            if (kind == EventKind::Enter)
                b->OnTriggerEnter(o);
            else if (kind == EventKind::Stay)
                b->OnTriggerStay(o);
            else
                b->OnTriggerExit(o);
        } else {
            if (kind == EventKind::Enter)
                b->OnCollisionEnter(col);
            else if (kind == EventKind::Stay)
                b->OnCollisionStay(col);
            else
                b->OnCollisionExit(col);
        }
    }
}

// ---- queries ----

bool PhysicsWorld::Accepts(const ColliderEntry* e, int mask, QueryTriggerInteraction q) const {
    // The layer and trigger flag as they are now, even before the next sync takes them up.
    const Collider* c = e->collider;
    if (!((static_cast<uint32_t>(mask) >> ClampLayer(c->gameObject()->layer)) & 1u)) return false;
    if (!c->isTrigger) return true;
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, int mask,
                                                   QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    if (!(radius >= 0) || !std::isfinite(radius) || !std::isfinite(center.x) ||
        !std::isfinite(center.y) || !std::isfinite(center.z))
        return out;
    SyncForQuery();
    querySphere_->setUnscaledRadius(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(querySphere_.get());
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(center)));

    struct Callback : btCollisionWorld::ContactResultCallback {
        const PhysicsWorld* pw;
        const btCollisionObject* probe;
        int mask;
        QueryTriggerInteraction q;
        std::vector<ColliderEntry*> found;
        bool needsCollision(btBroadphaseProxy*) const override { return true; }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                                 int i0, const btCollisionObjectWrapper* w1, int, int i1) override {
            const bool first = w0->getCollisionObject() != probe;
            ColliderEntry* e = pw->Resolve(
                first ? w0->getCollisionObject() : w1->getCollisionObject(), first ? i0 : i1);
            if (e && cp.getDistance() <= 0 && pw->Accepts(e, mask, q) &&
                std::find(found.begin(), found.end(), e) == found.end())
                found.push_back(e);
            return 0;
        }
    } cb;
    cb.pw = this;
    cb.probe = &probe;
    cb.mask = mask;
    cb.q = q;
    world_->contactTest(&probe, cb);
    std::sort(cb.found.begin(), cb.found.end(),
              [](const ColliderEntry* a, const ColliderEntry* b) { return a->id < b->id; });
    out.reserve(cb.found.size());
    for (ColliderEntry* e : cb.found) out.push_back(e->collider);
    return out;
}

std::vector<RaycastHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction,
                                              float maxDistance, int mask,
                                              QueryTriggerInteraction q, bool all) {
    std::vector<RaycastHit> out;
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !std::isfinite(len) || !(maxDistance > 0) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z))
        return out;
    SyncForQuery();
    const glm::vec3 dir = direction / len;
    const float reach = std::min(maxDistance, 1e5f);
    const btVector3 from = Bt(origin), to = Bt(origin + dir * reach);

    struct Hit {
        ColliderEntry* e;
        float fraction;
        glm::vec3 normal;
    };
    struct Callback : btCollisionWorld::RayResultCallback {
        const PhysicsWorld* pw;
        int mask;
        QueryTriggerInteraction q;
        bool all;
        std::vector<Hit> hits;
        bool needsCollision(btBroadphaseProxy*) const override { return true; }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool worldNormal) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ColliderEntry* e = pw->Resolve(r.m_collisionObject, child);
            // A ray that starts inside a shape does not hit it.
            if (!e || !(r.m_hitFraction > 0) || !pw->Accepts(e, mask, q))
                return m_closestHitFraction;
            btVector3 n = r.m_hitNormalLocal;
            if (!worldNormal) n = r.m_collisionObject->getWorldTransform().getBasis() * n;
            if (all) {
                for (Hit& h : hits)
                    if (h.e == e) {
                        if (r.m_hitFraction < h.fraction) h = {e, r.m_hitFraction, Glm(n)};
                        return m_closestHitFraction;
                    }
                hits.push_back({e, r.m_hitFraction, Glm(n)});
                m_collisionObject = r.m_collisionObject;
                return m_closestHitFraction;
            }
            if (r.m_hitFraction < m_closestHitFraction) {
                m_closestHitFraction = r.m_hitFraction;
                m_collisionObject = r.m_collisionObject;
                hits.assign(1, {e, r.m_hitFraction, Glm(n)});
            }
            return m_closestHitFraction;
        }
    } cb;
    cb.pw = this;
    cb.mask = mask;
    cb.q = q;
    cb.all = all;
    world_->rayTest(from, to, cb);
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const Hit& a, const Hit& b) {
        return a.fraction < b.fraction || (a.fraction == b.fraction && a.e->id < b.e->id);
    });
    for (const Hit& h : cb.hits) {
        RaycastHit hit;
        hit.collider = h.e->collider;
        hit.rigidbody = h.e->collider->attachedRigidbody();
        hit.transform = h.e->collider->transform();
        hit.distance = reach * h.fraction;
        hit.point = origin + dir * hit.distance;
        const float nl = glm::length(h.normal);
        hit.normal = nl > 0 ? h.normal / nl : -dir;
        out.push_back(hit);
    }
    return out;
}

// ---- settings ----

void PhysicsWorld::SetGravity(glm::vec3 g) {
    gravity_ = g;
    world_->setGravity(Bt(g));
    for (auto& b : bodies_)
        if (b->rigid && !b->kinematic && b->gravity) {
            b->rigid->setGravity(Bt(g));
            b->rigid->activate(true);
        }
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        Debug::LogError(fmt::format("IgnoreLayerCollision: no layer {} or {}", a, b));
        return;
    }
    auto set = [&](int x, int y) {
        if (ignore)
            layerMasks_[static_cast<size_t>(x)] &= ~(1u << y);
        else
            layerMasks_[static_cast<size_t>(x)] |= 1u << y;
    };
    set(a, b);
    set(b, a);
    // Pairs already found were filtered with the old matrix: find them all again.
    for (auto& e : colliders_)
        if (e->object) {
            world_->removeCollisionObject(e->object.get());
            world_->addCollisionObject(e->object.get());
        }
    for (auto& body : bodies_)
        if (body->rigid) {
            world_->removeRigidBody(body->rigid.get());
            world_->addRigidBody(body->rigid.get());
            body->gravity = !body->body->useGravity;
            ApplySettings(body.get());
        }
}

}  // namespace engine
