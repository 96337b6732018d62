// Bullet objects made from the registered components, and kept in step with them: structure
// (shapes, bodies, compounds, settings) and poses.
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace engine {

using namespace physics_internal;

namespace {

// Where the collider's shape sits in the world: its centre offset goes through the scale.
BodyPose ShapePose(const ColliderEntry* e) {
    glm::vec3 p = e->applied.center;
    glm::quat q(1.f, 0.f, 0.f, 0.f);
    for (const Transform* t = e->collider->transform(); t; t = t->parent()) {
        p = t->localPosition() + t->localRotation() * (t->localScale() * p);
        q = t->localRotation() * q;
    }
    return {p, q};
}

glm::vec3 LossyScale(const Transform* t) {
    glm::vec3 s(1.f);
    for (; t; t = t->parent()) s *= t->localScale();
    return s;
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

// Linear damping per second as a fraction kept per step: v' = v / (1 + drag·dt), written as
// Bullet's v' = v·(1 − d)^dt for the fixed step.
float Damping(float drag, float dt) {
    if (!(drag > 0) || !(dt > 0)) return 0.f;
    return std::clamp(1.f - std::pow(1.f + drag * dt, -1.f / dt), 0.f, 1.f);
}

}  // namespace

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
    ColliderWatch& w = WatchOf(e);
    w.awake = true;
    w.standalone = true;
    w.poseSeen = kNeverSeen;
    e->wokeAt = steps_;
    e->pose = ShapePose(e);
    if (!Finite(e->pose)) e->pose = BodyPose{};
    o->setWorldTransform(Bt(e->pose));
    world_->addCollisionObject(o.get());
    e->standalone = std::move(o);
    e->placed = true;
    e->childIndex = -1;
}

void PhysicsWorld::RemoveStandalone(ColliderEntry* e) {
    if (!e->standalone) return;
    world_->removeCollisionObject(e->standalone.get());
    e->standalone.reset();
    e->placed = false;
    ColliderWatch& w = WatchOf(e);
    w.standalone = w.awake = w.synced = false;
    MarkChanged(e);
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
    RemoveRigid(b->rigid.get());
    b->rigid.reset();
    b->compound.reset();
    for (ColliderEntry* c : b->children) {
        c->placed = false;
        c->childIndex = -1;
        WatchOf(c).synced = false;
        MarkChanged(c);
    }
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
    // Children in registration order, as they were enabled.
    std::sort(b->members.begin(), b->members.end(),
              [](const ColliderEntry* x, const ColliderEntry* y) { return x->id < y->id; });
    for (size_t i = 0; i < b->members.size(); ++i) b->members[i]->member = i;
    for (ColliderEntry* c : b->members) {
        if (c->trigger) continue;
        c->pose = Relative(pose, ShapePose(c));
        if (!Finite(c->pose)) c->pose = BodyPose{};
        c->poseSeen = kNeverSeen;
        c->childIndex = b->compound->getNumChildShapes();
        b->compound->addChildShape(Bt(c->pose), c->shape.get());
        c->placed = true;
        b->children.push_back(c);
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
    AddRigid(b->rigid.get());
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
    b->writtenSeen = kNeverSeen;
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

void PhysicsWorld::SyncCollider(ColliderEntry* e, const Collider::Shape& fields, bool trigger,
                                int layer, uint64_t seen) {
    Collider* c = e->collider;
    BodyEntry* owner = FindOwner(e);
    const Collider::Shape shape = c->Describe(LossyScale(e->transform));
    const bool same = e->shape && e->placed && owner == e->owner && shape == e->applied &&
                      trigger == e->trigger && layer == e->layer;
    if (!same) {
        if (e->standalone)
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
        SetOwner(e, owner);
        if (owner && !trigger)
            owner->dirty = true;  // joins the compound when the body is built
        else
            PlaceStandalone(e);
    }
    ColliderWatch& w = WatchOf(e);
    w.structureSeen = seen;
    w.structureEpoch = bodyEpoch_;
    w.fields = fields;
    w.trigger = trigger;
    w.layer = layer;
    w.synced = true;
}

void PhysicsWorld::SortListed() {
    // Registration order, as the colliders were enabled: Bullet meets them in the same order
    // however they came to be listed.
    std::erase(listed_, nullptr);
    std::sort(listed_.begin(), listed_.end(),
              [](const ColliderEntry* a, const ColliderEntry* b) { return a->id < b->id; });
    for (size_t i = 0; i < listed_.size(); ++i) listed_[i]->listedAt = i;
}

void PhysicsWorld::SyncListedStructure() {
    SortListed();
    // By index: a collider listed meanwhile (one whose body is rebuilt) is looked at too.
    for (size_t i = 0; i < listed_.size(); ++i) {
        ColliderEntry* e = listed_[i];
        if (!e || !e->structureDue) continue;
        ColliderWatch& w = e->watch;
        // Nothing it is made from changed: the same fields, and no transform on its way up (so
        // no scale, and no parent that could bring another body) nor a body come or gone.
        // Reading the count also asks the transform to tell us of the next change.
        const uint64_t seen = e->transform->worldChangeCount();
        const Collider::Shape fields = e->collider->Fields();
        const bool trigger = e->collider->isTrigger();
        const int layer = ClampLayer(e->object->layer());
        if (!(w.synced && seen == w.structureSeen && w.structureEpoch == bodyEpoch_ &&
              fields == w.fields && trigger == w.trigger && layer == w.layer))
            SyncCollider(e, fields, trigger, layer, seen);
        e->structureDue = false;
    }
}

void PhysicsWorld::SyncStructure() {
    SyncListedStructure();
    for (auto& b : bodies_) {
        if (!b) continue;
        if (b->kinematic != b->body->isKinematic || b->mass != b->body->mass) b->dirty = true;
        if (b->dirty)
            BuildBody(b.get());
        else
            ApplySettings(b.get());
    }
    structurePending_ = false;
}

void PhysicsWorld::SyncTransforms() {
    Compact();
    SyncStructure();
    SyncBodyPoses();
    SyncListedPoses();
}

void PhysicsWorld::SyncForQuery() {
    // Settings are read again at the next step; what came or went since the last sync is
    // placed now, and everything that moved is followed.
    if (structurePending_) SyncStructure();
    SyncBodyPoses();
    SyncListedPoses();
}

bool PhysicsWorld::SyncBodyPoses() {
    bool anyMove = false;
    for (auto& up : bodies_) {
        BodyEntry* b = up.get();
        if (!b) continue;
        btRigidBody* r = b->rigid.get();
        if (!r) continue;
        Transform* t = b->body->transform();
        const bool moved = b->hasMove;
        if (moved) {
            t->SetPosition(b->move.position);
            t->SetRotation(b->move.rotation);
            b->hasMove = false;
            anyMove = true;
        }
        // The pose as it stands, read only when it may have changed since the last look.
        const uint64_t seen = t->worldChangeCount();
        if (seen != b->writtenSeen) {
            b->writtenSeen = seen;
            const BodyPose now = WorldPose(t);
            if (!(now == b->written) && Usable(now, b->body, b->badPose)) {
                r->setWorldTransform(Bt(now));
                // A kinematic body sent by MovePosition sweeps there in the step, with the
                // velocity that takes; anything else is placed.
                if (!(b->kinematic && moved)) r->setInterpolationWorldTransform(Bt(now));
                if (!b->kinematic) r->activate(true);
                b->written = now;
                world_->updateSingleAabb(r);
            }
        }
        b->stepVelocity = Glm(r->getLinearVelocity());
        bool childMoved = false;
        for (ColliderEntry* c : b->children) {
            // Its transform is the body's or below it: unchanged, so is its place on the body.
            const uint64_t childSeen = c->transform->worldChangeCount();
            if (childSeen == c->poseSeen) continue;
            c->poseSeen = childSeen;
            // On a root body's own object the offset is just the scaled centre.
            const Transform* ct = c->transform;
            const BodyPose rel =
                ct == t && !t->parent()
                    ? BodyPose{t->localScale() * c->applied.center, glm::quat(1, 0, 0, 0)}
                    : Relative(WorldPose(t), ShapePose(c));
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
    return anyMove;
}

void PhysicsWorld::SyncListedPoses() {
    // A body sent by MovePosition listed the colliders below it just now.
    SortListed();
    size_t kept = 0;
    for (ColliderEntry* e : listed_) {
        ColliderWatch& w = e->watch;
        if (w.standalone) {
            const uint64_t seen = e->transform->worldChangeCount();
            bool still = seen == w.poseSeen;
            w.poseSeen = seen;
            BodyPose p;
            if (!still) {
                p = ShapePose(e);
                still = p == e->pose || !Usable(p, e->collider, e->badPose);
            }
            if (still) {
                if (w.awake && e->wokeAt < steps_) {
                    e->standalone->forceActivationState(ISLAND_SLEEPING);
                    w.awake = false;
                }
            } else {
                e->pose = p;
                e->standalone->setWorldTransform(Bt(p));
                e->standalone->forceActivationState(ACTIVE_TAG);
                w.awake = true;
                e->wokeAt = steps_;
                world_->updateSingleAabb(e->standalone.get());
            }
        }
        // Still owed a look: its structure (a query leaves that to the step), or its sleep.
        if (e->structureDue || (w.standalone && w.awake)) {
            e->listedAt = kept;
            listed_[kept++] = e;
        } else {
            e->listed = false;
        }
    }
    listed_.resize(kept);
}

}  // namespace engine
