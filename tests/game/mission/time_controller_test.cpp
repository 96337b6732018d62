// The mission clock: its display, the one loss when time runs out, the last-chance countdown.

#include "game/mission/time_controller.h"

#include <gtest/gtest.h>

#include "game/mission/mission_fixture.h"

namespace mission_test {
namespace {

using frontend::GlobalScripts;
using game::TimeController_LS3;

// Fractions are cut off, not rounded: 65.5 shows 01:05 and 59.99 still 00:59. A remainder just
// under zero, which the last step of a countdown can leave, shows 00:00. The zero before the
// minutes stays when they need two digits, so 600 gives 010:00.
TEST(ClockDisplay, MinutesAndSecondsFromTheRemainingTime) {
    struct Case {
        float remaining;
        const char* shown;
    } cases[] = {{300.f, "05:00"}, {65.5f, "01:05"},  {59.99f, "00:59"}, {60.f, "01:00"},
                 {9.f, "00:09"},   {600.f, "010:00"}, {-0.01f, "00:00"}, {0.f, "00:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(TimeController_LS3::Display(c.remaining), c.shown) << c.remaining;
}

class ClockTest : public MissionTest {
  protected:
    // Wires the clock by hand, since no scene data fills its text fields. The tests call it after
    // StartPlaying and before the first frame.
    TimeController_LS3* AddClock() {
        engine::GameObject* g = Obj("/UI/Clock");
        auto* clock = g->AddComponent<TimeController_LS3>();
        clock->timeTM = g->GetComponent<engine::Text>();
        clock->TimeUptext = Obj("/UI/TimeUp")->GetComponent<engine::Text>();
        g->AddComponent<engine::AudioSource>()->playOnAwake = false;
        return clock;
    }
    // Every loss reported to the game flow stops the music once, shown dialog or not.
    int Losses() { return Stops("/Main Camera") - 1; }
    const std::string kMission = EveryMission(Checkpoints({"/Level/CP1"}));
};

TEST_F(ClockTest, StartsAtTheMissionsLimitAndLoops) {
    struct Case {
        int mission;
        const char* shown;
    } cases[] = {{0, "05:00"}, {10, "03:30"}, {12, "00:25"}};
    for (const Case& c : cases) {
        // The index is static and outlives a mission, so each case sets it before starting. The
        // limits read are 300, 210 and 25 s.
        GlobalScripts::CurrLevelIndex = c.mission;
        StartPlaying(kMission);
        TimeController_LS3* clock = AddClock();
        Frames(1);
        EXPECT_EQ(TextOf("/UI/Clock"), c.shown) << c.mission;
        EXPECT_TRUE(Audio("/UI/Clock")->loop);
        EXPECT_FALSE(clock->isTimeOver);
    }
}

TEST_F(ClockTest, TimeUpIsReportedOnceAfterTheLimitAndTheClockStaysAtZero) {
    delta = 0.1f;
    StartPlaying(kMission);
    TimeController_LS3* clock = AddClock();
    // Replaced before any frame has run, so the clock counts from 30 s and not from mission 0's
    // 300 s.
    clock->timeToCompleteLevels[0] = 30;
    // At steps of 0.1 s this stops two frames short of the limit, and the next 0.4 s ends two
    // frames past it, which leaves room for rounding.
    Seconds(29.8f);
    EXPECT_EQ(Losses(), 0);
    EXPECT_EQ(TextOf("/UI/TimeUp"), "");
    Seconds(0.4f);
    EXPECT_EQ(Losses(), 1);
    EXPECT_EQ(TextOf("/UI/TimeUp"), "Time's Up");
    EXPECT_TRUE(TimeController_LS3::isTimeOver);
    EXPECT_TRUE(Active("/UI/Failed"));

    world.SetTimeScale(1.f);  // keep the clock running past the dialog's hold
    Seconds(20.f);
    EXPECT_EQ(Losses(), 1);
    EXPECT_EQ(TextOf("/UI/Clock"), "00:00");
    // The last step may carry the time below zero by at most 0.1 s. A clock that went on counting
    // would be near -20 by now.
    EXPECT_GT(clock->timeToCompleteLevel, -0.11f);

    // The last chance: ten more seconds and a second loss.
    clock->starton_failtime();
    Frames(1);
    EXPECT_EQ(TextOf("/UI/Clock"), "00:10");
    // With the frame above this makes 9.9 s of the ten; the next 0.4 s brings it to 10.3 s.
    Seconds(9.8f);
    EXPECT_EQ(Losses(), 1);
    Seconds(0.4f);
    EXPECT_EQ(Losses(), 2);
}

TEST_F(ClockTest, StandsStillWhileTimeIsHeld) {
    StartPlaying(kMission);
    TimeController_LS3* clock = AddClock();
    Frames(1);
    const float before = clock->timeToCompleteLevel;
    GM()->OnTapPause();
    Seconds(60.f);
    EXPECT_FLOAT_EQ(clock->timeToCompleteLevel, before);
}

TEST_F(ClockTest, MissionOutsideTheTableStopsTheClockWithALogLine) {
    GlobalScripts::CurrLevelIndex = 13;
    StartPlaying(kMission);
    AddClock();
    Seconds(2.f);
    // A missing limit must not count as zero, which would lose the mission within these two
    // seconds.
    EXPECT_TRUE(LogHas("TimeController_LS3: no time limit for mission 13"));
    EXPECT_EQ(Losses(), 0);
}

TEST_F(ClockTest, DelayedLossWaitsGameTime) {
    StartPlaying(kMission);
    TimeController_LS3* clock = AddClock();
    clock->Delay(1.f);
    GM()->OnTapPause();
    // Paused time does not count towards the delay: after resuming, 0.9 s is too early and 1.1 s
    // is past the one second.
    Seconds(3.f);
    GM()->OnTapResume();
    Seconds(0.9f);
    EXPECT_EQ(Losses(), 0);
    Seconds(0.2f);
    EXPECT_EQ(Losses(), 1);
}

}  // namespace
}  // namespace mission_test
