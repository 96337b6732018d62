#include "platform/services/daily_reward_calendar.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/services/services.h"

namespace {

using engine::DailyRewardCalendar;
using CalState = DailyRewardCalendar::DayState;

constexpr engine::PrefKey kCalStreak{
    "test.streak", engine::PrefType::Int, engine::PrefRule::Range, 0, 7, "test", "test"};
constexpr engine::PrefKey kCalLast{
    "test.last", engine::PrefType::Int, engine::PrefRule::None, 0, 0, "test", "test"};
constexpr engine::PrefKey kCalTime{
    "test.time", engine::PrefType::Int, engine::PrefRule::None, 0, 0, "test", "test"};

class CalendarRound : public ::testing::Test {
  protected:
    CalendarRound() { engine::PlayerPrefs::Use(&store); }
    ~CalendarRound() override { engine::PlayerPrefs::Use(nullptr); }
    engine::PrefStore store = engine::PrefStore::InMemory();
    DailyRewardCalendar calendar{kCalStreak, kCalLast, kCalTime};
    const int day0 = engine::DayNumber(2026, 12, 24);
};

TEST(CalendarDays, DayNumbersAreLocalCalendarDays) {
    EXPECT_EQ(engine::DayNumber(1970, 1, 1), 0);
    // 10957 days lead to 1 January 2000; 31 for January and 29 for the leap February give 11017.
    EXPECT_EQ(engine::DayNumber(2000, 3, 1), 11017);  // past a leap day
    EXPECT_EQ(engine::DayNumber(2027, 1, 1) - engine::DayNumber(2026, 12, 31), 1);
    // The clock is a service, so a test sets the day; without one it is the machine's.
    engine::Services::Provide<engine::LocalClock>(std::make_shared<engine::FixedLocalClock>(42));
    EXPECT_EQ(engine::LocalToday(), 42);
    engine::Services::Reset();
    // The real date is unknown here, so only a lower bound can be checked.
    EXPECT_GT(engine::LocalToday(), engine::DayNumber(2020, 1, 1));
}

TEST_F(CalendarRound, OneClaimPerDayWalkingTheRound) {
    for (int d = 0; d < 7; ++d) {
        const auto v = calendar.Read(day0 + d);
        EXPECT_TRUE(v.claimable) << d;
        EXPECT_EQ(v.StateOf(d), CalState::Today);
        // On the last turn d + 1 is 7, one past the final day, and must still read as Locked.
        EXPECT_EQ(v.StateOf(d + 1), CalState::Locked);
        if (d > 0) {
            EXPECT_EQ(v.StateOf(d - 1), CalState::Claimed);
        }
        EXPECT_EQ(calendar.Claim(day0 + d), d);
        EXPECT_EQ(calendar.Claim(day0 + d), std::nullopt) << "second claim on day " << d;
        const auto after = calendar.Read(day0 + d);
        EXPECT_FALSE(after.claimable);
        EXPECT_EQ(after.claimed, d + 1);
        EXPECT_EQ(after.StateOf(d), CalState::Claimed);
    }
    // The day after the seventh claim a new round begins.
    EXPECT_EQ(calendar.Read(day0 + 7).claimed, 0);
    EXPECT_EQ(calendar.Claim(day0 + 7), 0);
}

TEST_F(CalendarRound, AMissedDayStartsTheRoundAgain) {
    ASSERT_EQ(calendar.Claim(day0), 0);
    ASSERT_EQ(calendar.Claim(day0 + 1), 1);
    ASSERT_EQ(calendar.Claim(day0 + 2), 2);
    // The last claim was on day0 + 2 and day0 + 3 was skipped. A gap of two days drops the three
    // claims already made.
    const auto v = calendar.Read(day0 + 4);
    EXPECT_EQ(v.claimed, 0);
    EXPECT_EQ(v.StateOf(0), CalState::Today);
    EXPECT_EQ(calendar.Claim(day0 + 4), 0);
    EXPECT_EQ(calendar.Claim(day0 + 5), 1);
}

// Damaged or impossible stored states read as a fresh round; reading writes nothing.
TEST_F(CalendarRound, DamagedStateReadsAsAFreshRound) {
    struct Case {
        const char* what;
        int streak;
        int last;  // relative to day0; kText stores a text instead
    };
    constexpr int kText = 1 << 20;
    const Case cases[] = {
        {"streak too big", 99, -1},
        {"streak negative", -4, -1},
        {"claimed today with no streak", 0, 0},
        {"a text for the last day", 2, kText},
        {"a negative last day", 2, -day0 - 5},
    };
    for (const Case& c : cases) {
        store.SetInt(kCalStreak.name, c.streak);
        store.SetInt(kCalTime.name, 0);
        if (c.last == kText)
            store.SetString(kCalLast.name, "yesterday");
        else
            store.SetInt(kCalLast.name, day0 + c.last);
        const auto v = calendar.Read(day0);
        EXPECT_TRUE(v.claimable) << c.what;
        EXPECT_EQ(v.claimed, 0) << c.what;
        EXPECT_EQ(v.current, 0) << c.what;
        EXPECT_EQ(store.GetInt(kCalStreak.name, 0), c.streak) << c.what << ": reading wrote";
        EXPECT_EQ(calendar.Claim(day0), 0) << c.what;
        EXPECT_EQ(store.GetInt(kCalStreak.name, 0), 1) << c.what;
        EXPECT_EQ(store.GetInt(kCalLast.name, 0), day0) << c.what;
        EXPECT_EQ(calendar.Claim(day0), std::nullopt) << c.what;
    }
}

// One claim per local day and 20 hours between claims by the real-time clock: a time-zone change
// moves the local day but not the real time, and a clock set back waits for the last claim.
TEST_F(CalendarRound, TheClockCannotPayADayTwice) {
    const int64_t noon = engine::FixedLocalClock::NoonOf(day0);
    constexpr int64_t kHour = 3600;
    ASSERT_EQ(calendar.Claim(day0, noon), 0);
    ASSERT_EQ(calendar.Claim(day0 + 1, noon + 24 * kHour), 1);
    struct Case {
        const char* what;
        int day;      // relative to day0
        int64_t now;  // relative to the second claim
        bool pays;
    };
    const Case cases[] = {
        {"a zone further east: tomorrow a minute later", 2, 60, false},
        {"a zone further west: yesterday", 0, 60, false},
        {"the clock set back a day", 0, -24 * kHour, false},
        {"the clock set back a day, the zone moved on two", 2, -24 * kHour, false},
        {"the next day 19 hours on", 2, 19 * kHour, false},
        {"the next day 20 hours on", 2, 20 * kHour, true},
    };
    for (const Case& c : cases) {
        const auto v = calendar.Read(day0 + c.day, noon + 24 * kHour + c.now);
        EXPECT_EQ(v.claimable, c.pays) << c.what;
        EXPECT_EQ(v.claimed, 2) << c.what << ": the round stands, never a fresh one";
        if (c.pays) {
            EXPECT_EQ(v.current, 2) << c.what;
        }
    }
    // Back to the real date after a clock set back: the round goes on from where it stood.
    EXPECT_EQ(calendar.Claim(day0 - 5, noon - 100 * kHour), std::nullopt);
    EXPECT_EQ(calendar.Claim(day0 + 2, noon + 48 * kHour), 2);
}

// 1970-01-01 is day 0, which once meant "never claimed" and paid at every start.
TEST_F(CalendarRound, DayZeroIsADayLikeAnyOther) {
    EXPECT_EQ(calendar.Claim(0, engine::FixedLocalClock::NoonOf(0)), 0);
    EXPECT_EQ(calendar.Claim(0, engine::FixedLocalClock::NoonOf(0) + 3600), std::nullopt);
    EXPECT_FALSE(calendar.Read(0, engine::FixedLocalClock::NoonOf(0) + 7200).claimable);
    EXPECT_EQ(calendar.Claim(1, engine::FixedLocalClock::NoonOf(1)), 1);
}

}  // namespace
