#pragma once
// Saved progress: every key the game keeps in the preference store, with its type, the value a
// missing key reads as, how it is normalised, and who writes and reads it. Code reads and writes
// keys through these entries, so each key is spelled once, here.
//
// The ad layers below the front end declare their own keys (consent, identity, the SDK's) in
// ads/config/ad_keys.h; this table lists them with the rest.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "ads/config/ad_keys.h"
#include "platform/prefs/pref_key.h"

namespace frontend {

using engine::PrefKey;
using engine::PrefRule;
using engine::PrefType;

namespace keys {

using ads::keys::kConsentAd;
using ads::keys::kGameId;
using ads::keys::kGetUniqueIDs;
using ads::keys::kStartAppID;
using ads::keys::kVEKAppRatedOrNot;

using enum PrefType;
using enum PrefRule;

// Progress.
inline constexpr PrefKey kTank1{
    "Tank1",
    Int,
    UnlockCount,
    1,
    10,
    "mission selection and unlock grid at creation (normalised); success dialog on a win",
    "mission selection and unlock grid at creation; success dialog"};
inline constexpr int kUnlockGridCap = 7;  // the unlock grid caps "Tank1" lower
inline constexpr PrefKey kLevelOpen{
    "LevelOpen",
    Int,
    UnlockCount,
    1,
    3,
    "scene-list selection at creation (normalised); game flow and success dialog on a win",
    "scene-list selection; game flow and success dialog"};
// Character and wallet.
inline constexpr PrefKey kSelectedHorse{
    "SelectedHorse", Int, Range, 0, 3, "character selection: 0 on open, then the shown index",
    "power modes"};
inline constexpr PrefKey kTotalCurrency{
    "Total_Currency",
    Int,
    None,
    0,
    0,
    "priced carousel on a confirmed purchase; daily-reward panel on a claim (adds the day's prize)",
    "priced carousel every frame and on buy; welcome and daily-reward panels"};
inline constexpr PrefKey kMyPlayers{
    "MyPlayers",      Int, Wrap, 0, 4, "priced carousel: 0 on open, ±1 on the arrows",
    "priced carousel"};
inline constexpr PrefKey kPlayerPrice{
    "PlayerPrice",    Int, Wrap, 0, 4, "priced carousel, in step with \"MyPlayers\"",
    "priced carousel"};
inline constexpr PrefKey kPlayerPurchased{"PlayerPurchased",
                                          Int,
                                          None,
                                          0,
                                          0,
                                          "priced carousel on a confirmed purchase",
                                          "priced carousel every frame"};
inline constexpr PrefKey kBuyed{"Buyed",
                                Int,
                                None,
                                0,
                                0,
                                "priced carousel every frame (copy of \"PlayerPurchased\")",
                                "priced carousel on the arrows"};
// Rewards, rating, welcome.
inline constexpr PrefKey kTotalEarning{
    "TotalEarning", Int, None, 0, 0, "watch-video button on a completed video", "none"};
inline constexpr PrefKey kWellcomeReward{"WellcomeReward",
                                         Int,
                                         Flag,
                                         0,
                                         1,
                                         "welcome panel logic when the welcome panel shows",
                                         "welcome panel logic at main-menu creation"};
inline constexpr PrefKey kRatePanal{
    "RatePanal",          Int, Flag, 0, 1, "welcome panel logic when the menu's rate panel shows",
    "welcome panel logic"};
inline constexpr PrefKey kRateSeen{"RateSeen",
                                   Int,
                                   None,
                                   0,
                                   0,
                                   "game flow, +1 on the rating panel's later button",
                                   "game flow when a mission is won"};
inline constexpr PrefKey kRated{"Rated",
                                Int,
                                Flag,
                                0,
                                1,
                                "game flow, 1 on the rating panel's rate button",
                                "game flow when a mission is won (1 suppresses rating)"};

// The daily-reward calendar (platform/services/daily_reward_calendar.h): a round of seven days,
// one claim a local day and 20 hours by the real-time clock between claims. A streak outside
// 0 … 7, a last day that is no number, or a last day of today with a streak of 0 reads as a
// fresh round; a last claim after now pays nothing until the clock passes it.
inline constexpr PrefKey kDailyRewardStreak{
    "DailyRewardStreak",
    Int,
    Range,
    0,
    7,
    "daily-reward panel on a claim: days claimed this round",
    "daily-reward panel when it opens and on a claim"};
inline constexpr PrefKey kDailyRewardLastDay{
    "DailyRewardLastDay",
    Int,
    None,
    0,
    0,
    "daily-reward panel on a claim: the local day number (days since 1970-01-01; missing = never)",
    "daily-reward panel when it opens and on a claim"};
inline constexpr PrefKey kDailyRewardLastClaim{
    "DailyRewardLastClaim",
    Int,
    None,
    0,
    0,
    "daily-reward panel on a claim: the real time in minutes since 1970-01-01 UTC",
    "daily-reward panel when it opens and on a claim"};

inline constexpr std::array<const PrefKey*, 21> kAll{&kTank1,
                                                     &kLevelOpen,
                                                     &kSelectedHorse,
                                                     &kTotalCurrency,
                                                     &kMyPlayers,
                                                     &kPlayerPrice,
                                                     &kPlayerPurchased,
                                                     &kBuyed,
                                                     &kTotalEarning,
                                                     &kWellcomeReward,
                                                     &kRatePanal,
                                                     &kRateSeen,
                                                     &kRated,
                                                     &kVEKAppRatedOrNot,
                                                     &kGameId,
                                                     &kConsentAd,
                                                     &kStartAppID,
                                                     &kGetUniqueIDs,
                                                     &kDailyRewardStreak,
                                                     &kDailyRewardLastDay,
                                                     &kDailyRewardLastClaim};

}  // namespace keys

// The table's entry named `name`, or nullptr.
inline const PrefKey* FindPrefKey(std::string_view name) {
    auto it = std::find_if(keys::kAll.begin(), keys::kAll.end(),
                           [&](const PrefKey* k) { return k->name == name; });
    return it == keys::kAll.end() ? nullptr : *it;
}

}  // namespace frontend
