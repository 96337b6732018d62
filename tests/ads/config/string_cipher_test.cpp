/*
 * Tests text encryption against the envelope layout: 32 bytes of salt, 32 of initialisation
 * vector, then cipher text in 32-byte blocks, all in Base64. Encrypt and Decrypt are run against
 * each other, and Decrypt alone against envelopes that a helper builds from the crypto primitives,
 * so a layout mistake shared by both directions still shows. Failures are expected as empty text,
 * so a caller can't tell one from an encrypted empty string. UTF-8 validation is tested directly
 * as well as through Decrypt.
 */
#include "ads/config/string_cipher.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/primitives.h"
#include "platform/crypto/rijndael.h"

namespace {

using ads::StringCipher;
using engine::crypto::Bytes;

const std::string kPhrase = "test-phrase-0123";

// An envelope made by hand from the parts, so the layout is checked independently of Encrypt.
std::string Envelope(const Bytes& plain, const std::string& phrase, Bytes salt, Bytes iv) {
    // The 1000 rounds and the 32-byte key must match what Decrypt derives, or no envelope made
    // here would open.
    auto key = engine::crypto::Pbkdf2HmacSha1(phrase, salt, 1000, 32);
    Bytes all = salt;
    all.insert(all.end(), iv.begin(), iv.end());
    auto body = engine::crypto::CbcEncrypt(key, iv, plain);
    all.insert(all.end(), body.begin(), body.end());
    return engine::crypto::Base64Encode(all);
}

TEST(StringCipher, RoundTripKeepsNonAsciiTextAndEachEnvelopeIsFresh) {
    for (const std::string& text : {std::string(""), std::string("<IDs AppID=\"x\"/>"),
                                    std::string("Grüße, ниндзя, 忍者 🥊\r\nline two"),
                                    std::string(32, 'a'), std::string(5000, 'z')}) {
        std::string a = StringCipher::Encrypt(text, kPhrase);
        std::string b = StringCipher::Encrypt(text, kPhrase);
        EXPECT_NE(a, b);
        EXPECT_EQ(StringCipher::Decrypt(a, kPhrase), text);
        EXPECT_EQ(StringCipher::Decrypt(b, kPhrase), text);
        auto raw = engine::crypto::Base64Decode(a);
        ASSERT_TRUE(raw.has_value());
        // Padding adds at least one byte, so a full last block gains another: 0 characters give 64
        // + 32 = 96 bytes, 32 give 64 + 64 = 128.
        EXPECT_EQ(raw->size(), 64 + (text.size() / 32 + 1) * 32);
    }
}

TEST(StringCipher, OpensAnEnvelopeLaidOutAsSaltVectorCipherText) {
    std::string text = "salt first, then the vector";
    Bytes salt(32), iv(32);
    // Salt runs 0 to 31 and vector 200 down to 169, so they share no byte and swapping them would
    // be noticed.
    for (int i = 0; i < 32; ++i) salt[i] = uint8_t(i), iv[i] = uint8_t(200 - i);
    std::string env = Envelope(Bytes(text.begin(), text.end()), kPhrase, salt, iv);
    EXPECT_EQ(StringCipher::Decrypt(env, kPhrase), text);
    EXPECT_EQ(StringCipher::Decrypt(env + "\n", kPhrase), text);  // a saved file's final newline
}

TEST(StringCipher, EveryFailureGivesEmptyText) {
    const std::string good = StringCipher::Encrypt("<IDs/>", kPhrase);
    std::string flipped = good;
    // Six bytes of text make a 96-byte envelope, 128 characters long. Character 100 starts byte
    // 75, and the cipher text is bytes 64 to 95.
    flipped[100] = flipped[100] == 'A' ? 'B' : 'A';  // inside the last cipher block
    const Bytes salt(32, 1), iv(32, 2);
    const std::pair<std::string, std::string> cases[] = {
        {"not base64 at all!", kPhrase},
        {"site-info", kPhrase},
        {engine::crypto::Base64Encode(Bytes(63, 9)), kPhrase},       // under 64 bytes
        {engine::crypto::Base64Encode(Bytes(64, 9)), kPhrase},       // no cipher text
        {engine::crypto::Base64Encode(Bytes(64 + 31, 9)), kPhrase},  // not whole blocks
        {good, "wrong-phrase-000"},
        {good, ""},
        {flipped, kPhrase},
        {good.substr(0, good.size() - 4), kPhrase},
        {Envelope(Bytes{'o', 'k', 0xC3, 0x28}, kPhrase, salt, iv), kPhrase},  // bad UTF-8
        {Envelope(Bytes{0xED, 0xA0, 0x80}, kPhrase, salt, iv), kPhrase},      // a surrogate
        {"", kPhrase},
    };
    for (const auto& [cipher, phrase] : cases)
        EXPECT_EQ(StringCipher::Decrypt(cipher, phrase), "") << cipher.substr(0, 40);
}

TEST(IsValidUtf8, AcceptsWellFormedAndRejectsTheRest) {
    // The rejected entries include overlong forms, a surrogate, a value past U+10FFFF and cut
    // sequences. The NUL entry needs its explicit length, since a plain literal would end before
    // it.
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},         {"\xC3\xA9", true},          {"\xF0\x9F\xA5\x8A", true},
        {"\xC3", false},         {"\xC0\xAF", false},         {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\x80", false},
        {"\xFF", false},         {"a\xE2\x82", false},        {std::string("\0", 1), true},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(ads::IsValidUtf8(text), ok) << text;
}

}  // namespace
