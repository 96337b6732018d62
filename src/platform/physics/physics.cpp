/*
 * Implements the physics components and the static query calls on top of PhysicsWorld and Bullet.
 * Enabling a collider or body registers it with the current world, and disabling or destroying it
 * withdraws it through world_. Colliders describe their scaled shape on request, while bodies work
 * through entry_. Without an entry, velocities read as zero and forces are dropped, but moves go
 * straight to the transform. Velocity and force calls first ask the world's Ensure for a Bullet
 * body and do nothing if there is none. Queries and global settings look up the current world at
 * each call.
 */
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/core/reflect.h"
#include "platform/physics/physics_world.h"

namespace engine {
namespace {

glm::vec3 Abs(glm::vec3 v) {
    return glm::abs(v);
}
float MaxOf(glm::vec3 v) {
    return std::max({v.x, v.y, v.z});
}

}  // namespace

// The faces belong to the box, so a point exactly on the border counts as inside.
bool Bounds::Contains(glm::vec3 p) const {
    const glm::vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// ---- colliders ----

Collider::~Collider() {
    // world_ and parked_ are separate links to a physics world; each one that is set is used to
    // withdraw this collider before its memory goes.
    if (world_) world_->Unregister(this, false);
    if (parked_) parked_->world->Unpark(this);
}

void Collider::SetIsTrigger(bool trigger) {
    Change(isTrigger_, trigger);
}

void Collider::ShapeChanged() {
    if (world_) world_->ColliderChanged(this);
}

void Collider::Awake() {
    // An enabled collider is registered by OnEnable, so only one that wakes up disabled is handed
    // to Prepare.
    if (!enabled()) PhysicsWorld::Current().Prepare(this);
}

void Collider::OnEnable() {
    PhysicsWorld::Current().Register(this);
}

void Collider::OnDisable() {
    // Uses the world it was registered with, not the current one, which may have changed since.
    if (world_) world_->Unregister(this);
}

// A registered collider takes the world's answer. Otherwise the search climbs from its own object
// through the parents and returns the nearest body that has an entry, passing over those without
// one.
Rigidbody* Collider::attachedRigidbody() const {
    if (!gameObject()) return nullptr;
    if (world_) {
        BodyEntry* e = world_->OwnerOf(this);
        return e ? e->body : nullptr;
    }
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->entry_) return rb;
    return nullptr;
}

// Gives the world-space box, aligned to the axes, that encloses the rotated shape. Describe
// returns sizes with scale applied but the center without it, so only the center goes through
// TransformPoint.
Bounds Collider::bounds() const {
    const Transform* t = transform();
    const Shape s = Describe(t->lossyScale());
    const glm::mat3 r = glm::mat3_cast(t->rotation());
    Bounds b;
    b.center = t->TransformPoint(s.center);
    switch (s.kind) {
        case Shape::Box: {
            // Taking the rotation's columns as absolute values adds up how far each half side
            // reaches along each world axis. Half sides (2, 1, 1) turned 90 degrees about z give
            // extents (1, 2, 1).
            const glm::mat3 a(Abs(r[0]), Abs(r[1]), Abs(r[2]));
            b.extents = a * s.dims;
            break;
        }
        case Shape::Sphere:
            b.extents = glm::vec3(s.dims.x);
            break;
        case Shape::Capsule: {
            // dims.y is the whole height including the round ends, so taking off the radius leaves
            // half of the inner segment. An upright capsule of height 4 and radius 0.5 has half
            // 1.5 and extents (0.5, 2, 0.5).
            const float half = std::max(s.dims.y * 0.5f - s.dims.x, 0.f);
            b.extents = Abs(r[s.axis] * half) + glm::vec3(s.dims.x);
            break;
        }
    }
    return b;
}

Collider::Shape BoxCollider::Describe(glm::vec3 scale) const {
    Shape s;
    s.kind = Shape::Box;
    // Half sides, made positive so a mirrored scale or a negative size still gives a valid box:
    // size (2, 4, 6) at scale (-1, 1, 0.5) gives (1, 2, 1.5).
    s.dims = Abs(size_ * scale) * 0.5f;
    s.center = center_;
    return s;
}

Collider::Shape SphereCollider::Describe(glm::vec3 scale) const {
    Shape s;
    s.kind = Shape::Sphere;
    // A sphere cannot stretch, so the largest scale axis decides: radius 0.5 at scale (1, 3, 2)
    // becomes 1.5.
    s.dims = glm::vec3(std::abs(radius_) * MaxOf(Abs(scale)), 0.f, 0.f);
    s.center = center_;
    return s;
}

Collider::Shape CapsuleCollider::Describe(glm::vec3 scale) const {
    Shape s;
    s.kind = Shape::Capsule;
    // The axis indexes vectors and matrix columns below and in bounds(), so it must stay within 0
    // to 2.
    s.axis = std::clamp(direction_, 0, 2);
    const glm::vec3 a = Abs(scale);
    // The two axes across the capsule, wrapping round: for axis 1 these are 2 and 0. The larger
    // scale sets the radius.
    const float across = std::max(a[(s.axis + 1) % 3], a[(s.axis + 2) % 3]);
    const float r = std::abs(radius_) * across;
    // The height never falls below the two round ends. Radius 0.5 and height 1 along y at scale
    // (2, 1, 1) give a radius of 1 and a height raised from 1 to 2, which is a sphere.
    s.dims = glm::vec3(r, std::max(std::abs(height_) * a[s.axis], 2.f * r), 0.f);
    s.center = center_;
    return s;
}

// ---- rigid bodies ----

Rigidbody::~Rigidbody() {
    if (world_) world_->Unregister(this);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Current().Register(this);
}

void Rigidbody::OnDisable() {
    if (world_) world_->Unregister(this);
}

namespace {
btVector3 Bt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::vec3 Glm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
}  // namespace

// Once a Bullet body exists it holds the real velocity; until then the value kept in the entry is
// the answer.
glm::vec3 Rigidbody::velocity() const {
    if (!entry_) return glm::vec3(0.f);
    if (entry_->rigid) return Glm(entry_->rigid->getLinearVelocity());
    return entry_->linearVelocity;
}

void Rigidbody::SetVelocity(glm::vec3 v) {
    // Summing the components tests all three at once, since a NaN or an infinity in one makes the
    // sum non-finite. Such a value would spread through the simulation.
    if (!entry_ || isKinematic || !std::isfinite(v.x + v.y + v.z)) return;
    if (btRigidBody* r = world_->Ensure(entry_)) {
        // The factor works per axis: where it is 0 the body is held, and the requested velocity on
        // that axis becomes 0.
        r->setLinearVelocity(Bt(v) * r->getLinearFactor());
        // Bullet does not move a sleeping body, so without waking it the new velocity would have
        // no effect yet.
        r->activate(true);
    }
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (!entry_) return glm::vec3(0.f);
    if (entry_->rigid) return Glm(entry_->rigid->getAngularVelocity());
    return entry_->angularVelocity;
}

void Rigidbody::SetAngularVelocity(glm::vec3 w) {
    if (!entry_ || isKinematic || !std::isfinite(w.x + w.y + w.z)) return;
    if (btRigidBody* r = world_->Ensure(entry_)) {
        r->setAngularVelocity(Bt(w) * r->getAngularFactor());
        r->activate(true);
    }
}

glm::vec3 Rigidbody::position() const {
    // A pending move is reported at once, so code that calls MovePosition and then reads the
    // position gets the target while the transform is still at the old place.
    if (entry_ && entry_->hasMove) return entry_->move.position;
    return transform()->position();
}

glm::quat Rigidbody::rotation() const {
    if (entry_ && entry_->hasMove) return entry_->move.rotation;
    return transform()->rotation();
}

void Rigidbody::AddForce(glm::vec3 f, ForceMode mode) {
    if (!entry_ || isKinematic || !std::isfinite(f.x + f.y + f.z)) return;
    btRigidBody* r = world_->Ensure(entry_);
    // Checked again on the entry because isKinematic is the component's field and
    // entry_->kinematic the world's record. The divisions by inverse mass below need a body with
    // finite mass, and Bullet gives kinematic ones an inverse mass of 0.
    if (!r || entry_->kinematic) return;
    // Forces add up in Bullet until it steps, while impulses change the velocity at once.
    switch (mode) {
        case ForceMode::Force:
            r->applyCentralForce(Bt(f));
            break;
        case ForceMode::Acceleration:
            // Dividing by the inverse mass multiplies by the mass: an acceleration of 3 on a mass
            // of 2 becomes a force of 6. VelocityChange does the same with an impulse.
            r->applyCentralForce(Bt(f) / r->getInvMass());
            break;
        case ForceMode::Impulse:
            r->applyCentralImpulse(Bt(f));
            break;
        case ForceMode::VelocityChange:
            r->applyCentralImpulse(Bt(f) / r->getInvMass());
            break;
    }
    r->activate(true);
}

void Rigidbody::AddRelativeForce(glm::vec3 f, ForceMode mode) {
    // Turns the vector from the body's axes to the world's. rotation() includes a pending
    // MoveRotation, so the force follows the target rotation.
    AddForce(rotation() * f, mode);
}

void Rigidbody::AddTorque(glm::vec3 t, ForceMode mode) {
    if (!entry_ || isKinematic || !std::isfinite(t.x + t.y + t.z)) return;
    btRigidBody* r = world_->Ensure(entry_);
    if (!r || entry_->kinematic) return;
    const btVector3 bt = Bt(t);
    switch (mode) {
        case ForceMode::Force:
            r->applyTorque(bt);
            break;
        case ForceMode::Acceleration: {
            // The torque that gives this angular acceleration: the world inertia times it.
            btMatrix3x3 inertia = r->getInvInertiaTensorWorld();
            // Bullet stores the inverse inertia, so it is inverted back here. A determinant of 0
            // means that some axis cannot turn and no inverse exists, so no torque is applied.
            if (inertia.determinant() != 0) r->applyTorque(inertia.inverse() * bt);
            break;
        }
        case ForceMode::Impulse:
            r->applyTorqueImpulse(bt);
            break;
        case ForceMode::VelocityChange:
            // A change of angular velocity does not depend on inertia, so it is added directly.
            // The angular factor still blocks axes that are held.
            r->setAngularVelocity(r->getAngularVelocity() + bt * r->getAngularFactor());
            break;
    }
    r->activate(true);
}

void Rigidbody::AddRelativeTorque(glm::vec3 t, ForceMode mode) {
    AddTorque(rotation() * t, mode);
}

void Rigidbody::MovePosition(glm::vec3 p) {
    if (!entry_) {
        transform()->SetPosition(p);
        return;
    }
    // The first move of a pair fills both halves from the transform, so a move of position alone
    // keeps the present rotation. A later call sees hasMove and replaces only its own half.
    if (!entry_->hasMove) entry_->move = {transform()->position(), transform()->rotation()};
    entry_->hasMove = true;
    entry_->move.position = p;
}

void Rigidbody::MoveRotation(glm::quat q) {
    if (!entry_) {
        transform()->SetRotation(q);
        return;
    }
    if (!entry_->hasMove) entry_->move = {transform()->position(), transform()->rotation()};
    entry_->hasMove = true;
    // Normalised because only a unit quaternion is a pure rotation.
    entry_->move.rotation = glm::normalize(q);
}

bool Rigidbody::IsSleeping() const {
    return entry_ && entry_->rigid && !entry_->kinematic &&
           entry_->rigid->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
    if (entry_ && entry_->rigid) entry_->rigid->activate(true);
}

void Rigidbody::Sleep() {
    if (!entry_ || !entry_->rigid || entry_->kinematic) return;
    // Both velocities are cleared first; otherwise the body would carry on with its old motion
    // when something wakes it.
    entry_->rigid->setLinearVelocity(btVector3(0, 0, 0));
    entry_->rigid->setAngularVelocity(btVector3(0, 0, 0));
    entry_->rigid->setActivationState(ISLAND_SLEEPING);
}

// ---- queries ----

std::vector<Collider*> Physics::OverlapSphere(glm::vec3 center, float radius, int layerMask,
                                              QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    PhysicsWorld::Current().OverlapSphere(center, radius, layerMask, q, out);
    return out;
}

// Writes into the caller's vector, so a caller that asks often can keep one and reuse its storage.
// The return value is the vector's size after the query.
size_t Physics::OverlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& found,
                              int layerMask, QueryTriggerInteraction q) {
    PhysicsWorld::Current().OverlapSphere(center, radius, layerMask, q, found);
    return found.size();
}

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, int layerMask,
                      RaycastHit& hit, QueryTriggerInteraction q) {
    PhysicsWorld& pw = PhysicsWorld::Current();
    // The world lends this list for single hits, which saves building a new vector for each ray.
    // The result is copied out, and on a miss the caller's hit is left untouched.
    std::vector<RaycastHit>& hits = pw.oneHit();
    pw.Raycast(origin, direction, maxDistance, layerMask, q, false, hits);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction q) {
    return Raycast(origin, direction, maxDistance, layerMask, hit, q);
}

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
    // For callers that only want a yes or no; the hit is filled in and thrown away.
    RaycastHit ignored;
    return Raycast(origin, direction, maxDistance, layerMask, ignored, q);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
    return Raycast(ray.origin, ray.direction, maxDistance, layerMask, hit, q);
}

std::vector<RaycastHit> Physics::RaycastAll(glm::vec3 origin, glm::vec3 direction,
                                            float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
    std::vector<RaycastHit> out;
    PhysicsWorld::Current().Raycast(origin, direction, maxDistance, layerMask, q, true, out);
    return out;
}

size_t Physics::RaycastAll(glm::vec3 origin, glm::vec3 direction, std::vector<RaycastHit>& hits,
                           float maxDistance, int layerMask, QueryTriggerInteraction q) {
    PhysicsWorld::Current().Raycast(origin, direction, maxDistance, layerMask, q, true, hits);
    return hits.size();
}

glm::vec3 Physics::gravity() {
    return PhysicsWorld::Current().gravity();
}
void Physics::SetGravity(glm::vec3 g) {
    PhysicsWorld::Current().SetGravity(g);
}
void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    PhysicsWorld::Current().IgnoreLayerCollision(layer1, layer2, ignore);
}
bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    // The world answers whether the layers do collide, so the result is turned round here.
    return !PhysicsWorld::Current().LayersCollide(layer1, layer2);
}
void Physics::SyncTransforms() {
    PhysicsWorld::Current().SyncTransforms();
}
bool Physics::queriesHitTriggers() {
    return PhysicsWorld::Current().queriesHitTriggers;
}
void Physics::SetQueriesHitTriggers(bool hit) {
    PhysicsWorld::Current().queriesHitTriggers = hit;
}

// Collider values are reflected with their setters and the body's as plain fields, so a new
// collider property needs a setter named here.
REFLECT(Collider, property(isTrigger, SetIsTrigger))
REFLECT(BoxCollider, base(Collider), property(center, SetCenter), property(size, SetSize))
REFLECT(SphereCollider, base(Collider), property(center, SetCenter), property(radius, SetRadius))
REFLECT(CapsuleCollider, base(Collider), property(center, SetCenter), property(radius, SetRadius),
        property(height, SetHeight), property(direction, SetDirection))
REFLECT(Rigidbody, fields(mass, drag, angularDrag, useGravity, isKinematic, constraints))
REFLECT_ENUM(ForceMode, Force, Acceleration, Impulse, VelocityChange)

}  // namespace engine
