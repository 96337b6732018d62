// The world's objects: made, moved between scenes, and destroyed (now, after a delay, or at
// the frame's destruction steps).
#include "platform/core/world.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world_internal.h"

namespace engine {

using namespace world_internal;

// ---- objects ----

GameObject* World::NewObject(std::string name, Scene* scene, GameObject::State state) {
    auto owned = std::make_unique<GameObject>(std::move(name));
    GameObject* g = owned.get();
    g->state_ = state;
    g->scene_ = scene;
    // A template goes into templates_ alone: it gets no worldIndex_ and no place among a scene's
    // roots, so objectCount and ForEachRoot don't see it.
    if (state == GameObject::State::Template) {
        templates_.push_back(std::move(owned));
        return g;
    }
    // The index is taken before the push, so it is the slot the object is about to fill.
    // DestroyTree relies on it to remove the object without a search.
    g->worldIndex_ = static_cast<int32_t>(objects_.size());
    objects_.push_back(std::move(owned));
    if (scene) scene->roots_.PushBack(g);
    // Only the flag is set here; no lifecycle callback runs from this method.
    if (state == GameObject::State::Live) g->activeInHierarchy_ = g->activeSelf_;
    return g;
}

// Every object of the subtree gets the new scene pointer, but only a parentless one stands in a
// root list. The old list is left first, while scene_ still names the old scene. With a null scene
// the tree ends up in no root list.
void World::MoveToScene(GameObject* root, Scene* scene) {
    const bool isRoot = !root->transform()->parent();
    if (isRoot && root->scene_) root->scene_->roots_.Remove(root);
    PreOrder(root, [&](GameObject* g) { g->scene_ = scene; });
    if (isRoot && scene) scene->roots_.PushBack(root);
}

void World::RequestDestroy(Object* obj, float delay) {
    if (!obj || !obj->alive()) return;
    if (delay > 0) {
        // Due on the game clock: a delay of 2 asked at time 10 falls due at 12, and later in real
        // terms if time is scaled down. destroyRequested_ stays unset, so an immediate request can
        // still overtake this one.
        destroyQueue_.push_back({obj->handle(), clock.time + delay});
        return;
    }
    if (obj->destroyRequested_) return;
    obj->destroyRequested_ = true;
    // -1 lies before the clock's start at 0, so the entry is due at the next pass.
    destroyQueue_.push_back({obj->handle(), -1.0});
}

void World::ProcessDestroyQueue() {
    // OnDestroy may ask for further destruction, so passes repeat until nothing is due. After
    // eight rounds the rest waits for the next call, which keeps objects that go on requesting
    // more from holding up the frame.
    for (int round = 0; round < 8 && !destroyQueue_.empty(); ++round) {
        std::vector<Handle> due;
        std::vector<PendingDestroy> keep;
        for (auto& p : destroyQueue_) {
            if (p.due <= clock.time)
                due.push_back(p.target);
            else
                keep.push_back(p);
        }
        // The queue is replaced before anything is destroyed, because callbacks may push to it.
        // Targets are resolved one by one, since destroying a parent may already have taken a
        // later entry with it.
        destroyQueue_.swap(keep);
        if (due.empty()) break;
        for (Handle h : due)
            if (Object* o = Object::Resolve(h)) DestroyNow(o);
    }
}

void World::DestroyNow(Object* obj) {
    if (!obj || !obj->alive()) return;
    if (auto* g = dynamic_cast<GameObject*>(obj)) {
        DestroyTree(g);
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        if (dynamic_cast<Transform*>(c)) {
            Debug::LogError("Destroying the transform component is not allowed.");
            return;
        }
        DestroyComponent(c);
    }
}

void World::DestroyComponent(Component* c) {
    GameObject* g = c->gameObject();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        // Callbacks are for live objects only, and OnDestroy only for a behaviour that was
        // awakened. Calls, routines and list entries are dropped in every state.
        if (g->state_ == GameObject::State::Live) {
            Disable(b);
            if (b->awakened_) b->OnDestroy();
        }
        DropCallsOf(b);
        StopRoutinesOf(b);
        RemoveFromList(b);
    }
    const auto* b = dynamic_cast<const Behaviour*>(c);
    // Read while the component still exists; the hook below runs after the removal, so a new
    // search for listeners no longer finds it.
    const bool listener = b && (b->callbackMask() & kCbContacts);
    auto& comps = g->components_;
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == c) {
            std::unique_ptr<Component> dying = std::move(comps[i]);
            comps.erase(comps.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    if (listener) ContactListenerChanged(*g);
}

// Works in phases over the whole tree: every behaviour is disabled before the first OnDestroy
// runs, and objects are freed only after all calls and routines are dropped.
void World::DestroyTree(GameObject* root) {
    std::vector<GameObject*> tree;
    PreOrder(root, [&](GameObject* g) {
        g->destroyRequested_ = true;
        tree.push_back(g);
    });
    std::vector<Handle> handles;
    for (GameObject* g : tree) handles.push_back(g->handle());
    // Handles are resolved anew in each phase and the component count is read at each step,
    // because the callbacks may destroy objects or change component lists.
    auto each = [&](auto&& f) {
        for (Handle h : handles)
            if (auto* g = static_cast<GameObject*>(Object::Resolve(h)))
                for (size_t i = 0; i < g->components_.size(); ++i)
                    if (auto* b = dynamic_cast<Behaviour*>(g->components_[i].get())) f(g, b);
    };
    const bool live = root->state_ == GameObject::State::Live;
    if (live) {
        each([&](GameObject*, Behaviour* b) { Disable(b); });
        each([&](GameObject*, Behaviour* b) {
            if (b->awakened_) b->OnDestroy();
        });
    }
    each([&](GameObject*, Behaviour* b) {
        DropCallsOf(b);
        StopRoutinesOf(b);
        RemoveFromList(b);
    });
    // A callback may already have destroyed the root.
    auto* r = static_cast<GameObject*>(Object::Resolve(handles.front()));
    if (!r) return;
    Unlink(r);
    // Leaves first, so no object outlives its parent's bookkeeping.
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) {
        auto* g = static_cast<GameObject*>(Object::Resolve(*it));
        if (!g) continue;
        if (g->state_ == GameObject::State::Template) {
            for (auto& t : templates_)
                if (t.get() == g) t.reset();
            continue;
        }
        const int32_t idx = g->worldIndex_;
        if (idx < 0) continue;
        std::unique_ptr<GameObject> dying = std::move(objects_[static_cast<size_t>(idx)]);
        // The last object fills the gap, so removal costs the same at any size but does not keep
        // order. With five objects and idx 2, the one at 4 moves to 2 and its worldIndex_ becomes
        // 2.
        if (static_cast<size_t>(idx) != objects_.size() - 1) {
            objects_[static_cast<size_t>(idx)] = std::move(objects_.back());
            objects_[static_cast<size_t>(idx)]->worldIndex_ = idx;
        }
        objects_.pop_back();
    }
}

void World::Unlink(GameObject* g) {
    Transform* t = g->transform();
    if (Transform* p = t->parent_) {
        p->children_.Remove(t);
        t->parent_ = nullptr;
    } else if (g->scene_) {
        g->scene_->roots_.Remove(g);
    }
}

}  // namespace engine
