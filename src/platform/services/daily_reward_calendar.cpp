#include "platform/services/daily_reward_calendar.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>

#include "platform/prefs/pref_store.h"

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

int64_t SystemLocalClock::Now() const {
    return static_cast<int64_t>(std::time(nullptr));
}

int LocalToday() {
    if (const LocalClock* clock = Services::Get<LocalClock>()) return clock->Today();
    return SystemLocalClock{}.Today();
}

int64_t RealNow() {
    if (const LocalClock* clock = Services::Get<LocalClock>()) return clock->Now();
    return SystemLocalClock{}.Now();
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

namespace {

// A stored integer, or nullopt when the key is missing or holds another kind (two defaults tell
// a stored INT_MIN from none).
std::optional<int> StoredInt(const PrefKey& key) {
    constexpr int kNone = std::numeric_limits<int>::min();
    const int v = PlayerPrefs::GetInt(key.name, kNone);
    if (v != kNone) return v;
    return PlayerPrefs::GetInt(key.name, kNone + 1) == kNone ? std::optional<int>(v) : std::nullopt;
}

int64_t Minutes(int64_t seconds) {
    return seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
}

}  // namespace

DailyRewardCalendar::View DailyRewardCalendar::Read(int today, int64_t now) const {
    const int streak = streak_.GetInt();
    const std::optional<int> last = StoredInt(lastDay_);
    const std::optional<int> lastClaim = StoredInt(lastClaim_);
    View v;
    const bool damaged = streak < 0 || streak > kDays || (last && *last == today && streak == 0) ||
                         (PlayerPrefs::HasKey(lastDay_.name) && !last);
    if (damaged || !last) {
        v.claimable = true;  // a fresh round
        return v;
    }
    // Claimed today, or too soon by the real-time clock, or a clock set back before the claim:
    // the round as it stands, nothing to claim.
    const int64_t sinceClaim = lastClaim ? Minutes(now) - *lastClaim : kMinSecondsBetweenClaims;
    if (*last >= today || sinceClaim * 60 < kMinSecondsBetweenClaims) {
        v.claimed = streak;
        v.current = streak > 0 ? streak - 1 : 0;
        return v;
    }
    if (*last == today - 1 && streak < kDays) {
        v.claimed = streak;  // the round goes on
        v.current = streak;
    }  // else a missed day, or the round was complete: day 1 again
    v.claimable = true;
    return v;
}

std::optional<int> DailyRewardCalendar::Claim(int today, int64_t now) {
    const View v = Read(today, now);
    if (!v.claimable) return std::nullopt;
    streak_.SetInt(v.current + 1);
    lastDay_.SetInt(today);
    const int64_t minutes = std::clamp<int64_t>(Minutes(now), std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max());
    lastClaim_.SetInt(static_cast<int>(minutes));
    return v.current;
}

}  // namespace engine
