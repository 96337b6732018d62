#pragma once
// The document envelope: Base64 of salt (32 bytes), vector (32 bytes) and the Rijndael-256 CBC
// cipher text of the UTF-8 plain text, keyed by PBKDF2-HMAC-SHA1 (1000 rounds) of the pass phrase
// and the salt. The game only opens envelopes; making them serves the document tools.

#include <string>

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

}  // namespace ads
