#pragma once
// Preconditions the code trusts its callers on. A broken one is a bug in the caller, not bad
// input: the sanitizer build stops on it (one line naming the condition and the place, then
// abort), so a test or fuzz run points at it at once; the other builds write that line as a loud
// error (tests turn it into a failure) and the function takes its fallback, as it would for bad
// input. Input from files, the network or the player is checked as such, never with Expect.
//
//   if (!Expect(!done_, "a request finishes once")) return;

#include <source_location>
#include <string_view>

namespace engine {

// The sanitizer and fuzz builds, as g++ and clang tell them.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kExpectAborts = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kExpectAborts = true;
#else
inline constexpr bool kExpectAborts = false;
#endif
#else
inline constexpr bool kExpectAborts = false;
#endif

namespace detail {
void ExpectFailed(std::string_view what, const std::source_location& where);
}

// `ok`, for the caller's fallback; reports `what` when it is false.
inline bool Expect(bool ok, std::string_view what,
                   const std::source_location& where = std::source_location::current()) {
    if (ok) [[likely]]
        return true;
    detail::ExpectFailed(what, where);
    return false;
}

}  // namespace engine
