#pragma once
// Counts every allocation of the program: the global operator new and Bullet's own allocator.
// Replaces the global allocator, so include it in exactly one file of a program of its own.

#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace testing_support {

// Across every thread of the program.
inline std::atomic<long> allocations{0};
inline std::atomic<long> bulletAllocations{0};  // counted in `allocations` too

namespace counting_detail {
inline void* Count(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
inline void* BulletAlloc(size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    bulletAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
inline void BulletFree(void* p) {
    std::free(p);
}
// Before any Bullet object exists: worlds are made inside the tests.
inline const bool bulletCounted = (btAlignedAllocSetCustom(BulletAlloc, BulletFree), true);
}  // namespace counting_detail

}  // namespace testing_support

void* operator new(std::size_t n) {
    return testing_support::counting_detail::Count(n);
}
void* operator new[](std::size_t n) {
    return testing_support::counting_detail::Count(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
