// Frame-loop and transform costs of the engine core, each beside the bare loop it is measured
// against. Run with repetitions interleaved and read the medians, e.g.
//   taskset -c 3 build-rel/bench/brawler_bench --benchmark_filter='Update|Bare'
//       --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

using namespace engine;

namespace {

class BenchSpinner : public Behaviour {
  public:
    int n = 0;
    void Update() override { ++n; }
    void Ping() { ++n; }
    Routine Loop() {
        for (;;) {
            ++n;
            co_await NextFrame{};
        }
    }
};
REFLECT(BenchSpinner, fields(n), methods(Ping))

// A behaviour with no per-frame callback: it must cost the frame nothing.
class BenchIdle : public Behaviour {
  public:
    int n = 0;
    void Awake() override { ++n; }
};

// The baseline: a virtual Update over heap objects of the same size, visited in shuffled order;
// the counter sits where a behaviour's own data does, after what its base holds.
struct BareBase {
    virtual ~BareBase() = default;
    virtual void Update() = 0;
};
struct BareSpinner : BareBase {
    char pad[sizeof(BenchSpinner) > sizeof(BareBase) + sizeof(int)
                 ? sizeof(BenchSpinner) - sizeof(BareBase) - sizeof(int)
                 : 1] = {};
    int n = 0;
    void Update() override { ++n; }
};
static_assert(sizeof(BareSpinner) == sizeof(BenchSpinner));

void PerItem(benchmark::State& state, const char* name, int n) {
    state.counters[name] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Called as a real virtual call, as the world calls behaviours: with every class of the loop in
// sight the compiler would otherwise turn it into a compare and an inlined increment.
__attribute__((noinline, optimize("no-devirtualize", "no-devirtualize-speculatively"))) void
UpdateAll(const std::vector<BareBase*>& order) {
    for (BareBase* o : order) o->Update();
}

void BM_BareVirtualUpdate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<BareBase>> owned;
    for (int i = 0; i < n; ++i) owned.push_back(std::make_unique<BareSpinner>());
    std::vector<BareBase*> order;
    for (auto& o : owned) order.push_back(o.get());
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (auto _ : state) {
        UpdateAll(order);
        benchmark::ClobberMemory();
    }
    PerItem(state, "per_behaviour", n);
}
BENCHMARK(BM_BareVirtualUpdate)->Arg(1000)->Arg(10000)->Arg(100000);

// Per-behaviour cost of a whole frame with `range(0)` updating behaviours (the frame divided
// by the number of behaviours, so the fixed costs of a frame are included).
void BM_UpdateLoopPerBehaviour(benchmark::State& state) {
    Log::SetEcho(false);
    World w;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) GameObject::Create("s")->AddComponent<BenchSpinner>();
    w.Step(1.f / 60.f);
    for (auto _ : state) w.Step(1.f / 60.f);
    PerItem(state, "per_behaviour", n);
}
BENCHMARK(BM_UpdateLoopPerBehaviour)->Arg(1000)->Arg(10000)->Arg(100000);

// The same frame with as many idle behaviours beside the updating ones; still counted per
// updating behaviour.
void BM_UpdateLoopBesideIdleBehaviours(benchmark::State& state) {
    Log::SetEcho(false);
    World w;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        GameObject::Create("s")->AddComponent<BenchSpinner>();
        GameObject::Create("i")->AddComponent<BenchIdle>();
    }
    w.Step(1.f / 60.f);
    for (auto _ : state) w.Step(1.f / 60.f);
    PerItem(state, "per_behaviour", n);
}
BENCHMARK(BM_UpdateLoopBesideIdleBehaviours)->Arg(10000);

// One timed call scheduled and fired, with the frame it fires in.
void BM_InvokeScheduleAndFire(benchmark::State& state) {
    Log::SetEcho(false);
    World w;
    auto* s = GameObject::Create("s")->AddComponent<BenchSpinner>();
    w.Step(1.f / 60.f);
    for (auto _ : state) {
        s->Invoke("Ping", 0.f);
        w.Step(1.f / 60.f);
    }
    benchmark::DoNotOptimize(s->n);
}
BENCHMARK(BM_InvokeScheduleAndFire);

// Cost of resuming one routine, from a frame resuming 1,000 of them.
void BM_RoutineResume(benchmark::State& state) {
    Log::SetEcho(false);
    World w;
    const int n = 1000;
    for (int i = 0; i < n; ++i) {
        auto* s = GameObject::Create("s")->AddComponent<BenchSpinner>();
        s->StartCoroutine(s->Loop());
    }
    w.Step(1.f / 60.f);
    for (auto _ : state) w.Step(1.f / 60.f);
    PerItem(state, "per_routine", n);
}
BENCHMARK(BM_RoutineResume);

// ---- deep hierarchies ----

Transform* Chain(int depth) {
    Transform* t = nullptr;
    for (int i = 0; i < depth; ++i) {
        Transform* c = GameObject::Create("level" + std::to_string(i))->transform();
        if (t) c->SetParent(t, false);
        c->SetPosition(c->position() + glm::vec3(0.1f, 0.f, 0.2f));
        c->SetEulerAngles({0.f, 5.f * float(i), 0.f});
        t = c;
    }
    return t;
}

// The world pose of the leaf of a chain `range(0)` deep, nothing having moved.
void BM_DeepLeafPose(benchmark::State& state) {
    Log::SetEcho(false);
    World w;
    Transform* leaf = Chain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(leaf->position());
        benchmark::DoNotOptimize(leaf->rotation());
    }
}
BENCHMARK(BM_DeepLeafPose)->Arg(4)->Arg(16)->Arg(64);

// The root moved, then the leaf's pose: what a moving character's hand costs.
void BM_DeepLeafPoseAfterRootMoved(benchmark::State& state) {
    Log::SetEcho(false);
    World w;
    Transform* leaf = Chain(static_cast<int>(state.range(0)));
    Transform* root = leaf->root();
    float x = 0;
    for (auto _ : state) {
        root->SetPosition({x += 0.001f, 0.f, 0.f});
        benchmark::DoNotOptimize(leaf->position());
    }
}
BENCHMARK(BM_DeepLeafPoseAfterRootMoved)->Arg(4)->Arg(16)->Arg(64);

// The path of the leaf of a chain `range(0)` deep, as log lines and recorded plays ask for it.
void BM_DeepLeafPath(benchmark::State& state) {
    Log::SetEcho(false);
    World w;
    Transform* leaf = Chain(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(leaf->path().size());
}
BENCHMARK(BM_DeepLeafPath)->Arg(4)->Arg(16)->Arg(64);

}  // namespace
