// Animator costs: a frame of 100 animators on the hero's controller.
#include <benchmark/benchmark.h>

#include "platform/anim/animator.h"
#include "platform/core/log.h"

using namespace engine;

namespace {

// Times the animator clock over a world that Crowd fills before the timed loop starts, so set-up
// is not counted. One benchmark writes parameters to each animator before advancing the clock, the
// other only advances it, and the gap between them is the cost of those writes. Both call the
// clock directly instead of stepping the whole world.
struct Crowd {
    World w;
    std::vector<Animator*> animators;
    explicit Crowd(int n) {
        Log::SetEcho(false);
        Scene* s = w.CreateScene("crowd");
        for (int i = 0; i < n; ++i) {
            GameObject* g = GameObject::Create("Hero", s);
            // Inactive while the component is added, so the controller name is already set when
            // the object becomes active.
            g->SetActive(false);
            auto* a = g->AddComponent<Animator>();
            a->controller = "Hero";
            g->SetActive(true);
            animators.push_back(a);
        }
    }
};

// Advancing 100 animators by one frame, with the parameters they are given in a frame.
void BM_Advance100Animators(benchmark::State& state) {
    Crowd c(100);
    AnimatorClock* clock = AnimatorClock::Of(c.w);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (Animator* a : c.animators) {
            // The target flips every 90 frames: 0 for frames 1 to 89, 1 for 90 to 179, then 0
            // again.
            a->SetFloat("Speed", (frame / 90) % 2 ? 1.f : 0.f, 0.1f, 1.f / 60.f);
            a->SetFloat("H", 0.5f);
            a->SetFloat("V", 0.5f);
            if (frame % 120 == 0) a->SetInteger("Punch", 1);
            // A punch set at frame 120 is cleared at frame 170, since 170 % 120 is 50.
            if (frame % 120 == 50) a->SetInteger("Punch", 0);
        }
        clock->Advance(1.f / 60.f);
    }
    benchmark::DoNotOptimize(c.animators[0]->GetCurrentAnimatorStateInfo(0).normalizedTime);
    state.counters["animators"] = static_cast<double>(clock->animatorCount());
}
BENCHMARK(BM_Advance100Animators)->Unit(benchmark::kMicrosecond);

// The clock alone: 100 animators advanced one frame, no parameter changes.
void BM_Advance100AnimatorsClockOnly(benchmark::State& state) {
    Crowd c(100);
    AnimatorClock* clock = AnimatorClock::Of(c.w);
    for (auto _ : state) clock->Advance(1.f / 60.f);
    benchmark::DoNotOptimize(c.animators[0]->GetCurrentAnimatorStateInfo(0).normalizedTime);
}
BENCHMARK(BM_Advance100AnimatorsClockOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
