#pragma once
// Saved progress: every key the game keeps in the preference store, with its type, the value a
// missing key reads as, how it is normalised, and who writes and reads it. Code reads and writes
// keys through these entries, so each key is spelled once, here.
//
// Header only, with no code beyond the store's: the ad layers below the front end keep their own
// keys ("StartAppID", "GameId", ...) in this one table too, and include it without linking the
// front end.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "platform/prefs/pref_store.h"

namespace frontend {

enum class PrefType { Int, Text };

// How a stored integer is normalised where the game reads it.
enum class PrefRule {
    None,         // any value
    Flag,         // 0 or 1 written; "set" means non-zero unless the reader says otherwise
    UnlockCount,  // at most 0 becomes 1, at least the cap becomes the cap
    Range,        // lo … hi; a value outside reads as the missing value
    Wrap,         // lo … hi; below lo becomes hi, above hi becomes lo
};

struct PrefKey {
    std::string_view name;
    PrefType type = PrefType::Int;
    PrefRule rule = PrefRule::None;
    int lo = 0, hi = 0;  // UnlockCount: 1 and the cap; Range and Wrap: the bounds
    std::string_view writers;
    std::string_view readers;

    // The stored value as it is: a missing key, or one holding another kind, reads 0 or "".
    int GetInt() const { return engine::PlayerPrefs::GetInt(name, 0); }
    void SetInt(int v) const { engine::PlayerPrefs::SetInt(name, v); }
    std::string GetText() const { return engine::PlayerPrefs::GetString(name, ""); }
    void SetText(std::string_view v) const { engine::PlayerPrefs::SetString(name, v); }

    // `v` under this key's rule (UnlockCount with the key's own cap).
    int Normalised(int v) const { return NormalisedWithCap(v, hi); }
    int NormalisedWithCap(int v, int cap) const {
        switch (rule) {
            case PrefRule::UnlockCount:
                if (v <= 0) v = 1;
                return v >= cap ? cap : v;
            case PrefRule::Range:
                return v < lo || v > hi ? 0 : v;
            case PrefRule::Wrap:
                if (v < lo) return hi;
                return v > hi ? lo : v;
            case PrefRule::Flag:
            case PrefRule::None:
                break;
        }
        return v;
    }
    // The stored value normalised, for readers that must not index past a list.
    int GetNormalised() const { return Normalised(GetInt()); }
};

namespace keys {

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
inline constexpr PrefKey kTotalCurrency{"Total_Currency",
                                        Int,
                                        None,
                                        0,
                                        0,
                                        "priced carousel on a confirmed purchase",
                                        "priced carousel every frame and on buy"};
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
inline constexpr PrefKey kVEKAppRatedOrNot{"VEKAppRatedOrNot",
                                           Int,
                                           Flag,
                                           0,
                                           1,
                                           "the SDK's mark-as-rated operation",
                                           "the SDK's rating query (rated when 1)"};
// Ads, consent, identity.
inline constexpr PrefKey kGameId{"GameId",
                                 Text,
                                 None,
                                 0,
                                 0,
                                 "the GameId behaviour at creation, from its gameid text",
                                 "privacy panels, consent screen, configuration loader"};
inline constexpr PrefKey kConsentAd{"ConsentAd",
                                    Int,
                                    Flag,
                                    0,
                                    1,
                                    "consent screen: 1 on consent, 0 on withdraw",
                                    "consent screen at start; privacy-policy text screen"};
inline constexpr PrefKey kStartAppID{"StartAppID",
                                     Text,
                                     None,
                                     0,
                                     0,
                                     "ad configuration and configuration loader (AdIDs.StartAppID)",
                                     "the StartApp client at its start"};
inline constexpr PrefKey kGetUniqueIDs{
    "getUniqueIDs",    Text, None, 0, 0, "ad configuration, the first time an id is asked for",
    "ad configuration"};

inline constexpr std::array<const PrefKey*, 18> kAll{
    &kTank1,       &kLevelOpen,       &kSelectedHorse, &kTotalCurrency,    &kMyPlayers,
    &kPlayerPrice, &kPlayerPurchased, &kBuyed,         &kTotalEarning,     &kWellcomeReward,
    &kRatePanal,   &kRateSeen,        &kRated,         &kVEKAppRatedOrNot, &kGameId,
    &kConsentAd,   &kStartAppID,      &kGetUniqueIDs};

}  // namespace keys

// The table's entry named `name`, or nullptr.
inline const PrefKey* FindPrefKey(std::string_view name) {
    auto it = std::find_if(keys::kAll.begin(), keys::kAll.end(),
                           [&](const PrefKey* k) { return k->name == name; });
    return it == keys::kAll.end() ? nullptr : *it;
}

}  // namespace frontend
