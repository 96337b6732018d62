// Contacts: the touching pairs after each step, compared with the step before and delivered
// to the behaviours that hear them.
#include "platform/physics/physics_world.h"

#include <algorithm>

#include "platform/core/scene.h"
#include "platform/physics/physics_internal.h"

namespace engine {

using namespace physics_internal;

namespace {

// A behaviour whose class overrides a contact callback.
Behaviour* Listener(Component* c) {
    auto* b = dynamic_cast<Behaviour*>(c);
    if (b && (b->callbackMask() & kCbContacts) && !dynamic_cast<Collider*>(b) &&
        !dynamic_cast<Rigidbody*>(b))
        return b;
    return nullptr;
}

// The behaviours of an object that override a contact callback, looked for again only when
// its components change.
const std::vector<Ref<Behaviour>>& ReceiversOf(GameObject* g, Receivers& cache) {
    const auto& comps = g->components();
    if (cache.object.handle() == g->handle() && cache.count == comps.size() &&
        cache.data == comps.data())
        return cache.list;
    cache.object = g;
    cache.count = comps.size();
    cache.data = comps.data();
    cache.list.clear();
    for (auto& c : comps)
        if (Behaviour* b = Listener(c.get())) cache.list.emplace_back(b);
    return cache.list;
}

bool Before(const Ref<GameObject>& a, const Ref<GameObject>& b) {
    const Handle x = a.handle(), y = b.handle();
    return x.index != y.index ? x.index < y.index : x.generation < y.generation;
}

// Gives a pair the same key whichever side comes first: 7 and 3, or 3 and 7, both become (3 << 32)
// | 7. Keys stay distinct only while ids fit in 32 bits.
uint64_t PairKey(uint64_t a, uint64_t b) {
    return (std::min(a, b) << 32) | std::max(a, b);
}

}  // namespace

// Finds the collider behind a Bullet object. A standalone collider is named by its user pointer
// alone, while a body needs the index of the child in its compound. Without a usable index a body
// with a single child still resolves to it; with several there is no telling which, so the result
// is null and callers skip the hit.
ColliderEntry* PhysicsWorld::Resolve(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == kColliderObject)
        return static_cast<ColliderEntry*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject) return nullptr;
    auto* b = static_cast<const BodyEntry*>(o->getUserPointer());
    if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->children.size())
        return b->children[static_cast<size_t>(childIndex)];
    return b->children.size() == 1 ? b->children[0] : nullptr;
}

bool PhysicsWorld::Heard(ColliderEntry* e) {
    if (e->heardAt == listenersEpoch_) return e->heard;
    e->heardAt = listenersEpoch_;
    GameObject* own = e->collider->gameObject();
    e->heard = !ReceiversOf(own, e->onObject).empty();
    if (!e->heard && e->owner) {
        GameObject* bodyObject = e->owner->body->gameObject();
        e->heard = bodyObject != own && !ReceiversOf(bodyObject, e->onBody).empty();
    }
    return e->heard;
}

bool PhysicsWorld::AnyListener() {
    if (listenersCheckedAt_ == listenersEpoch_) return !listenerObjects_.empty();
    listenersCheckedAt_ = listenersEpoch_;
    // Every listener joined its object through the hook: the objects told of that are still
    // there and still hold one, or they are dropped.
    std::erase_if(listenerObjects_, [](const Ref<GameObject>& r) {
        GameObject* g = r.get();
        if (!g) return true;
        return std::none_of(g->components().begin(), g->components().end(),
                            [](const auto& c) { return Listener(c.get()) != nullptr; });
    });
    // One entry an object.
    std::sort(listenerObjects_.begin(), listenerObjects_.end(), Before);
    listenerObjects_.erase(std::unique(listenerObjects_.begin(), listenerObjects_.end(),
                                       [](const Ref<GameObject>& a, const Ref<GameObject>& b) {
                                           return a.handle() == b.handle();
                                       }),
                           listenerObjects_.end());
    listenersKept_ = listenerObjects_.size();
    return !listenerObjects_.empty();
}

void PhysicsWorld::CollectPairs() {
    raws_.clear();
    // Nobody anywhere hears contacts, and nobody heard any last step: nothing to gather. (Asked
    // first, so the objects told of are looked over at every change, and their list stays short.)
    if (!AnyListener() && pairs_.empty()) return;
    // Whether any collider of a Bullet object is heard, so the points of a manifold nobody
    // hears are never read.
    auto heardIn = [this](const btCollisionObject* o) {
        if (o->getUserIndex() == kColliderObject)
            return Heard(static_cast<ColliderEntry*>(o->getUserPointer()));
        if (o->getUserIndex() != kBodyObject) return false;
        for (ColliderEntry* c : static_cast<const BodyEntry*>(o->getUserPointer())->children)
            if (Heard(c)) return true;
        return false;
    };
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0 || (!heardIn(m->getBody0()) && !heardIn(m->getBody1()))) continue;
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderEntry* ea = Resolve(m->getBody0(), pt.m_index0);
            ColliderEntry* eb = Resolve(m->getBody1(), pt.m_index1);
            if (!ea || !eb || ea == eb) continue;
            if (ea->owner && ea->owner == eb->owner) continue;
            if (!LayersCollide(ea->layer, eb->layer)) continue;
            const bool trigger = ea->trigger || eb->trigger;
            if (trigger && pt.getDistance() > 0) continue;
            // Nobody hears it: nothing to compare or deliver.
            if (!Heard(ea) && !Heard(eb)) continue;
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
            raws_.push_back({PairKey(ea->id, eb->id), static_cast<uint32_t>(raws_.size()), ea, eb,
                             trigger, cp});
        }
    }
    if (raws_.empty() && pairs_.empty()) return;
    std::sort(raws_.begin(), raws_.end(), [](const Raw& x, const Raw& y) {
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });
    next_.clear();
    nextContacts_.clear();
    for (const Raw& r : raws_) {
        if (next_.empty() || next_.back().key != r.key) {
            Pair p;
            p.key = r.key;
            p.a = r.a;
            p.b = r.b;
            p.refA = r.a->collider;
            p.refB = r.b->collider;
            p.trigger = r.trigger;
            p.firstContact = static_cast<uint32_t>(nextContacts_.size());
            next_.push_back(p);
        }
        if (!r.trigger) {
            nextContacts_.push_back(r.cp);
            ++next_.back().contactCount;
        }
    }

    // Compare with the pairs of the step before.
    exits_.clear();
    events_.clear();
    size_t i = 0;
    for (size_t j = 0; j < next_.size(); ++j) {
        while (i < pairs_.size() && (pairs_[i].removed || pairs_[i].key < next_[j].key)) {
            if (!pairs_[i].removed) exits_.push_back(pairs_[i]);
            ++i;
        }
        if (i < pairs_.size() && pairs_[i].key == next_[j].key) {
            next_[j].enteredA = pairs_[i].enteredA;
            next_[j].enteredB = pairs_[i].enteredB;
            events_.push_back({EventKind::Stay, j});
            ++i;
        } else {
            events_.push_back({EventKind::Enter, j});
        }
    }
    for (; i < pairs_.size(); ++i)
        if (!pairs_[i].removed) exits_.push_back(pairs_[i]);
    pairs_.swap(next_);
    contacts_.swap(nextContacts_);
    ++pairsGeneration_;
    for (const Pair& p : pairs_) p.a->pairedIn = p.b->pairedIn = pairsGeneration_;

    Deliver(exits_);
    for (const Event& ev : events_) {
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
        // Only a side that was told of the start is told of the end.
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

    // The lists of this level are the previous delivery's, cleared: no allocation once warm.
    if (depth_ == deliveries_.size()) deliveries_.push_back(std::make_unique<Delivery>());
    Delivery& d = *deliveries_[depth_];
    // Colliders that just went away (their exits) have no cache left: the level's spare ones.
    Receivers& spareObject = d.spareObject;
    Receivers& spareBody = d.spareBody;
    spareObject.count = spareBody.count = 0;  // found afresh (an object has one component)
    ColliderEntry* entry = self->entry_;
    Rigidbody* selfBody =
        entry ? (entry->owner ? entry->owner->body : nullptr) : self->attachedRigidbody();
    const auto& onObject = ReceiversOf(own, entry ? entry->onObject : spareObject);
    const bool bodyElsewhere = selfBody && selfBody->gameObject() != own;
    if (onObject.empty() && !bodyElsewhere) return;

    struct Level {
        size_t& depth;
        explicit Level(size_t& d) : depth(d) { ++depth; }
        ~Level() { --depth; }
    } level(depth_);
    std::vector<Ref<Behaviour>>& receivers = d.receivers;
    receivers.assign(onObject.begin(), onObject.end());
    if (bodyElsewhere) {
        const auto& more = ReceiversOf(selfBody->gameObject(), entry ? entry->onBody : spareBody);
        receivers.insert(receivers.end(), more.begin(), more.end());
    }
    if (receivers.empty()) return;

    Collision& col = d.collision;
    col.collider = nullptr;
    col.gameObject = nullptr;
    col.transform = nullptr;
    col.rigidbody = nullptr;
    col.relativeVelocity = glm::vec3(0.f);
    col.contacts.clear();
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
            const auto first = contacts_.begin() + p.firstContact;
            col.contacts.assign(first, first + p.contactCount);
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
