#pragma once
// The primitives libcrypto gives us: PBKDF2-HMAC-SHA1, the secure random source, Base64.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::crypto {

// RFC 2898 PBKDF2 with HMAC-SHA1; `length` bytes of output (empty on a libcrypto failure).
[[nodiscard]] std::vector<uint8_t> Pbkdf2HmacSha1(std::string_view password,
                                                  std::span<const uint8_t> salt, int iterations,
                                                  size_t length);

// Fills `out` from the system's cryptographic source; false when it cannot.
[[nodiscard]] bool RandomBytes(std::span<uint8_t> out);

// Standard alphabet with "=" padding, no line breaks.
std::string Base64Encode(std::span<const uint8_t> data);
// Standard alphabet with padding. Spaces, tabs and line breaks are skipped (documents are often
// saved with a final newline or wrapped); anything else outside the alphabet, misplaced "=" or a
// length that is not a multiple of 4 gives nullopt.
[[nodiscard]] std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace engine::crypto
