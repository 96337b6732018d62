#pragma once
// The document envelope: Base64 of salt (32 bytes), vector (32 bytes) and the Rijndael-256 CBC
// cipher text of the UTF-8 plain text, keyed by PBKDF2-HMAC-SHA1 (1000 rounds) of the pass phrase
// and the salt. The game only opens envelopes; making them serves the document tools.

#include <cstdint>
#include <string>
#include <string_view>

namespace ads {

class StringCipher {
  public:
    static constexpr int Keysize = 256;  // bits
    static constexpr int DerivationIterations = 1000;

    // A fresh random salt and vector each time; "" only when the random source fails.
    static std::string Encrypt(const std::string& plainText, const std::string& passPhrase);
    // "" for anything that does not open: bad Base64, under 64 bytes, wrong phrase, bad padding,
    // plain bytes that are not UTF-8.
    static std::string Decrypt(const std::string& cipherText, const std::string& passPhrase);
};

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsValidUtf8(const std::string& text);

inline constexpr uint32_t kNotUtf8 = 0xFFFFFFFF;
// The code point that starts at byte `at` of `text` (at < size) and its length in bytes
// (1 when it is not UTF-8: overlong, a surrogate, past U+10FFFF or cut short).
uint32_t DecodeUtf8(std::string_view text, size_t at, size_t& len);

}  // namespace ads
