// What the scheduler and the object tree cost per item as the number of items grows: each figure
// is per routine, per timed call or per object, so a flat line across the sizes is the goal.
// Each has a bare loop over the same number of items beside it. Run with, e.g.
//   taskset -c 3 build-rel/bench/brawler_bench --benchmark_filter='Sched|Bare'
//       --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

using namespace engine;

namespace {

class SchedWaiter : public Behaviour {
  public:
    int n = 0;
    void Ping() { ++n; }
    Routine Forever() {
        for (;;) co_await WaitForSeconds(1e9f);
    }
    Routine AwaitChild() {
        co_await StartCoroutine(Forever());
        ++n;
    }
};
REFLECT(SchedWaiter, fields(n), methods(Ping))

void PerItem(benchmark::State& state, const char* name, int64_t n) {
    state.counters[name] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// The bare loop the per-item figures stand beside: one flag looked at per item.
void BM_BareFlagPerItem(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<std::unique_ptr<int>> flags;
    for (size_t i = 0; i < n; ++i) flags.push_back(std::make_unique<int>(int(i % 3)));
    for (auto _ : state) {
        int ready = 0;
        for (auto& f : flags) ready += *f == 0;
        benchmark::DoNotOptimize(ready);
    }
    PerItem(state, "per_item", state.range(0));
}
BENCHMARK(BM_BareFlagPerItem)->Arg(100)->Arg(1000)->Arg(10000)->Arg(30000);

// A frame of `n` routines each waiting on a routine of its own that never ends.
void BM_SchedRoutineAwaitsRoutine(benchmark::State& state) {
    Log::SetEcho(false);
    World w;
    const auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* s = GameObject::Create("s")->AddComponent<SchedWaiter>();
        s->StartCoroutine(s->AwaitChild());
    }
    w.Step(1.f / 60.f);
    for (auto _ : state) w.Step(1.f / 60.f);
    PerItem(state, "per_pair", n);
}
BENCHMARK(BM_SchedRoutineAwaitsRoutine)->Arg(100)->Arg(1000)->Arg(10000);

// `n` timed calls scheduled and all due in the next frame, on one behaviour each.
void BM_SchedTimedCallsDue(benchmark::State& state) {
    Log::SetEcho(false);
    World w;
    const auto n = static_cast<int>(state.range(0));
    std::vector<SchedWaiter*> targets;
    for (int i = 0; i < n; ++i)
        targets.push_back(GameObject::Create("s")->AddComponent<SchedWaiter>());
    w.Step(1.f / 60.f);
    for (auto _ : state) {
        for (SchedWaiter* s : targets) s->Invoke("Ping", 0.f);
        w.Step(1.f / 60.f);
    }
    PerItem(state, "per_call", n);
}
BENCHMARK(BM_SchedTimedCallsDue)->Arg(100)->Arg(1000)->Arg(10000);

// `n` roots made, then destroyed oldest first; the making is not counted.
void BM_SchedDestroyRootsOldestFirst(benchmark::State& state) {
    Log::SetEcho(false);
    World w;
    Scene* scene = w.CreateScene("roots");
    const auto n = static_cast<int>(state.range(0));
    std::vector<GameObject*> roots;
    for (auto _ : state) {
        state.PauseTiming();
        roots.clear();
        for (int i = 0; i < n; ++i) roots.push_back(GameObject::Create("r", scene));
        state.ResumeTiming();
        for (GameObject* g : roots) DestroyImmediate(g);
    }
    PerItem(state, "per_object", n);
}
BENCHMARK(BM_SchedDestroyRootsOldestFirst)->Arg(1000)->Arg(10000)->Arg(30000);

// ---- GetComponent ----

class CompA : public Behaviour {};
class CompB : public Behaviour {};
class CompC : public Behaviour {};
class CompBase : public Behaviour {};
class CompDerived : public CompBase {};

// The transform and four behaviours; the one looked for comes last.
GameObject* FiveComponents() {
    GameObject* g = GameObject::Create("g");
    g->AddComponent<CompA>();
    g->AddComponent<CompB>();
    g->AddComponent<CompC>();
    g->AddComponent<CompDerived>();
    return g;
}

void BM_CompGetLast(benchmark::State& state) {
    Log::SetEcho(false);
    World w;
    GameObject* g = FiveComponents();
    for (auto _ : state) benchmark::DoNotOptimize(g->GetComponent<CompDerived>());
}
BENCHMARK(BM_CompGetLast);

void BM_CompGetLastByBase(benchmark::State& state) {
    Log::SetEcho(false);
    World w;
    GameObject* g = FiveComponents();
    for (auto _ : state) benchmark::DoNotOptimize(g->GetComponent<CompBase>());
}
BENCHMARK(BM_CompGetLastByBase);

// The bare form: five pointers, the last one wanted.
void BM_BareCompScan(benchmark::State& state) {
    std::vector<std::unique_ptr<int>> items;
    for (int i = 0; i < 5; ++i) items.push_back(std::make_unique<int>(i));
    const int* want = items.back().get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(items.data());
        const int* found = nullptr;
        for (auto& p : items)
            if (p.get() == want) {
                found = p.get();
                break;
            }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_BareCompScan);

}  // namespace
