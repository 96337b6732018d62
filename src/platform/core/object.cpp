/*
 * Hands each object a slot on construction and takes it back on destruction, reusing freed slots
 * last in, first out, while Resolve compares generations to tell a slot's present owner from
 * earlier ones.
 */
#include "platform/core/object.h"

namespace engine {
namespace {
struct Slot {
    Object* obj = nullptr;
    uint32_t generation = 1;
};
struct Slots {
    std::vector<Slot> slots{Slot{}};  // index 0 is never used
    std::vector<uint32_t> free;
};
// Never freed: objects may still die during static destruction at exit.
Slots& slots() {
    static Slots* s = new Slots;
    return *s;
}
}  // namespace

Object::Object() {
    auto& s = slots();
    uint32_t index;
    if (!s.free.empty()) {
        index = s.free.back();
        s.free.pop_back();
    } else {
        index = static_cast<uint32_t>(s.slots.size());
        s.slots.push_back(Slot{});
    }
    s.slots[index].obj = this;
    handle_ = Handle{index, s.slots[index].generation};
}

Object::~Object() {
    auto& s = slots();
    Slot& slot = s.slots[handle_.index];
    slot.obj = nullptr;
    // Outdates old handles: after slot 5 at generation 3 is freed, {5, 3} no longer matches 4. On
    // wrap-around 0 is skipped, as it marks an empty handle.
    if (++slot.generation == 0) slot.generation = 1;
    s.free.push_back(handle_.index);
    handle_.generation = 0;
}

Object* Object::Resolve(Handle h) {
    if (h.generation == 0) return nullptr;
    auto& s = slots();
    if (h.index >= s.slots.size()) return nullptr;
    const Slot& slot = s.slots[h.index];
    return slot.generation == h.generation ? slot.obj : nullptr;
}

}  // namespace engine
