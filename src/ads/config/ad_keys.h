/*
 * Describes five saved preferences as compile-time constants, each tying a stored name to its
 * value type, its rule and notes on which code writes and reads it. Nothing here touches storage;
 * other code passes these objects to whatever does. Being inline constants, they are one shared
 * object per key across all files that include the header.
 */
#pragma once
// The preference keys the ad layers read and write (consent, identity, the SDK's own), declared
// here below the front end that lists them with every other key in its saved-progress table.

#include "platform/prefs/pref_key.h"

namespace ads::keys {

using engine::PrefKey;
using enum engine::PrefType;
using enum engine::PrefRule;

// The text keys have rule None and zeros in both number slots; the two Int keys have rule Flag
// with 0 and 1 there.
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
// The stored name begins with a lower-case g, unlike the constant's, so a lookup by text must
// spell it "getUniqueIDs".
inline constexpr PrefKey kGetUniqueIDs{
    "getUniqueIDs",    Text, None, 0, 0, "ad configuration, the first time an id is asked for",
    "ad configuration"};
inline constexpr PrefKey kVEKAppRatedOrNot{"VEKAppRatedOrNot",
                                           Int,
                                           Flag,
                                           0,
                                           1,
                                           "the SDK's mark-as-rated operation",
                                           "the SDK's rating query (rated when 1)"};

}  // namespace ads::keys
