// Queries: overlap spheres and rays against the Bullet world, synced first.
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace engine {

using namespace physics_internal;

// ---- queries ----

bool PhysicsWorld::Accepts(const ColliderEntry* e, int mask, QueryTriggerInteraction q) const {
    // The layer and trigger flag as they are now, even before the next sync takes them up.
    const Collider* c = e->collider;
    // The unsigned cast makes the shift fill with zeros, so AllLayers (-1) passes each of the 32
    // layers. DefaultRaycastLayers is ~4, so bit 2 is clear and a collider on layer 2 is rejected.
    // A layer outside 0..31 is tested as layer 0, which also keeps the shift in range.
    if (!((static_cast<uint32_t>(mask) >> ClampLayer(c->gameObject()->layer())) & 1u)) return false;
    if (!c->isTrigger()) return true;
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
}

// Bullet's contact test runs a temporary sphere object against the world; the callback maps each
// contact back to a collider entry and keeps the accepted ones, which are then copied out in id
// order.
void PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, int mask,
                                 QueryTriggerInteraction q, std::vector<Collider*>& out) {
    out.clear();
    // Written as a negation so that a NaN radius is refused along with negative ones.
    if (!(radius >= 0) || !std::isfinite(radius) || !std::isfinite(center.x) ||
        !std::isfinite(center.y) || !std::isfinite(center.z))
        return;
    if (!world_) return;  // nothing to meet
    SyncForQuery();
    // A radius of 0 is allowed and acts as a tiny probe of 1e-4.
    querySphere_->setUnscaledRadius(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(querySphere_.get());
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(center)));

    struct Callback : btCollisionWorld::ContactResultCallback {
        const PhysicsWorld* pw;
        const btCollisionObject* probe;
        int mask;
        QueryTriggerInteraction q;
        std::vector<ColliderEntry*>* found;
        // Lets every pair through Bullet's own group filter, so that Accepts alone decides on
        // layers and triggers.
        bool needsCollision(btBroadphaseProxy*) const override { return true; }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                                 int i0, const btCollisionObjectWrapper* w1, int, int i1) override {
            // The probe can come as either side of the pair; the collider is looked up on the side
            // that is not the probe, with that side's child index.
            const bool first = w0->getCollisionObject() != probe;
            ColliderEntry* e = pw->Resolve(
                first ? w0->getCollisionObject() : w1->getCollisionObject(), first ? i0 : i1);
            // Bullet can report points that are near but not touching, hence the distance test.
            // One collider can yield several points, hence the search for duplicates.
            if (e && cp.getDistance() <= 0 && pw->Accepts(e, mask, q) &&
                std::find(found->begin(), found->end(), e) == found->end())
                found->push_back(e);
            return 0;
        }
    } cb;
    cb.pw = this;
    cb.probe = &probe;
    cb.mask = mask;
    cb.q = q;
    queryFound_.clear();
    cb.found = &queryFound_;
    world_->contactTest(&probe, cb);
    std::sort(queryFound_.begin(), queryFound_.end(),
              [](const ColliderEntry* a, const ColliderEntry* b) { return a->id < b->id; });
    for (ColliderEntry* e : queryFound_) out.push_back(e->collider);
}

// With all set, out gets one hit per collider, nearest first; otherwise at most the single nearest
// hit.
void PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, int mask,
                           QueryTriggerInteraction q, bool all, std::vector<RaycastHit>& out) {
    out.clear();
    const float len = glm::length(direction);
    // An infinite maxDistance passes here, while NaN, zero and negative ones do not.
    if (!(len > 1e-12f) || !std::isfinite(len) || !(maxDistance > 0) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z))
        return;
    if (!world_) return;
    SyncForQuery();
    const glm::vec3 dir = direction / len;
    // Bullet needs a finite end point, so even an unlimited ray stops after 100000 units.
    const float reach = std::min(maxDistance, 1e5f);
    const btVector3 from = Bt(origin), to = Bt(origin + dir * reach);

    using Hit = QueryHit;
    struct Callback : btCollisionWorld::RayResultCallback {
        const PhysicsWorld* pw;
        int mask;
        QueryTriggerInteraction q;
        bool all;
        std::vector<Hit>& hits;
        explicit Callback(std::vector<Hit>& h) : hits(h) {}
        bool needsCollision(btBroadphaseProxy*) const override { return true; }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool worldNormal) override {
            // For a compound shape Bullet puts the child index in m_triangleIndex. Without shape
            // info, -1 makes Resolve fall back to the body's only child.
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ColliderEntry* e = pw->Resolve(r.m_collisionObject, child);
            // A ray that starts inside a shape does not hit it.
            if (!e || !(r.m_hitFraction > 0) || !pw->Accepts(e, mask, q))
                return m_closestHitFraction;
            btVector3 n = r.m_hitNormalLocal;
            if (!worldNormal) n = r.m_collisionObject->getWorldTransform().getBasis() * n;
            if (all) {
                // Several hits on one collider collapse into the nearest.
                for (Hit& h : hits)
                    if (h.e == e) {
                        if (r.m_hitFraction < h.fraction) h = {e, r.m_hitFraction, Glm(n)};
                        return m_closestHitFraction;
                    }
                hits.push_back({e, r.m_hitFraction, Glm(n)});
                m_collisionObject = r.m_collisionObject;
                // The closest fraction stays untouched in this mode: lowering it would make Bullet
                // skip the shapes farther along the ray.
                return m_closestHitFraction;
            }
            if (r.m_hitFraction < m_closestHitFraction) {
                // Shortens the ray for the rest of the test, so Bullet can pass over anything
                // farther away.
                m_closestHitFraction = r.m_hitFraction;
                m_collisionObject = r.m_collisionObject;
                hits.assign(1, {e, r.m_hitFraction, Glm(n)});
            }
            return m_closestHitFraction;
        }
    } cb(queryHits_);
    queryHits_.clear();
    cb.pw = this;
    cb.mask = mask;
    cb.q = q;
    cb.all = all;
    world_->rayTest(from, to, cb);
    // One hit per collider, so the order is total (and std::sort, unlike stable_sort, needs no
    // buffer of its own).
    std::sort(cb.hits.begin(), cb.hits.end(), [](const Hit& a, const Hit& b) {
        return a.fraction < b.fraction || (a.fraction == b.fraction && a.e->id < b.e->id);
    });
    for (const Hit& h : cb.hits) {
        RaycastHit hit;
        hit.collider = h.e->collider;
        hit.rigidbody = h.e->collider->attachedRigidbody();
        hit.transform = h.e->collider->transform();
        // The fraction is relative to the capped length, not to maxDistance: an unlimited ray that
        // hits at 0.0001 gives 100000 * 0.0001 = 10 units. As dir is unit length, this holds
        // whatever the length of the given direction.
        hit.distance = reach * h.fraction;
        hit.point = origin + dir * hit.distance;
        const float nl = glm::length(h.normal);
        // A zero-length normal can't be normalised; the hit then faces straight back along the
        // ray.
        hit.normal = nl > 0 ? h.normal / nl : -dir;
        out.push_back(hit);
    }
}

}  // namespace engine
