/*
 * Turns dates into consecutive day numbers and derives the state of the reward round from two
 * stored integers. Claim relies on Read for the decision and writes only when the day is
 * claimable, so a second claim on the same day changes nothing.
 */
#include "platform/services/daily_reward_calendar.h"

#include <chrono>
#include <ctime>

#include "platform/services/services.h"

namespace engine {

int SystemLocalClock::Today() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return static_cast<int>(now / 86400);
    // Built from the local date fields, so the number changes at local midnight; tm_year counts
    // from 1900 and tm_mon from 0.
    return DayNumber(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                     static_cast<unsigned>(local.tm_mday));
}

int LocalToday() {
    if (const LocalClock* clock = Services::Get<LocalClock>()) return clock->Today();
    return SystemLocalClock{}.Today();
}

int DayNumber(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    const sys_days d{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    return static_cast<int>(d.time_since_epoch().count());
}

DailyRewardCalendar::DayState DailyRewardCalendar::View::StateOf(int day) const {
    // Tested first because after today's claim current still points at the day just claimed.
    if (day < claimed) return DayState::Claimed;
    if (day == current && claimable) return DayState::Today;
    return DayState::Locked;
}

DailyRewardCalendar::View DailyRewardCalendar::Read(int today) const {
    const int streak = streak_.GetInt();
    const int last = lastDay_.GetInt();
    const bool damaged = streak < 0 || streak > kDays || last < 0 || last > today;
    View v;
    if (damaged || last <= 0) {
        v.claimable = true;  // a fresh round
    } else if (last == today) {
        if (streak == 0) {
            v.claimable = true;  // claimed today with nothing claimed: damaged
        } else {
            v.claimed = streak;
            v.current = streak - 1;
        }
    } else if (last == today - 1 && streak < kDays) {
        // With streak 3 and last claim on day 99, reading on day 100 gives claimed 3 and current
        // 3; Claim then stores 4 and 100 and returns index 3.
        v.claimed = streak;  // the round goes on
        v.current = streak;
        v.claimable = true;
    } else {
        v.claimable = true;  // a missed day, or the round was complete: day 1 again
    }
    return v;
}

std::optional<int> DailyRewardCalendar::Claim(int today) {
    const View v = Read(today);
    if (!v.claimable) return std::nullopt;
    streak_.SetInt(v.current + 1);
    lastDay_.SetInt(today);
    return v.current;
}

}  // namespace engine
