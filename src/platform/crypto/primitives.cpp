/*
 * Derives keys from passwords, produces random bytes and converts Base64 by way of libcrypto. The
 * functions share no state and can be called in any order. The library takes int lengths, so
 * derivation and random bytes refuse larger sizes, while the Base64 pair works in chunks. Failures
 * come back as an empty vector, false or nullopt, not as exceptions of their own.
 */
#include "platform/crypto/primitives.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <limits>

namespace engine::crypto {

std::vector<uint8_t> Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt,
                                    int iterations, size_t length) {
    std::vector<uint8_t> out(length);
    if (password.size() > size_t(std::numeric_limits<int>::max()) ||
        salt.size() > size_t(std::numeric_limits<int>::max()) ||
        length > size_t(std::numeric_limits<int>::max()))
        return {};
    if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt.data(),
                               static_cast<int>(salt.size()), iterations, static_cast<int>(length),
                               out.data()) != 1)
        return {};
    return out;
}

bool RandomBytes(std::span<uint8_t> out) {
    if (out.size() > size_t(std::numeric_limits<int>::max())) return false;
    return RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

std::string Base64Encode(std::span<const uint8_t> data) {
    std::string out;
    // EVP_EncodeBlock takes an int length: encode in chunks of whole 3-byte groups.
    constexpr size_t kChunk = 3 * (1 << 20);
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t off = 0; off < data.size(); off += kChunk) {
        size_t n = std::min(kChunk, data.size() - off);
        // EVP_EncodeBlock also writes a terminating zero that its result does not count: 4 input
        // bytes need 9 here, of which 8 are kept.
        std::string part((n + 2) / 3 * 4 + 1, '\0');
        int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(part.data()),
                                      data.data() + off, static_cast<int>(n));
        out.append(part.data(), static_cast<size_t>(written));
    }
    return out;
}

namespace {

bool InAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

}  // namespace

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        clean += c;
    }
    // Checked after whitespace is removed, so wrapped text passes. Empty text passes too and gives
    // an empty vector, not nullopt.
    if (clean.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    while (padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
    if (padding > 2) return std::nullopt;
    // Only the trailing "=" signs were counted as padding, so one anywhere else fails here.
    for (size_t i = 0; i + padding < clean.size(); ++i)
        if (!InAlphabet(clean[i])) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(clean.size() / 4 * 3);
    // EVP_DecodeBlock counts the bytes that "=" stands for in its result; they are dropped at the
    // end. Chunks of whole 4-character groups keep its int length in range.
    constexpr size_t kChunk = 4 * (1 << 20);
    for (size_t off = 0; off < clean.size(); off += kChunk) {
        // The cleaned length is a multiple of 4, so the last chunk also holds whole groups.
        size_t n = std::min(kChunk, clean.size() - off);
        std::vector<uint8_t> part(n / 4 * 3);
        int got =
            EVP_DecodeBlock(part.data(), reinterpret_cast<const unsigned char*>(clean.data() + off),
                            static_cast<int>(n));
        if (got < 0) return std::nullopt;
        out.insert(out.end(), part.begin(), part.begin() + got);
    }
    // "TQ==" decodes to 3 bytes with padding 2, which leaves the 1 real byte.
    out.resize(out.size() - padding);
    return out;
}

}  // namespace engine::crypto
