#pragma once
// A key of the preference store with its type, the value a missing key reads as, how a stored
// integer is normalised, and who writes and reads it: the game declares its keys as these, so
// each key is spelled once. The store itself knows no key.

#include <string>
#include <string_view>

#include "platform/prefs/pref_store.h"

namespace engine {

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

}  // namespace engine
