// Bullet's memory, kept for reuse. Bullet allocates as objects move between the broadphase's
// trees of moving and resting proxies, as collision objects come and go, and as a pair's
// algorithm and manifold lists grow; it keeps no pool of its own for any of these. Blocks come
// from slabs of their size class, and blocks freed go back to the class's free list for its
// next request, so a fight that keeps starting and stopping asks the heap for nothing once its
// slabs hold as much as it has used at once. Only memory is reused: Bullet makes the same calls
// in the same order as before. The slabs are kept for the program's life.
#include "platform/physics/bullet_heap.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define BRAWLER_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define BRAWLER_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define BRAWLER_POISON(p, n) ((void)(p), (void)(n))
#define BRAWLER_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine {

namespace {

// Classes of 16 bytes up to 256, then powers of two up to 64 KiB; larger blocks go straight
// back to the heap.
constexpr size_t kSmallStep = 16, kSmallMax = 256, kPooledMax = 64 * 1024;
constexpr uint32_t kSmallClasses = kSmallMax / kSmallStep;  // 16
constexpr uint32_t kClasses = kSmallClasses + 8;            // 512 ... 64 Ki
constexpr uint32_t kUnpooled = ~0u;
// In the word just below a block's start, where Bullet's default allocator keeps the address
// it got from malloc: a value no heap address has in its upper half.
constexpr uint32_t kMagic = 0xB0A710C8u;
constexpr size_t kAlign = 16;

// Sixteen bytes before every block we hand out, so blocks stay 16-aligned.
struct Header {
    void* next;    // in a free list; for an unpooled block, the start of what the heap gave
    uint32_t cls;  // size class, or kUnpooled
    uint32_t magic;
};
static_assert(sizeof(Header) == kAlign);

size_t ClassSize(uint32_t cls) {
    return cls < kSmallClasses ? (cls + 1) * kSmallStep : kSmallMax << (cls - kSmallClasses + 1);
}

uint32_t ClassOf(size_t n) {
    if (n <= kSmallMax) return n == 0 ? 0 : static_cast<uint32_t>((n - 1) / kSmallStep);
    uint32_t cls = kSmallClasses;
    while (ClassSize(cls) < n) ++cls;
    return cls;
}

struct Pools {
    std::mutex lock;
    Header* free[kClasses] = {};
    size_t made[kClasses] = {};  // blocks of each class so far
};

// A class that runs dry gets as many blocks again as it has (at least 8, at most 1 MiB of
// them) in one heap request, so a class that grows to n blocks asks the heap about log n times.
void Refill(Pools& ps, uint32_t cls) {
    const size_t block = sizeof(Header) + ClassSize(cls);
    size_t count = ps.made[cls] < 8 ? 8 : ps.made[cls];
    if (count * block > (size_t(1) << 20)) count = std::max<size_t>(1, (size_t(1) << 20) / block);
    char* slab = static_cast<char*>(::operator new(count* block));
    for (size_t i = count; i-- > 0;) {
        auto* h = reinterpret_cast<Header*>(slab + i * block);
        *h = {ps.free[cls], cls, kMagic};
        BRAWLER_POISON(h + 1, ClassSize(cls));
        ps.free[cls] = h;
    }
    ps.made[cls] += count;
}

Pools& pools() {
    static Pools* p = new Pools;  // never destroyed: Bullet may free blocks during exit
    return *p;
}

Header* HeaderOf(void* p) {
    return static_cast<Header*>(p) - 1;
}

void* Allocate(size_t size, int alignment) {
    if (alignment <= static_cast<int>(kAlign) && size <= kPooledMax) {
        const uint32_t cls = ClassOf(size);
        Pools& ps = pools();
        std::lock_guard<std::mutex> hold(ps.lock);
        if (!ps.free[cls]) Refill(ps, cls);
        Header* h = ps.free[cls];
        ps.free[cls] = static_cast<Header*>(h->next);
        h->next = nullptr;
        BRAWLER_UNPOISON(h + 1, ClassSize(cls));
        return h + 1;
    }
    // Unpooled: room to align the block and keep the header just below it.
    const size_t align =
        alignment > static_cast<int>(kAlign) ? static_cast<size_t>(alignment) : kAlign;
    char* raw = static_cast<char*>(::operator new(size + align + sizeof(Header)));
    auto start = reinterpret_cast<uintptr_t>(raw + sizeof(Header));
    start = (start + align - 1) & ~(uintptr_t(align) - 1);
    void* p = reinterpret_cast<void*>(start);
    *HeaderOf(p) = {raw, kUnpooled, kMagic};
    return p;
}

void Free(void* p) {
    if (!p) return;
    Header* h = HeaderOf(p);
    if (h->magic != kMagic) {
        // From Bullet's default allocator, before ours was set: it keeps malloc's address in
        // the word below the block.
        void* real;
        std::memcpy(&real, reinterpret_cast<char*>(p) - sizeof(void*), sizeof real);
        std::free(real);
        return;
    }
    if (h->cls == kUnpooled) {
        ::operator delete(h->next);
        return;
    }
    BRAWLER_POISON(p, ClassSize(h->cls));
    Pools& ps = pools();
    std::lock_guard<std::mutex> hold(ps.lock);
    h->next = ps.free[h->cls];
    ps.free[h->cls] = h;
}

const bool installed = (InstallBulletHeap(), true);

}  // namespace

void InstallBulletHeap() {
    static const bool once = (btAlignedAllocSetCustomAligned(Allocate, Free), true);
    (void)once;
    (void)installed;
}

}  // namespace engine
