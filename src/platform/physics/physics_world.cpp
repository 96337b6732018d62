// The physics world of a World: its Bullet world, registration of colliders and bodies, the
// step, and the world-wide settings.
#include "platform/physics/physics_world.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace engine {

using namespace physics_internal;

namespace {

// The initialiser does the registration as a side effect of static initialisation; the stored
// value itself is not used here.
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
    // Reduces a Bullet object to what the pair rules need. An object with neither user index keeps
    // group 0, so every pair it is in fails the layer test.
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
            // One Bullet body can stand for several layers, so its mask is the union of theirs:
            // groupBits 9 (layers 0 and 3) gives layerMasks_[0] | layerMasks_[3].
            for (int l = 0; l < 32; ++l)
                if (s.group & (1u << l)) s.mask |= pw_.layerMasks_[static_cast<size_t>(l)];
        }
        return s;
    }

    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const Side a = SideOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const Side b = SideOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!(a.group & b.mask) || !(b.group & a.mask)) return false;
        // Two sides without a body never pair, not even when one is a trigger, so this test must
        // stay ahead of the trigger one.
        if (!a.owner && !b.owner) return false;
        if (a.owner == b.owner) return false;
        // A trigger needs no dynamic side: a kinematic body against a static trigger passes here,
        // while the same body against a solid static collider fails the last test.
        if (a.trigger || b.trigger) return true;
        return (a.owner && !a.owner->kinematic) || (b.owner && !b.owner->kinematic);
    }

  private:
    const PhysicsWorld& pw_;
};

PhysicsWorld::PhysicsWorld(World& w) : w_(w) {
    layerMasks_.fill(~0u);
    Keep(w.AddPhysicsHook([this](float dt) { Step(dt); }));
    // Which colliders are heard holds until a listener comes or goes somewhere.
    Keep(w.AddContactListenerHook([this](GameObject& g) {
        ++listenersEpoch_;
        listenerObjects_.emplace_back(&g);
        // Looked over as it doubles too, for a world that never steps.
        if (listenerObjects_.size() > 2 * listenersKept_ + 32) (void)AnyListener();
    }));
}

void PhysicsWorld::MakeBullet() {
    if (world_) return;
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
}

PhysicsWorld::~PhysicsWorld() {
    // The Bullet world must lose its objects before they are freed.
    for (auto& e : colliders_) {
        if (!e) continue;
        RemoveStandalone(e.get());
        e->StopWatching();
        if (e->collider) e->collider->entry_ = nullptr, e->collider->world_ = nullptr;
    }
    for (auto& b : bodies_) {
        if (!b) continue;
        if (b->rigid) RemoveRigid(b->rigid.get());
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

void ColliderEntry::Recycle() {
    collider = nullptr;
    transform = nullptr;
    object = nullptr;
    slot = 0;
    id = 0;
    trigger = false;
    layer = 0;
    owner = nullptr;
    member = 0;
    placed = false;
    childIndex = -1;
    standalone.reset();
    pose = BodyPose{};
    poseSeen = kNeverSeen;
    wokeAt = 0;
    badPose = false;
    found = nullptr;
    foundEpoch = 0;
    chain.clear();
    for (Receivers* r : {&onObject, &onBody}) {
        r->object = nullptr;
        r->count = 0;
        r->data = nullptr;
        r->list.clear();
    }
    heardAt = 0;
    heard = false;
    pairedIn = 0;
    watch = ColliderWatch{};
    listed = structureDue = false;
    listedAt = 0;
}

void ColliderEntry::ObjectChanged(Change) {
    world->MarkChanged(this);
}

void PhysicsWorld::MarkChanged(ColliderEntry* e) {
    e->structureDue = true;
    if (e->listed) return;
    e->listed = true;
    e->listedAt = listed_.size();
    listed_.push_back(e);
}

void PhysicsWorld::Unlist(ColliderEntry* e) {
    if (!e->listed) return;
    listed_[e->listedAt] = nullptr;
    e->listed = false;
}

void PhysicsWorld::ColliderChanged(Collider* c) {
    if (c->entry_) MarkChanged(c->entry_);
}

void PhysicsWorld::MarkBelow(GameObject* g) {
    below_.clear();
    below_.push_back(g->transform());
    while (!below_.empty()) {
        const Transform* t = below_.back();
        below_.pop_back();
        for (const auto& comp : t->gameObject()->components())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->world_ == this && c->entry_)
                MarkChanged(c->entry_);
        for (const Transform* child : t->children()) below_.push_back(child);
    }
}

void PhysicsWorld::Register(Collider* c) {
    if (c->entry_) return;
    MakeBullet();
    std::unique_ptr<ColliderEntry> e;
    if (spareEntries_.empty()) {
        e = std::make_unique<ColliderEntry>();
    } else {
        e = std::move(spareEntries_.back());
        spareEntries_.pop_back();
        e->Recycle();
    }
    e->world = this;
    e->collider = c;
    e->transform = c->transform();
    e->object = c->gameObject();
    e->id = nextId_++;
    e->slot = colliders_.size();
    c->entry_ = e.get();
    c->world_ = this;
    e->transform->AddWatcher(e.get());
    MarkChanged(e.get());
    colliders_.push_back(std::move(e));
    structurePending_ = true;
}

void PhysicsWorld::Unregister(Collider* c, bool deliver) {
    ColliderEntry* e = c->entry_;
    if (!e) return;
    if (e->standalone)
        RemoveStandalone(e);
    else if (e->placed && e->owner)
        DropBody(e->owner);  // its compound holds this collider's shape
    SetOwner(e, nullptr);
    // The contacts it had end now, while both sides still exist. Their list is kept for the
    // next collider that leaves at this depth (an Exit callback may make another one leave).
    if (leaving_ == ended_.size()) ended_.push_back(std::make_unique<std::vector<Pair>>());
    std::vector<Pair>& ended = *ended_[leaving_];
    ended.clear();
    if (e->pairedIn == pairsGeneration_)
        for (Pair& p : pairs_)
            if (!p.removed && (p.a == e || p.b == e)) {
                p.removed = true;
                ended.push_back(p);
            }
    c->entry_ = nullptr;
    c->world_ = nullptr;
    e->StopWatching();
    Unlist(e);
    // A few are kept for the colliders that come next; an unloaded scene's thousands are not.
    constexpr size_t kSpares = 64;
    if (spareEntries_.size() < kSpares)
        spareEntries_.push_back(std::move(colliders_[e->slot]));
    else
        colliders_[e->slot].reset();
    ++deadColliders_;
    if (deliver && !ended.empty()) {
        ++leaving_;
        struct Back {
            size_t& depth;
            ~Back() { --depth; }
        } back{leaving_};
        Deliver(ended);
    }
}

void PhysicsWorld::Register(Rigidbody* b) {
    if (b->entry_) return;
    MakeBullet();
    auto e = std::make_unique<BodyEntry>();
    e->body = b;
    e->id = nextId_++;
    e->slot = bodies_.size();
    b->entry_ = e.get();
    b->world_ = this;
    if (auto [it, first] = bodyOf_.emplace(b->gameObject(), e.get()); !first) {
        BodyEntry* last = it->second;
        while (last->nextOnObject) last = last->nextOnObject;
        last->nextOnObject = e.get();
    }
    bodies_.push_back(std::move(e));
    ++bodyEpoch_;
    structurePending_ = true;
    // The colliders below may be this body's now.
    MarkBelow(b->gameObject());
}

void PhysicsWorld::Unregister(Rigidbody* b) {
    BodyEntry* e = b->entry_;
    if (!e) return;
    DropBody(e);
    // Its colliders become static (or join a body further up) at the next sync.
    for (ColliderEntry* c : e->members) {
        RemoveStandalone(c);
        c->placed = false;
        c->owner = nullptr;
        WatchOf(c).synced = false;
        MarkChanged(c);
    }
    e->members.clear();
    b->entry_ = nullptr;
    b->world_ = nullptr;
    ++bodyEpoch_;
    structurePending_ = true;
    // A later body on the same object takes over.
    if (auto found = bodyOf_.find(b->gameObject()); found != bodyOf_.end()) {
        if (found->second == e) {
            if (e->nextOnObject)
                found->second = e->nextOnObject;
            else
                bodyOf_.erase(found);
        } else {
            BodyEntry* before = found->second;
            while (before->nextOnObject && before->nextOnObject != e) before = before->nextOnObject;
            if (before->nextOnObject == e) before->nextOnObject = e->nextOnObject;
        }
    }
    bodies_[e->slot].reset();
    ++deadBodies_;
}

namespace {
// Distinct from -1, which is Bullet's initial second index and which RemoveRigid writes back; -1
// therefore means AddRigid has not placed the body.
constexpr int kNotMoving = -2;
}  // namespace

// Bullet appends a non-static body to its moving list, so finding r at the end gives its index
// without a search.
void PhysicsWorld::AddRigid(btRigidBody* r) {
    world_->addRigidBody(r);
    const auto& moving = world_->getNonStaticRigidBodies();
    // kNotMoving: Bullet keeps it among the static ones (a kinematic body has no mass).
    r->setUserIndex2(moving.size() && moving[moving.size() - 1] == r ? moving.size() - 1
                                                                     : kNotMoving);
}

void PhysicsWorld::RemoveRigid(btRigidBody* r) {
    auto& moving = world_->getNonStaticRigidBodies();
    const int i = r->getUserIndex2();
    if (i == kNotMoving) {
        // The qualified call matters: the dynamics world's override would pass a rigid body on to
        // removeRigidBody and its linear search.
        world_->btCollisionWorld::removeCollisionObject(r);
        return;
    }
    if (i < 0 || i >= moving.size() || moving[i] != r) {
        world_->removeRigidBody(r);  // not placed by AddRigid
        return;
    }
    // As Bullet's removal does: the last takes its place.
    const int last = moving.size() - 1;
    moving.swap(i, last);
    // When r is itself the last, this writes r's own index, so the reset to -1 has to come after
    // it.
    moving[i]->setUserIndex2(i);
    moving.pop_back();
    r->setUserIndex2(-1);
    world_->btCollisionWorld::removeCollisionObject(r);
}

void PhysicsWorld::SetOwner(ColliderEntry* e, BodyEntry* b) {
    if (e->owner == b) return;
    e->heardAt = 0;  // the body's object may have listeners of its own
    if (BodyEntry* old = e->owner) {
        ColliderEntry* last = old->members.back();
        old->members[e->member] = last;
        last->member = e->member;
        old->members.pop_back();
    }
    e->owner = b;
    if (b) {
        e->member = b->members.size();
        b->members.push_back(e);
    }
}

void PhysicsWorld::Compact() {
    // A pass over every collider, once as many have gone as stand: a constant share of each
    // leaving, and nothing for a world where nothing leaves.
    if (deadColliders_ && 2 * deadColliders_ >= colliders_.size()) {
        size_t to = 0;
        for (size_t from = 0; from < colliders_.size(); ++from) {
            if (!colliders_[from]) continue;
            if (to != from) colliders_[to] = std::move(colliders_[from]);
            colliders_[to]->slot = to;
            ++to;
        }
        colliders_.resize(to);
        deadColliders_ = 0;
    }
    if (deadBodies_) {
        size_t to = 0;
        for (size_t from = 0; from < bodies_.size(); ++from) {
            if (!bodies_[from]) continue;
            if (to != from) bodies_[to] = std::move(bodies_[from]);
            bodies_[to]->slot = to;
            ++to;
        }
        bodies_.resize(to);
        deadBodies_ = 0;
    }
}

BodyEntry* PhysicsWorld::FindOwner(ColliderEntry* e) {
    // The cache holds only if no body came or went and the ancestors are the same ones in the same
    // order. foundEpoch starts at 0 and bodyEpoch_ at 1, so the first call always looks up.
    if (e->foundEpoch == bodyEpoch_) {
        size_t i = 0;
        const Transform* t = e->collider->transform()->parent();
        for (; t && i < e->chain.size() && e->chain[i] == t; t = t->parent()) ++i;
        // Both must run out together: with a cached chain [Arm, Torso], an Arm that has lost its
        // parent stops at i = 1, not 2, and is looked up again.
        if (!t && i == e->chain.size()) return e->found;
    }
    e->chain.clear();
    for (const Transform* t = e->collider->transform()->parent(); t; t = t->parent())
        e->chain.push_back(t);
    e->found = OwnerOf(e->collider);
    e->foundEpoch = bodyEpoch_;
    return e->found;
}

// Nearest body wins, starting with the collider's own object; null means there is none up to the
// root.
BodyEntry* PhysicsWorld::OwnerOf(const Collider* c) const {
    for (const Transform* t = c->transform(); t; t = t->parent())
        if (auto it = bodyOf_.find(t->gameObject()); it != bodyOf_.end()) return it->second;
    return nullptr;
}

// ---- the step ----

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0)) return;
    SyncTransforms();
    if (world_) world_->stepSimulation(dt, 0, dt);
    ++steps_;
    if (!world_) return;  // nothing has ever registered
    for (auto& up : bodies_) {
        BodyEntry* b = up.get();
        if (!b || !b->rigid || b->kinematic) continue;
        // Asleep since the last write: nothing moved.
        const bool asleep = b->rigid->getActivationState() == ISLAND_SLEEPING;
        if (asleep && b->slept) continue;
        b->slept = asleep;
        Transform* t = b->body->transform();
        const BodyPose p = FromBt(b->rigid->getWorldTransform());
        t->SetPosition(p.position);
        t->SetRotation(p.rotation);
        b->written = WorldPose(t);
        b->writtenSeen = t->worldChangeCount();  // its own write is no change to take up
    }
    CollectPairs();
}

// ---- settings ----

void PhysicsWorld::SetGravity(glm::vec3 g) {
    gravity_ = g;
    if (!world_) return;  // taken up when the Bullet world is made
    world_->setGravity(Bt(g));
    for (auto& b : bodies_)
        if (b && b->rigid && !b->kinematic && b->gravity) {
            b->rigid->setGravity(Bt(g));
            b->rigid->activate(true);
        }
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        Debug::LogError(fmt::format("IgnoreLayerCollision: no layer {} or {}", a, b));
        return;
    }
    // Called for both orders to keep the matrix symmetric: ignoring 2 and 5 clears bit 5 of mask 2
    // and bit 2 of mask 5.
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
        if (e && e->standalone) {
            // Removal drops the object's cached pairs and adding it back makes the broadphase run
            // the filter on them afresh.
            world_->removeCollisionObject(e->standalone.get());
            world_->addCollisionObject(e->standalone.get());
        }
    for (auto& body : bodies_)
        if (body && body->rigid) {
            RemoveRigid(body->rigid.get());
            AddRigid(body->rigid.get());
            // Adding a body gives it the world's gravity whatever its own setting, so the
            // remembered value is made to differ from the component's before the settings are
            // applied.
            body->gravity = !body->body->useGravity;
            ApplySettings(body.get());
        }
}

}  // namespace engine
