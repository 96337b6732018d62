// Contacts: the touching pairs after each step, compared with the step before and delivered
// to the behaviours that hear them.
#include "platform/physics/physics_world.h"

#include <algorithm>

#include "platform/core/scene.h"
#include "platform/physics/physics_internal.h"

namespace engine {

using namespace physics_internal;

namespace {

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

uint64_t PairKey(uint64_t a, uint64_t b) {
    return (std::min(a, b) << 32) | std::max(a, b);
}

}  // namespace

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

}  // namespace engine
