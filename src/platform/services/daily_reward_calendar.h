#pragma once
// The daily-reward calendar: a round of seven days, one claim per local calendar day. Claiming on
// consecutive days walks the round; a missed day starts it again at day 1, and the day after the
// seventh claim starts a new round. What each day pays is the caller's (scene data); this keeps
// only which days are claimed, under two keys of the preference store the caller names.
//
//   engine::DailyRewardCalendar calendar(keys::kDailyRewardStreak, keys::kDailyRewardLastDay);
//   if (auto day = calendar.Claim(engine::LocalToday())) Pay(prizes[*day]);
//
// Stored: the streak (days claimed in the current round, 0 … 7) and the day number of the last
// claim (days since 1970-01-01 in local time; 0 = never). A damaged state (a streak outside the
// range, a last claim after today, a claim today with no streak) reads as a fresh round, so a
// player is never locked out; reading writes nothing.

#include <optional>

#include "platform/prefs/pref_key.h"

namespace engine {

// The local calendar day, as a day number.
class LocalClock {
  public:
    virtual ~LocalClock() = default;
    virtual int Today() const = 0;
};

// The machine's clock and time zone.
class SystemLocalClock : public LocalClock {
  public:
    int Today() const override;
};

// Tests: the day the test sets.
class FixedLocalClock : public LocalClock {
  public:
    explicit FixedLocalClock(int d) : day(d) {}
    int Today() const override { return day; }
    int day;
};

// Today by the LocalClock service, or the system's when none is provided.
int LocalToday();
// The day number of a date of the proleptic Gregorian calendar (1970-01-01 is 0).
int DayNumber(int year, unsigned month, unsigned day);

class DailyRewardCalendar {
  public:
    static constexpr int kDays = 7;

    enum class DayState { Claimed, Today, Locked };

    // The round as it stands on one day.
    struct View {
        int claimed = 0;         // days of this round already claimed (0 … 7)
        int current = 0;         // today's day of the round (0 … 6)
        bool claimable = false;  // today's day is still to be claimed
        DayState StateOf(int day) const;
    };

    DailyRewardCalendar(const PrefKey& streak, const PrefKey& lastDay)
        : streak_(streak), lastDay_(lastDay) {}

    View Read(int today) const;
    // Claims today's day: its index (0 … 6), or nullopt when today was already claimed.
    [[nodiscard]] std::optional<int> Claim(int today);

  private:
    const PrefKey& streak_;
    const PrefKey& lastDay_;
};

}  // namespace engine
