// A step of a world at rest allocates nothing, contacts delivered included, nor do ray queries into
// lists the caller keeps. A program of its own: it replaces the global allocator (and Bullet's).
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "support/counting_allocator.h"

using testing_support::allocations;

namespace {

using namespace engine;

class Listener : public Behaviour {
  public:
    int stays = 0, others = 0;
    void OnCollisionEnter(const Collision&) override { ++others; }
    // Adds one only when the callback carries contact points, so a stay delivered without them
    // leaves the total short.
    void OnCollisionStay(const Collision& c) override { stays += c.contactCount() > 0; }
    void OnCollisionExit(const Collision&) override { ++others; }
    void OnTriggerEnter(Collider*) override { ++others; }
    void OnTriggerStay(Collider*) override { ++stays; }
    void OnTriggerExit(Collider*) override { ++others; }
};

TEST(RestingStep, AllocatesNothingOnceWarmWithContactsDelivered) {
    ASSERT_TRUE(testing_support::counting_detail::bulletCounted);
    Log::SetEcho(false);
    World w;
    Scene* s = w.CreateScene("rest");
    GameObject* ground = GameObject::Create("Ground", s);
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
    auto* groundHears = ground->AddComponent<Listener>();
    for (int i = 0; i < 20; ++i) {  // nobody hears these
        GameObject* post = GameObject::Create("Post" + std::to_string(i), s);
        post->transform()->SetPosition({-10.f + float(i), 1, 8});
        post->AddComponent<BoxCollider>()->SetSize({0.5f, 2, 0.5f});
    }
    for (int i = 0; i < 10; ++i) {
        GameObject* g = GameObject::Create("Body" + std::to_string(i), s);
        g->transform()->SetPosition({-10.f + 2.f * float(i), 0.5f, 0});
        if (i % 2)
            g->AddComponent<CapsuleCollider>();
        else
            g->AddComponent<SphereCollider>();
        g->AddComponent<Rigidbody>()->constraints = RigidbodyConstraints::FreezeRotation;
        if (i == 3) g->AddComponent<Listener>();
    }
    // A trigger round the first body, heard from its side.
    GameObject* zone = GameObject::Create("Zone", s);
    zone->transform()->SetPosition({-10, 0.5f, 0});
    zone->AddComponent<SphereCollider>()->SetIsTrigger(true);
    auto* zoneHears = zone->AddComponent<Listener>();
    for (int i = 0; i < 300; ++i) w.Step(0.02f);  // settled and asleep
    PhysicsWorld& physics = *PhysicsWorld::Of(w);
    physics.Step(0.02f);  // warm

    const int groundBefore = groundHears->stays, zoneBefore = zoneHears->stays;
    const int othersBefore = groundHears->others + zoneHears->others;
    const long before = allocations;
    for (int i = 0; i < 50; ++i) physics.Step(0.02f);
    EXPECT_EQ(allocations - before, 0);
    EXPECT_EQ(groundHears->stays - groundBefore, 50 * 10);  // every body, every step
    EXPECT_EQ(zoneHears->stays - zoneBefore, 50);
    EXPECT_EQ(groundHears->others + zoneHears->others, othersBefore);

    // The hero's ground check and camera ray, into lists kept between frames.
    std::vector<RaycastHit> hits;
    RaycastHit nearest;
    auto rays = [&] {
        return Physics::RaycastAll({-10, 2, 0}, {0, -1, 0}, hits, 5.f) +
               Physics::Raycast({-6, 0.5f, -3}, {0, 0, 1}, nearest, 10.f);
    };
    const size_t first = rays();  // warm
    size_t same = 0;
    const long beforeRays = allocations;
    for (int i = 0; i < 50; ++i) {
        same += rays() == first;
        physics.Step(0.02f);
    }
    EXPECT_EQ(allocations - beforeRays, 0);
    EXPECT_EQ(first, 4u);  // the zone, the body and the ground below; the body in front
    EXPECT_EQ(same, 50u);

    // A trigger switched on and off round a resting body, as a fighter's fist is: what the last
    // one left is used again, Bullet's memory included.
    GameObject* fistObject = GameObject::Create("Fist", s);
    fistObject->transform()->SetPosition({-4, 0.5f, 0});
    auto* fist = fistObject->AddComponent<SphereCollider>();
    fist->SetIsTrigger(true);
    auto* fistHears = fistObject->AddComponent<Listener>();
    for (int i = 0; i < 4; ++i) {  // warm, and off at the end
        fist->SetEnabled(i % 2 == 0);
        physics.Step(0.02f);
    }
    const int touchesBefore = fistHears->others;
    const long beforeFists = allocations;
    for (int i = 0; i < 50; ++i) {
        fist->SetEnabled(i % 2 == 0);
        physics.Step(0.02f);
    }
    EXPECT_EQ(allocations - beforeFists, 0);
    EXPECT_EQ(fistHears->others - touchesBefore, 50);  // an Enter, then an Exit, and so on
}

// Bullet's blocks, of every size and alignment it asks for, come back for its next request of
// the same size: once a size has been used, using it again asks the heap for nothing.
TEST(BulletMemory, FreedBlocksServeTheNextRequestsAligned) {
    struct Ask {
        size_t size;
        int alignment;
    };
    const Ask asks[] = {{1, 16},     {16, 16},    {17, 16}, {256, 16},   {257, 16}, {4000, 16},
                        {65536, 16}, {65537, 16}, {48, 64}, {1000, 128}, {0, 16}};
    void* blocks[std::size(asks)];
    auto round = [&] {
        for (size_t i = 0; i < std::size(asks); ++i) {
            blocks[i] = btAlignedAlloc(asks[i].size, asks[i].alignment);
            ASSERT_NE(blocks[i], nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % size_t(asks[i].alignment), 0u)
                << asks[i].size << " bytes at " << asks[i].alignment;
            std::memset(blocks[i], 0xab, asks[i].size);  // all of it is the caller's
        }
        for (size_t i = std::size(asks); i-- > 0;) btAlignedFree(blocks[i]);
    };
    round();
    // Blocks larger than the pooled sizes, or aligned wider than 16, go to the heap each time.
    const long heapOnly = 3;
    const long before = allocations;
    for (int i = 0; i < 20; ++i) round();
    EXPECT_EQ(allocations - before, 20 * heapOnly);
    btAlignedFree(nullptr);
}

}  // namespace
