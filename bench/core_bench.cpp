// Frame-loop costs of the engine core.
#include <benchmark/benchmark.h>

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

// Per-behaviour cost of a frame with 10,000 updating behaviours (the whole frame divided by
// the number of behaviours, so the fixed costs of a frame are included).
void BM_UpdateLoopPerBehaviour(benchmark::State& state) {
    Log::SetEcho(false);
    World w;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) GameObject::Create("s")->AddComponent<BenchSpinner>();
    w.Step(1.f / 60.f);
    for (auto _ : state) w.Step(1.f / 60.f);
    state.counters["per_behaviour"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateLoopPerBehaviour)->Arg(10000);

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
    state.counters["per_routine"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume);

}  // namespace
