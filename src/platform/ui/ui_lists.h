#pragma once
// The widgets the interface pass, the pointers and the menu navigation look at, kept in a list
// (as the renderer keeps its meshes): a graphic (image, raw image, text, joystick), a button or a
// slider joins when it is enabled on an active object and leaves when it is disabled,
// deactivated or destroyed, in constant time. Layout gives the objects that hold one, each once,
// in the order a walk of the loaded scenes would meet them (ForEachInDrawOrder: scenes in load
// order, each tree in pre-order), with the rectangle and canvas scale that walk would give them,
// at the cost of the listed objects and their ancestors only.
//
// The order is kept as each entry's place in the hierarchy (scene, root, child indices), checked
// at every Layout in a few steps per level; a place that no longer holds is looked up again and
// the list sorted again, so reparenting, sibling moves and scene loads draw where a walk would.

#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/rect.h"

namespace engine {

class UiLists : public WorldExtension {
  public:
    explicit UiLists(World& w) : world_(w) {}
    static UiLists* Of(World& w) { return w.Extension<UiLists>(); }
    // Those of the current world; nullptr when there is none.
    static UiLists* Current();

    enum class List : uint8_t { Graphic, Button, Slider };
    // Where a component keeps its entry.
    struct Slot {
        UiLists* lists = nullptr;
        int32_t index = -1;
    };
    void Register(List list, Behaviour* c, Slot& slot);
    void Unregister(Slot& slot);
    size_t count(List list) const { return counts_[static_cast<size_t>(list)]; }

    struct Widget {
        GameObject* object;
        Rect rect;    // on the screen, as ForEachInDrawOrder lays it out
        float scale;  // the canvas scale it is laid out with
    };
    // The listed objects that have a RectTransform, in draw order, laid out on a screen of
    // `screenSize`. The result is valid until the next call; it is laid out afresh each time, as
    // rectangles and scalers change between the pointers' look and the drawing.
    const std::vector<Widget>& Layout(glm::vec2 screenSize);

  private:
    struct Entry {
        Behaviour* component = nullptr;  // nullptr: a hole
        GameObject* object = nullptr;
        Slot* slot = nullptr;
        List list = List::Graphic;
        std::vector<int32_t> place;  // scene, root, child indices; empty until looked up
        bool placed = false;         // false: in no loaded scene
    };
    struct Node {
        const Transform* transform;
        Rect rect;
        float scale;
        bool hasRect;
    };

    bool Holds(const Entry& e) const;
    void Place(Entry& e);
    void Compact();
    // Compacts, re-places and sorts the entries, and lists the objects again when they changed.
    void Refresh();

    World& world_;
    std::vector<Entry> entries_;
    size_t holes_ = 0;
    size_t counts_[3] = {};
    bool joined_ = false;                 // an entry joined or left since the last Refresh
    std::vector<GameObject*> objects_;    // the placed objects, in draw order, each once
    std::vector<const Transform*> path_;  // root first
    std::vector<Node> stack_;             // the laid-out ancestors of the last object
    std::vector<Widget> layout_;
    std::vector<int32_t> scratch_;  // a place being looked up
};

// A component's entry in the lists, for as long as it is enabled on an active object (OnEnable
// joins, OnDisable leaves) and at most as long as the component lives.
template <UiLists::List L>
class UiListEntry {
  public:
    UiListEntry() = default;
    UiListEntry(const UiListEntry&) = delete;
    UiListEntry& operator=(const UiListEntry&) = delete;
    ~UiListEntry() { Leave(); }
    void Join(Behaviour* b) {
        if (UiLists* l = UiLists::Of(World::current())) l->Register(L, b, slot_);
    }
    void Leave() {
        if (slot_.lists) slot_.lists->Unregister(slot_);
    }

  private:
    UiLists::Slot slot_;
};

}  // namespace engine
