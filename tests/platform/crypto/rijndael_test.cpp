/*
 * Checks the crypto primitives against published vectors and against libmcrypt as a second
 * implementation. Single blocks come first, then CBC with padding, then key derivation, Base64 and
 * random bytes. Random inputs come from generators with fixed seeds, so a failing round comes back
 * on the next run. libmcrypt adds no padding, so the CBC tests build the padded text themselves,
 * which also lets them produce malformed padding on purpose.
 */
#include "platform/crypto/rijndael.h"

#include <gtest/gtest.h>
#include <mcrypt.h>

#include <random>
#include <string>

#include "platform/crypto/primitives.h"

namespace {

using engine::crypto::Bytes;
using engine::crypto::Rijndael256;

// High half of the byte first, in capitals like the expected strings: 0x1F becomes "1F".
std::string ToHex(const Bytes& b) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (uint8_t x : b) s += {d[x >> 4], d[x & 15]};
    return s;
}

// Published answers for the 256-bit block: an all-zero block under an all-zero key, and the
// same block enciphered a second time (the first steps of the submission's known-answer chain).
TEST(Rijndael256, KnownAnswers) {
    struct Case {
        size_t keyBytes;
        // How often the block is enciphered, each time from the previous result.
        int times;
        const char* expected;
    };
    const Case cases[] = {
        {32, 1, "C6227E7740B7E53B5CB77865278EAB0726F62366D9AABAD908936123A1FC8AF3"},
        {32, 2, "9843E807319C32AD1EA3935EF56A2BA96E4BF19C30E47D88A2B97CBBF2E159E7"},
        {16, 1, "A693B288DF7DAE5B1757640276439230DB77C4CD7A871E24D6162E54AF434891"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Rijndael256 cipher(Bytes(c.keyBytes, 0));
        Bytes block(32, 0);
        // Input and output are the same buffer, so the cipher must cope with working in place. The
        // loop below undoes the same number of rounds and has to arrive at the starting block.
        for (int i = 0; i < c.times; ++i) cipher.EncryptBlock(block.data(), block.data());
        EXPECT_EQ(ToHex(block), c.expected);
        for (int i = 0; i < c.times; ++i) cipher.DecryptBlock(block.data(), block.data());
        EXPECT_EQ(block, Bytes(32, 0));
    }
}

TEST(Rijndael256, RejectsKeysOfOtherSizes) {
    // 15 and 33 lie right next to valid sizes, and 20 is a multiple of four that is still refused.
    // The accepted lengths used in these tests are 16, 24 and 32 bytes.
    for (size_t n : {0, 15, 20, 33}) EXPECT_THROW(Rijndael256(Bytes(n, 1)), std::invalid_argument);
}

// libmcrypt's rijndael-256 is an independent implementation of the same cipher.
class Mcrypt {
  public:
    // The library takes plain char pointers, hence the casts. A failed open is only remembered
    // here, so callers check ok() before Run.
    Mcrypt(const char* mode)
        : td_(mcrypt_module_open(const_cast<char*>("rijndael-256"), nullptr,
                                 const_cast<char*>(mode), nullptr)) {}
    ~Mcrypt() {
        if (td_ != MCRYPT_FAILED) mcrypt_module_close(td_);
    }
    bool ok() const { return td_ != MCRYPT_FAILED; }
    // The buffers are taken by value because the library overwrites data in place. Each run sets
    // up the key and vector and releases them again, so one open module serves many keys. An empty
    // iv is passed as null, as the ECB test does. The data must fill whole 32-byte blocks.
    Bytes Run(bool encrypt, Bytes key, Bytes iv, Bytes data) {
        EXPECT_EQ(mcrypt_generic_init(td_, key.data(), static_cast<int>(key.size()),
                                      iv.empty() ? nullptr : iv.data()),
                  0);
        if (encrypt)
            mcrypt_generic(td_, data.data(), static_cast<int>(data.size()));
        else
            mdecrypt_generic(td_, data.data(), static_cast<int>(data.size()));
        mcrypt_generic_deinit(td_);
        return data;
    }

  private:
    MCRYPT td_;
};

// Takes one draw from the caller's generator per byte, so adding or reordering calls changes the
// inputs that follow.
Bytes Random(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

TEST(Rijndael256, BlocksMatchLibmcryptForEveryKeySize) {
    Mcrypt ecb("ecb");
    ASSERT_TRUE(ecb.ok());
    std::mt19937 rng(7);
    for (size_t keyBytes : {16, 24, 32}) {
        for (int round = 0; round < 50; ++round) {
            Bytes key = Random(rng, keyBytes);
            Bytes block = Random(rng, 32);
            Rijndael256 cipher(key);
            Bytes ours(32);
            cipher.EncryptBlock(block.data(), ours.data());
            // Checks our encryption against the library; the decryption below is then checked by
            // getting the original block back.
            ASSERT_EQ(ours, ecb.Run(true, key, {}, block)) << keyBytes << " byte key";
            Bytes back(32);
            cipher.DecryptBlock(ours.data(), back.data());
            ASSERT_EQ(back, block);
        }
    }
}

TEST(Rijndael256, CbcMatchesLibmcryptOnRandomKeysVectorsAndLengths) {
    Mcrypt cbc("cbc");
    ASSERT_TRUE(cbc.ok());
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        Bytes key = Random(rng, 32), iv = Random(rng, 32);
        // Lengths run from 0 to 299, so empty input and exact multiples of the block can occur.
        Bytes plain = Random(rng, rng() % 300);
        Bytes ours = engine::crypto::CbcEncrypt(key, iv, plain);
        // There is always at least one byte of padding: 31 bytes give 32, but 32 bytes give 64.
        ASSERT_EQ(ours.size(), (plain.size() / 32 + 1) * 32);
        // mcrypt does no padding: give it our padded text and compare the cipher texts.
        const uint8_t pad = static_cast<uint8_t>(ours.size() - plain.size());
        // Each added byte holds the number of added bytes. A 40-byte text, for instance, grows to
        // 64 with 24 bytes of value 24.
        Bytes padded = plain;
        padded.resize(ours.size(), pad);
        ASSERT_EQ(ours, cbc.Run(true, key, iv, padded)) << plain.size() << " bytes";
        ASSERT_EQ(cbc.Run(false, key, iv, ours), padded);
        auto back = engine::crypto::CbcDecrypt(key, iv, ours);
        ASSERT_TRUE(back.has_value());
        ASSERT_EQ(*back, plain);
    }
}

TEST(Rijndael256, CbcDecryptRejectsBadLengthAndPadding) {
    Bytes key(32, 3), iv(32, 4);
    Bytes good = engine::crypto::CbcEncrypt(key, iv, Bytes(40, 'a'));
    // Even an empty text enciphers to one block, so empty input can't be valid.
    EXPECT_FALSE(engine::crypto::CbcDecrypt(key, iv, {}).has_value());
    EXPECT_FALSE(engine::crypto::CbcDecrypt(key, iv, Bytes(good.begin(), good.end() - 1)));
    // The vector must be as long as the block, 32 bytes, and not 16.
    EXPECT_FALSE(engine::crypto::CbcDecrypt(key, Bytes(16, 4), good));

    // Plain blocks enciphered without padding by libmcrypt: only a proper run of 1..32 equal
    // bytes naming its own length is padding.
    Mcrypt cbc("cbc");
    ASSERT_TRUE(cbc.ok());
    // Last bytes of a block, and whether they count as padding. 0 and 33 are out of range, 3 2 3
    // and 5 5 5 4 5 break the run, and a block made of 32 times 32 is padding throughout.
    const std::pair<Bytes, bool> tails[] = {
        {{0}, false},   {{33}, false},         {{3, 2, 3}, false}, {{5, 5, 5, 4, 5}, false},
        {{2, 2}, true}, {Bytes(32, 32), true},
    };
    for (const auto& [tail, valid] : tails) {
        // The filler 'x' has the value 120, above 32, so it can't be taken for padding.
        Bytes block(32, 'x');
        std::copy(tail.begin(), tail.end(), block.end() - tail.size());
        auto plain = engine::crypto::CbcDecrypt(key, iv, cbc.Run(true, key, iv, block));
        ASSERT_EQ(plain.has_value(), valid) << int(tail.back()) << " x" << tail.size();
        if (valid) {
            // Removing the tail leaves 30 bytes for 2 2 and none for the full block.
            EXPECT_EQ(plain->size(), 32 - tail.size());
        }
    }
}

TEST(Pbkdf2HmacSha1, Rfc6070Vectors) {
    struct Case {
        const char* password;
        const char* salt;
        int iterations;
        // SHA-1 yields 20 bytes, so the 25-byte case needs a second output block of which just 5
        // bytes are used.
        size_t length;
        const char* expected;
    };
    const Case cases[] = {
        {"password", "salt", 1, 20, "0C8F3569888F28555F1932429C21D7EF468CC74C"},
        {"password", "salt", 2, 20, "EA2AE9D11CA3B1BD03FC1E171440BBAFDAC4A33C"},
        {"password", "salt", 4096, 20, "4B1C0F64B4E1AC208BD70B3CC21A0C3054156920"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3D2EEC4FE41C849B80C8D83662C0E44A8B291A964CF2F07038"},
    };
    for (const auto& c : cases) {
        std::string salt = c.salt;
        auto out = engine::crypto::Pbkdf2HmacSha1(c.password, Bytes(salt.begin(), salt.end()),
                                                  c.iterations, c.length);
        EXPECT_EQ(ToHex(out), c.expected) << c.iterations;
    }
}

// The texts run through each remainder of three: one byte left over ends in two equals signs, two
// end in one, and none end without padding.
TEST(Base64, Rfc4648VectorsBothWays) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, coded] : cases) {
        Bytes bytes(plain.begin(), plain.end());
        EXPECT_EQ(engine::crypto::Base64Encode(bytes), coded);
        auto back = engine::crypto::Base64Decode(coded);
        ASSERT_TRUE(back.has_value()) << coded;
        EXPECT_EQ(*back, bytes) << coded;
    }
}

TEST(Base64, DecodeSkipsLineBreaksAndRejectsWhatIsNotBase64) {
    auto wrapped = engine::crypto::Base64Decode("Zm9v\r\nYmFy\n");
    ASSERT_TRUE(wrapped.has_value());
    EXPECT_EQ(std::string(wrapped->begin(), wrapped->end()), "foobar");
    // In order: an incomplete group, a foreign character, a group with only one data character,
    // data after padding, padding in front, a character of the URL alphabet, and padding in the
    // middle of the text.
    for (const char* bad : {"Zm9", "Zm9v!A==", "Z===", "Zg=a", "=Zg=", "Zm-v", "Zm9vYg==Zm9v"})
        EXPECT_FALSE(engine::crypto::Base64Decode(bad).has_value()) << bad;
}

TEST(RandomBytes, FillsAndDiffers) {
    Bytes a(32), b(32);
    ASSERT_TRUE(engine::crypto::RandomBytes(a));
    ASSERT_TRUE(engine::crypto::RandomBytes(b));
    // Two equal draws of 32 random bytes are so unlikely that equality would mean the buffers were
    // not filled randomly.
    EXPECT_NE(a, b);
}

}  // namespace
