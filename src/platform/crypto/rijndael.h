#pragma once
// Rijndael with a 256-bit block (8 state columns, 14 rounds, row shifts 1, 3 and 4), as its
// authors published it; AES is the 128-bit-block subset and its libraries do not offer this
// width. Keys of 128, 192 or 256 bits; the envelope uses 256.
//
//   Rijndael256 cipher(key);            // 16, 24 or 32 bytes
//   cipher.EncryptBlock(in, out);       // 32 bytes each, in and out may alias
//   auto plain = CbcDecrypt(key, iv, cipherText);   // std::nullopt on bad length or padding

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace engine::crypto {

using Bytes = std::vector<uint8_t>;

class Rijndael256 {
  public:
    static constexpr size_t kBlockSize = 32;
    static constexpr int kRounds = 14;

    // key.size() must be 16, 24 or 32; anything else throws std::invalid_argument.
    explicit Rijndael256(std::span<const uint8_t> key);

    void EncryptBlock(const uint8_t* in, uint8_t* out) const;
    void DecryptBlock(const uint8_t* in, uint8_t* out) const;

  private:
    // 8 words per round key, rounds 0..14; the decryption keys are in the equivalent inverse
    // cipher's order (reversed, InvMixColumns applied to the inner ones).
    std::array<uint32_t, 8 * (kRounds + 1)> enc_{};
    std::array<uint32_t, 8 * (kRounds + 1)> dec_{};
};

// CBC with PKCS#7 padding to 32-byte blocks; iv is 32 bytes, key 16/24/32.
Bytes CbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                 std::span<const uint8_t> plain);
// nullopt when the length is not a positive multiple of 32, the padding is wrong or the key or
// vector has the wrong size.
[[nodiscard]] std::optional<Bytes> CbcDecrypt(std::span<const uint8_t> key,
                                              std::span<const uint8_t> iv,
                                              std::span<const uint8_t> cipher);

}  // namespace engine::crypto
