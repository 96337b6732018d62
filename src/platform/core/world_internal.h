#pragma once
// What the pieces of the world (world.cpp and the world_*.cpp beside it) share. Private to the
// core library.

#include "platform/core/world.h"

namespace engine::world_internal {

// An object and everything below it, parents first.
template <class F>
void PreOrder(GameObject* g, F&& f) {
    f(g);
    for (Transform* c : g->transform()->children()) PreOrder(c->gameObject(), f);
}

}  // namespace engine::world_internal
