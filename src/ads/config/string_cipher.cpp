/*
 * Seals and opens text envelopes, and decodes UTF-8 strictly. Encrypt draws salt and vector in one
 * random block, derives the key from phrase and salt, and puts that block in front of the cipher
 * text. Decrypt cuts the same two pieces off again, so both depend on the same sizes and order.
 * IsValidUtf8 is Decrypt's last test and walks the text with DecodeUtf8.
 */
#include "ads/config/string_cipher.h"

#include <array>
#include <cstdint>

#include "platform/crypto/primitives.h"
#include "platform/crypto/rijndael.h"

namespace ads {
namespace {

constexpr size_t kSaltSize = 32;
constexpr size_t kIvSize = 32;
constexpr size_t kKeyBytes = StringCipher::Keysize / 8;

}  // namespace

uint32_t DecodeUtf8(std::string_view text, size_t at, size_t& len) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char c = s[at];
    len = 1;
    if (c < 0x80) return c;
    size_t n;
    uint32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
        // min is the smallest value that needs this length; C0 AF decodes to 0x2F, below 0x80, and
        // is refused as overlong.
        n = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 3, cp = c & 0x07, min = 0x10000;
    } else {
        return kNotUtf8;
    }
    // All n continuation bytes must exist before the loop reads them.
    if (text.size() - at <= n) return kNotUtf8;
    for (size_t i = 1; i <= n; ++i) {
        if ((s[at + i] & 0xC0) != 0x80) return kNotUtf8;
        // Each byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC, with len 3.
        cp = (cp << 6) | (s[at + i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kNotUtf8;
    len = n + 1;
    return cp;
}

bool IsValidUtf8(const std::string& text) {
    for (size_t at = 0, len = 0; at < text.size(); at += len)
        if (DecodeUtf8(text, at, len) == kNotUtf8) return false;
    return true;
}

std::string StringCipher::Encrypt(const std::string& plainText, const std::string& passPhrase) {
    std::array<uint8_t, kSaltSize + kIvSize> head{};
    if (!engine::crypto::RandomBytes(head)) return "";
    std::span<const uint8_t> salt(head.data(), kSaltSize);
    std::span<const uint8_t> iv(head.data() + kSaltSize, kIvSize);
    auto key = engine::crypto::Pbkdf2HmacSha1(passPhrase, salt, DerivationIterations, kKeyBytes);
    if (key.size() != kKeyBytes) return "";
    auto body = engine::crypto::CbcEncrypt(
        key, iv, std::span(reinterpret_cast<const uint8_t*>(plainText.data()), plainText.size()));
    engine::crypto::Bytes all(head.begin(), head.end());
    all.insert(all.end(), body.begin(), body.end());
    return engine::crypto::Base64Encode(all);
}

std::string StringCipher::Decrypt(const std::string& cipherText, const std::string& passPhrase) {
    auto bytes = engine::crypto::Base64Decode(cipherText);
    // The subspan calls below need these 64 bytes to be there.
    if (!bytes || bytes->size() < kSaltSize + kIvSize) return "";
    std::span<const uint8_t> all(*bytes);
    auto key = engine::crypto::Pbkdf2HmacSha1(passPhrase, all.subspan(0, kSaltSize),
                                              DerivationIterations, kKeyBytes);
    if (key.size() != kKeyBytes) return "";
    auto plain = engine::crypto::CbcDecrypt(key, all.subspan(kSaltSize, kIvSize),
                                            all.subspan(kSaltSize + kIvSize));
    if (!plain) return "";
    std::string text(plain->begin(), plain->end());
    // A wrong phrase can by chance leave valid padding, so the bytes are tested as well.
    if (!IsValidUtf8(text)) return "";
    return text;
}

}  // namespace ads
