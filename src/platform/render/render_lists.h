#pragma once
// The components the renderer draws, kept in lists of their own per type (as physics keeps its
// colliders): a mesh renderer, sprite, figure, camera or light joins its list when it is enabled
// on an active object and leaves it when it is disabled, deactivated or destroyed. Collect gives a
// frame's camera, lights and drawing in the order a walk of the loaded scenes would meet them
// (scenes in load order, each tree in pre-order, an object's meshes, then its sprites, then its
// figure, each in component order), at the cost of the listed components only.
//
// The order is kept as each entry's place in the hierarchy (scene, root, child indices,
// component index), checked against the hierarchy at every Collect in a few steps per level;
// a place that no longer holds is looked up again and the list sorted again, so reparenting and
// sibling moves draw where a walk would. Objects tagged "Player" or "Enemy" with no drawing of
// their own are drawn as figures; tags are plain fields, so those are still looked for each frame,
// by one pass that reads the tag and the active flag of each object. Free of GL: headless runs keep
// the lists and the benchmark collects without a window.

#include <cstdint>
#include <vector>

#include "platform/core/world.h"

namespace engine {

class Camera;
class Light;

class RenderLists : public WorldExtension {
  public:
    explicit RenderLists(World& w) : world_(w) {}
    static RenderLists* Of(World& w) { return w.Extension<RenderLists>(); }

    enum class List : uint8_t { Mesh, Sprite, Figure, Camera, Light };
    // Where a component keeps its entry.
    struct Slot {
        RenderLists* lists = nullptr;
        int32_t index = -1;
    };
    void Register(List list, Behaviour* c, Slot& slot);
    void Unregister(List list, Slot& slot);
    size_t count(List list) const { return lists_[Index(list)].size() - holes_[Index(list)]; }

    struct Item {
        enum class Kind : uint8_t { Mesh, Sprite, Figure, TaggedFigure };
        Kind kind;
        Behaviour* component;  // the figure's CharacterRenderer; nullptr for a tagged figure
        GameObject* object;
    };
    struct Frame {
        Camera* camera = nullptr;    // the enabled one tagged "MainCamera", else the first enabled
        std::vector<Light*> lights;  // every enabled light, in scene order
        std::vector<Item> items;     // what the world pass draws, in its order
    };
    // Fills `out`, reusing its storage.
    void Collect(Frame& out);

  private:
    struct Entry {
        Behaviour* component = nullptr;  // nullptr: a hole, or (tagged figures) none
        GameObject* object = nullptr;
        Slot* slot = nullptr;
        std::vector<int32_t> place;  // scene, root, child indices; empty until looked up
        int32_t componentIndex = -1;
        bool placed = false;  // false: in no loaded scene
    };
    class Finder;
    static constexpr size_t Index(List l) { return static_cast<size_t>(l); }
    static constexpr size_t kLists = 5;

    bool Holds(const Entry& e) const;
    void Place(Entry& e, Finder& finder) const;
    static void Compact(std::vector<Entry>& list, size_t& holes);
    // Compacts, re-places and sorts a list; true when its order or membership changed.
    bool Refresh(std::vector<Entry>& list, size_t& holes, Finder& finder);
    void TaggedFigures(Finder& finder, bool& changed);

    World& world_;
    std::vector<Entry> lists_[kLists];
    size_t holes_[kLists] = {};
    bool joined_ = false;  // an entry joined since the last Collect
    std::vector<Entry> tagged_;
    std::vector<GameObject*> taggedSeen_, taggedNow_, walk_;
    std::vector<Item> order_;  // the drawing, as of the last change
};

// A component's entry in its list, for as long as the component is enabled on an active object
// (OnEnable joins, OnDisable leaves) and at most as long as the component lives.
template <RenderLists::List L>
class RenderListEntry {
  public:
    RenderListEntry() = default;
    RenderListEntry(const RenderListEntry&) = delete;
    RenderListEntry& operator=(const RenderListEntry&) = delete;
    ~RenderListEntry() { Leave(); }
    void Join(Behaviour* b) {
        if (RenderLists* l = RenderLists::Of(World::current())) l->Register(L, b, slot_);
    }
    void Leave() {
        if (slot_.lists) slot_.lists->Unregister(L, slot_);
    }

  private:
    RenderLists::Slot slot_;
};

}  // namespace engine
