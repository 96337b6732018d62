#pragma once
// Bullet's allocations served from free lists kept per size class (see bullet_heap.cpp). Set
// before main; every physics world asks again, which also keeps the file in every program.

namespace engine {

void InstallBulletHeap();

}  // namespace engine
