#pragma once
// The daily-reward calendar: a round of seven days. Claiming on consecutive days walks the round;
// a missed day starts it again at day 1, and the day after the seventh claim starts a new round.
// What each day pays is the caller's (scene data); this keeps only which days are claimed, under
// three keys of the preference store the caller names.
//
//   engine::DailyRewardCalendar calendar(keys::kDailyRewardStreak, keys::kDailyRewardLastDay,
//                                        keys::kDailyRewardLastClaim);
//   if (auto day = calendar.Claim(engine::LocalToday(), engine::RealNow())) Pay(prizes[*day]);
//
// The day rule: one claim per local calendar day, and a claim also needs 20 hours by the
// real-time clock since the last one, so a change of time zone cannot pay the same day twice. A
// clock set back before the last claim (its local day or its real time) pays nothing until it
// passes that claim again; the round then goes on as it stood. Day 0 (1970-01-01) is a day like
// any other.
//
// Stored: the streak (days claimed in the current round, 0 … 7), the local day number of the last
// claim (days since 1970-01-01; missing = never) and its real time in minutes since 1970 (UTC). A
// damaged state (a streak outside the range, a last day that is no number, a claim today with no
// streak) reads as a fresh round, so a player is never locked out by it; reading writes nothing.

#include <cstdint>
#include <optional>

#include "platform/prefs/pref_key.h"

namespace engine {

// The local calendar day, as a day number, and the real time.
class LocalClock {
  public:
    virtual ~LocalClock() = default;
    virtual int Today() const = 0;
    // Seconds since 1970-01-01 UTC.
    virtual int64_t Now() const = 0;
};

// The machine's clock and time zone.
class SystemLocalClock : public LocalClock {
  public:
    int Today() const override;
    int64_t Now() const override;
};

// Tests: the day the test sets and, unless set too, noon UTC of that day as the real time.
class FixedLocalClock : public LocalClock {
  public:
    explicit FixedLocalClock(int d) : day(d) {}
    int Today() const override { return day; }
    int64_t Now() const override { return seconds ? *seconds : NoonOf(day); }
    static int64_t NoonOf(int d) { return int64_t{d} * 86400 + 43200; }
    int day;
    std::optional<int64_t> seconds;
};

// Today and now by the LocalClock service, or the system's when none is provided.
int LocalToday();
int64_t RealNow();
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

    // Real time a claim must wait after the last one.
    static constexpr int64_t kMinSecondsBetweenClaims = 20 * 3600;

    DailyRewardCalendar(const PrefKey& streak, const PrefKey& lastDay, const PrefKey& lastClaim)
        : streak_(streak), lastDay_(lastDay), lastClaim_(lastClaim) {}

    // The round on local day `today` at real time `now` (seconds since 1970 UTC); with the day
    // alone, at noon UTC of that day.
    View Read(int today, int64_t now) const;
    View Read(int today) const { return Read(today, FixedLocalClock::NoonOf(today)); }
    // Claims today's day: its index (0 … 6), or nullopt when nothing can be claimed now.
    [[nodiscard]] std::optional<int> Claim(int today, int64_t now);
    [[nodiscard]] std::optional<int> Claim(int today) {
        return Claim(today, FixedLocalClock::NoonOf(today));
    }

  private:
    const PrefKey& streak_;
    const PrefKey& lastDay_;
    const PrefKey& lastClaim_;
};

}  // namespace engine
