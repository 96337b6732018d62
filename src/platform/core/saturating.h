#pragma once
// Integer arithmetic on values from files and the store: at the int limits a result stays there
// instead of overflowing (undefined behaviour) and coming back as a value of the other sign.

#include <limits>

namespace engine {

[[nodiscard]] constexpr int SaturatingAdd(int a, int b) {
    int r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return r;
}

[[nodiscard]] constexpr int SaturatingSub(int a, int b) {
    int r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return r;
}

}  // namespace engine
