/*
 * Checks delayed calls, coroutines and clocks by stepping a simulated world in frames or seconds
 * and reading counters and journal lines. The Timing fixture supplies one Recorder whose Ping
 * raises count and whose Tick routine writes to the shared Journal. Game time follows the time
 * scale while real time does not, and several tests set the two against each other. Nothing
 * advances between calls to Frames or Seconds, so a check made straight after a call sees only its
 * immediate effect.
 */
#include <gmock/gmock.h>

#include "platform/core/reflect.h"
#include "support/recorder.h"
#include "support/world_fixture.h"

using namespace engine;
using testing_support::Journal;
using testing_support::Recorder;

namespace {

class Timing : public testing_support::WorldTest {
  protected:
    Timing() {
        Journal().clear();
        rec = GameObject::Create("r")->AddComponent<Recorder>();
        // Takes the new object through its first frame before a test begins. It also moves the
        // clock: the fixed step test below counts from 1/60 and not from zero.
        Frames(1);
    }
    // Belongs to its game object, so it must not be used once a Destroy has been carried out.
    Recorder* rec = nullptr;
};

// A timed call scheduled before the time scale drops to 0 waits, then fires with what was left.
TEST_F(Timing, InvokeWaitsWhileTimeScaleIsZero) {
    rec->Invoke("Ping", 1.f);
    Seconds(0.5f);
    Time::SetTimeScale(0.f);
    Seconds(10.f);
    EXPECT_EQ(rec->count, 0);
    EXPECT_TRUE(rec->IsInvoking("Ping"));
    Time::SetTimeScale(1.f);
    // Half a second was left when time stopped. At 0.5 + 0.45 = 0.95 the call is still waiting;
    // the next 0.1 takes it past 1.
    Seconds(0.45f);
    EXPECT_EQ(rec->count, 0);
    Seconds(0.1f);
    EXPECT_EQ(rec->count, 1);
    EXPECT_FALSE(rec->IsInvoking());
}

TEST_F(Timing, RealtimeInvokeRunsAtTimeScaleZero) {
    Time::SetTimeScale(0.f);
    rec->InvokeRealtime("Ping", 1.f);
    Seconds(0.9f);
    EXPECT_EQ(rec->count, 0);
    Seconds(0.2f);
    EXPECT_EQ(rec->count, 1);
}

// A hidden icon schedules the call that shows it again: it must still fire.
TEST_F(Timing, InvokeFiresOnInactiveObjectButNotAfterDestroy) {
    rec->Invoke("Ping", 0.5f);
    rec->gameObject()->SetActive(false);
    Seconds(0.6f);
    EXPECT_EQ(rec->count, 1);

    rec->Invoke("Ping", 0.5f);
    Destroy(rec->gameObject());
    // Gives the destruction a frame to take effect. The second call must then vanish with its
    // object instead of staying queued.
    Frames(1);
    Seconds(1.f);
    EXPECT_EQ(world.pendingCallCount(), 0u);
}

TEST_F(Timing, RepeatingAndCancelling) {
    rec->InvokeRepeating("Ping", 0.1f, 0.25f);
    Seconds(1.f);  // at 0.1, 0.35, 0.6, 0.85
    EXPECT_EQ(rec->count, 4);
    rec->CancelInvoke("Ping");
    Seconds(1.f);
    EXPECT_EQ(rec->count, 4);

    rec->Invoke("Ping", 0.1f);
    // Without a name it cancels every pending call of this behaviour.
    rec->CancelInvoke();
    Seconds(0.5f);
    EXPECT_EQ(rec->count, 4);
}

TEST_F(Timing, UnknownOperationIsALoudError) {
    // Set before the failing call, so that the error is expected and can be examined in
    // loudErrors. It is raised when the call is scheduled, with no time having passed.
    expectLoud = true;
    rec->Invoke("NoSuchThing", 0.1f);
    ASSERT_EQ(loudErrors.size(), 1u);
    EXPECT_THAT(loudErrors[0], testing::HasSubstr("Recorder.NoSuchThing"));
    EXPECT_FALSE(rec->IsInvoking());
}

// Never ends by itself; it stops only with its object or when it is stopped. The counter is held
// by pointer and must stay alive as long as the routine is being stepped.
Routine CountSeconds(Recorder* r, bool realtime, int* out) {
    for (;;) {
        if (realtime)
            co_await WaitForSecondsRealtime(1.f);
        else
            co_await WaitForSeconds(1.f);
        ++*out;
        (void)r;
    }
}

TEST_F(Timing, GameTimeWaitsStandStillAndRealTimeWaitsDoNot) {
    int game = 0, real = 0;
    rec->StartCoroutine(CountSeconds(rec, false, &game));
    rec->StartCoroutine(CountSeconds(rec, true, &real));
    // The extra 0.05 s leaves room for the second wait to end on a frame slightly after its due
    // time.
    Seconds(2.05f);
    EXPECT_EQ(game, 2);
    EXPECT_EQ(real, 2);
    Time::SetTimeScale(0.f);
    Seconds(3.f);
    EXPECT_EQ(game, 2);
    EXPECT_EQ(real, 5);
    Time::SetTimeScale(1.f);
    Seconds(1.f);
    // The third game wait began just before time stopped, so one more second at normal scale is
    // enough to finish it.
    EXPECT_EQ(game, 3);
}

// Switching the object on again does not revive its routines; they are gone from the world's count
// and not merely paused.
TEST_F(Timing, DeactivationStopsRoutinesForGood) {
    rec->StartCoroutine("Tick");
    Frames(2);
    Journal().clear();
    rec->gameObject()->SetActive(false);
    rec->gameObject()->SetActive(true);
    Frames(3);
    EXPECT_THAT(Journal(), testing::Not(testing::Contains("r:Tick")));
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(Timing, DisablingTheBehaviourLeavesRoutinesRunning) {
    rec->StartCoroutine("Tick");
    // Only the behaviour is disabled here. The object stays active, and that is what keeps its
    // routines alive.
    rec->SetEnabled(false);
    Journal().clear();
    Frames(2);
    EXPECT_THAT(Journal(), testing::Contains("r:Tick"));
}

TEST_F(Timing, DestroyEndsRoutinesWithoutTouchingTheGoneObject) {
    int n = 0;
    rec->StartCoroutine(CountSeconds(rec, false, &n));
    Destroy(rec->gameObject());
    Seconds(2.f);  // under the sanitizers a resumed routine would touch freed memory here
    EXPECT_EQ(n, 0);
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(Timing, StartingOnInactiveObjectIsRefused) {
    rec->gameObject()->SetActive(false);
    // Refusal shows as an empty handle, which tests as false, together with a log line.
    EXPECT_FALSE(rec->StartCoroutine("Tick"));
    EXPECT_TRUE(LogHas("Coroutine couldn't be started"));
}

Routine Child(std::vector<std::string>* out) {
    out->push_back("child start");
    co_await WaitForSeconds(0.5f);
    out->push_back("child end");
}
Routine Parent(std::vector<std::string>* out) {
    out->push_back("parent start");
    // The child runs at once up to its own first wait, and the parent goes on only when the child
    // has ended.
    co_await Child(out);
    out->push_back("parent end");
}

TEST_F(Timing, RoutineAwaitsAChild) {
    std::vector<std::string> out;
    rec->StartCoroutine(Parent(&out));
    // No frame has run yet: starting a routine already carries it to its first wait.
    EXPECT_THAT(out, testing::ElementsAre("parent start", "child start"));
    Seconds(0.3f);
    EXPECT_EQ(out.size(), 2u);
    // 0.3 + 0.4 passes the child's 0.5 s wait, and the parent's last line follows in the same
    // stretch.
    Seconds(0.4f);
    EXPECT_THAT(out,
                testing::ElementsAre("parent start", "child start", "child end", "parent end"));
}

TEST_F(Timing, RoutineByNameWithAnArgument) {
    rec->StartCoroutine("PingTimes", Arg{3});
    // More frames than the routine needs, so a count of exactly 3 also shows that it stopped by
    // itself.
    Frames(5);
    EXPECT_EQ(rec->count, 3);
    expectLoud = true;
    EXPECT_FALSE(rec->StartCoroutine("PingTimes", Arg{std::string("three")}));
    EXPECT_FALSE(rec->StartCoroutine("Ping", Arg{1}));  // not a routine
    EXPECT_EQ(loudErrors.size(), 2u);
}

TEST_F(Timing, StopByHandleAndByName) {
    int n = 0;
    Coroutine c = rec->StartCoroutine(CountSeconds(rec, false, &n));
    rec->StartCoroutine("Tick");
    // The handle stops just the counting routine; Tick needs its own stop by name.
    rec->StopCoroutine(c);
    rec->StopCoroutine("Tick");
    Journal().clear();
    Seconds(1.5f);
    EXPECT_EQ(n, 0);
    EXPECT_THAT(Journal(), testing::Not(testing::Contains("r:Tick")));
}

Routine DeactivateSelf(Recorder* r, int* after) {
    co_await NextFrame{};
    r->gameObject()->SetActive(false);  // stops this very routine
    ++*after;                           // the current step still runs to its end
    co_await NextFrame{};
    ++*after;
}

TEST_F(Timing, RoutineThatDeactivatesItsOwnObject) {
    int after = 0;
    rec->StartCoroutine(DeactivateSelf(rec, &after));
    Frames(4);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(world.routineCount(), 0u);
}

Routine WaitsFor(bool* flag, int* out) {
    // The condition holds a pointer to the flag and not a copy, so it sees the change the test
    // makes later.
    co_await WaitUntil([flag] { return *flag; });
    ++*out;
}

TEST_F(Timing, WaitUntilPollsOncePerFrame) {
    bool flag = false;
    int n = 0;
    rec->StartCoroutine(WaitsFor(&flag, &n));
    Frames(5);
    EXPECT_EQ(n, 0);
    flag = true;
    Frames(1);
    EXPECT_EQ(n, 1);
}

TEST_F(Timing, ClocksFollowTheTimeScale) {
    const double t0 = world.clock.time, u0 = world.clock.unscaledTime;
    Time::SetTimeScale(0.5f);
    // Sixty frames of 1/60 s make one real second, and half a second of game time at scale 0.5.
    Frames(60);
    EXPECT_NEAR(world.clock.time - t0, 0.5, 1e-4);
    EXPECT_NEAR(world.clock.unscaledTime - u0, 1.0, 1e-4);
    EXPECT_NEAR(Time::deltaTime(), 0.5f / 60.f, 1e-6f);
    EXPECT_NEAR(Time::unscaledDeltaTime(), 1.f / 60.f, 1e-6f);
}

}  // namespace

namespace {

// Notes the clock as seen from inside each fixed step, so the steps can be compared once the
// frames are over.
class FixedClockProbe : public Behaviour {
  public:
    std::vector<float> seen;
    void FixedUpdate() override { seen.push_back(Time::time()); }
};

TEST_F(Timing, TimeInsideAFixedStepIsTheStepsTime) {
    auto* p = GameObject::Create("p")->AddComponent<FixedClockProbe>();
    Frames(6);  // game time 7/60 ≈ 0.117: steps at 0.04, 0.06, 0.08, 0.10
    ASSERT_FALSE(p->seen.empty());
    // Several steps may fall within one frame. If they saw the frame's time, neighbours could be
    // equal or further apart than 0.02.
    for (size_t i = 1; i < p->seen.size(); ++i)
        EXPECT_NEAR(p->seen[i] - p->seen[i - 1], 0.02f, 1e-5f);
    EXPECT_LE(p->seen.back(), Time::time());
}

}  // namespace
