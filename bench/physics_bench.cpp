// Costs of the physics layer: a step of a busy scene and sphere queries against it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"

using namespace engine;

namespace {

// 50 dynamic bodies with one collider each, 49 static colliders and the ground: 100 colliders.
struct Yard {
    World w;
    std::vector<Rigidbody*> bodies;
    explicit Yard(bool settle) {
        Log::SetEcho(false);
        Random::InitState(3);
        Scene* s = w.CreateScene("yard");
        auto* ground = GameObject::Create("Ground", s)->AddComponent<BoxCollider>();
        ground->size = {40, 1, 40};
        ground->transform()->SetPosition({0, -0.5f, 0});
        for (int i = 0; i < 49; ++i) {
            GameObject* g = GameObject::Create("Post" + std::to_string(i), s);
            g->transform()->SetPosition(
                {Random::Range(-15.f, 15.f), 1, Random::Range(-15.f, 15.f)});
            g->AddComponent<BoxCollider>()->size = {0.5f, 2, 0.5f};
        }
        for (int i = 0; i < 50; ++i) {
            GameObject* g = GameObject::Create("Body" + std::to_string(i), s);
            g->transform()->SetPosition(
                {Random::Range(-10.f, 10.f), Random::Range(0.5f, 3.f), Random::Range(-10.f, 10.f)});
            if (i % 2)
                g->AddComponent<CapsuleCollider>();
            else
                g->AddComponent<SphereCollider>();
            auto* rb = g->AddComponent<Rigidbody>();
            rb->constraints = RigidbodyConstraints::FreezeRotation;
            bodies.push_back(rb);
        }
        for (int i = 0; i < (settle ? 400 : 50); ++i) w.Step(0.02f);
    }
};

// One physics step (one 0.02 s frame) with every body moving: each is pushed like a walking
// character.
void BM_PhysicsStepMoving(benchmark::State& state) {
    Yard y(false);
    int n = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < y.bodies.size(); ++i) {
            const float a = 0.1f * static_cast<float>(n + static_cast<int>(i));
            y.bodies[i]->AddForce({20.f * std::cos(a), 0, 20.f * std::sin(a)});
        }
        y.w.Step(0.02f);
        ++n;
    }
}
BENCHMARK(BM_PhysicsStepMoving)->Unit(benchmark::kMicrosecond);

// The same scene once everything has come to rest.
void BM_PhysicsStepResting(benchmark::State& state) {
    Yard y(true);
    for (auto _ : state) y.w.Step(0.02f);
}
BENCHMARK(BM_PhysicsStepResting)->Unit(benchmark::kMicrosecond);

// 100 OverlapSphere queries of radius 1 spread over the yard (colliders synchronised before each,
// as a query does).
void BM_OverlapSphere100(benchmark::State& state) {
    Yard y(false);
    std::vector<glm::vec3> at;
    Random::InitState(5);
    for (int i = 0; i < 100; ++i)
        at.push_back({Random::Range(-12.f, 12.f), 1.f, Random::Range(-12.f, 12.f)});
    size_t found = 0;
    for (auto _ : state)
        for (const glm::vec3& p : at) found += Physics::OverlapSphere(p, 1.f).size();
    benchmark::DoNotOptimize(found);
    state.counters["per_query"] = benchmark::Counter(
        100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OverlapSphere100)->Unit(benchmark::kMicrosecond);

// 100 rays of 20 m across the yard.
void BM_Raycast100(benchmark::State& state) {
    Yard y(false);
    int hits = 0;
    for (auto _ : state)
        for (int i = 0; i < 100; ++i) {
            const float a = 0.0628f * static_cast<float>(i);
            RaycastHit hit;
            hits += Physics::Raycast({0, 1, 0}, {std::cos(a), 0, std::sin(a)}, hit, 20.f);
        }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_Raycast100)->Unit(benchmark::kMicrosecond);

}  // namespace
