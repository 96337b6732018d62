/*
 * Implements the Rijndael block cipher for 32-byte blocks and CBC mode with padding on top of it.
 * Lookup tables built at compile time merge byte substitution with column mixing, so an inner
 * round is four lookups and a key XOR per column. The constructor expands the key once into
 * separate encryption and decryption schedules, and the block functions only read them. CbcEncrypt
 * and CbcDecrypt build a cipher for each call and chain the blocks through it.
 */
#include "platform/crypto/rijndael.h"

#include <cstring>
#include <stdexcept>

namespace engine::crypto {
namespace {

// Doubles a value in GF(2^8). When the top bit falls out, 0x1B is folded back in: 0x80 becomes
// 0x1B.
constexpr uint8_t Xtime(uint8_t a) {
    return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
}

// Multiplies in the same field by shift and add: for b = 3 the result is a ^ Xtime(a).
constexpr uint8_t Mul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a = Xtime(a);
        b >>= 1;
    }
    return r;
}

constexpr uint8_t Rotl8(uint8_t x, int n) {
    return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

// Rotation by 0 is handled apart because shifting a 32-bit value by 32 is undefined.
constexpr uint32_t Ror32(uint32_t x, int n) {
    return n == 0 ? x : (x >> n) | (x << (32 - n));
}

// Tables te and td hold a substituted byte already multiplied by its mixing column, one table for
// each row of the state.
struct Tables {
    uint8_t sbox[256];
    uint8_t inv[256];
    uint32_t te[4][256];
    uint32_t td[4][256];
};

// S-box by walking the multiplicative group with generator 3 (p) and its inverse (q).
constexpr Tables MakeTables() {
    Tables t{};
    uint8_t p = 1, q = 1;
    do {
        // p is multiplied by 3 and q divided by 3, so p * q stays 1 and q is the inverse that the
        // S-box entry of p needs.
        p = static_cast<uint8_t>(p ^ Xtime(p));
        q = static_cast<uint8_t>(q ^ (q << 1));
        q = static_cast<uint8_t>(q ^ (q << 2));
        q = static_cast<uint8_t>(q ^ (q << 4));
        if (q & 0x80) q ^= 0x09;
        uint8_t x = static_cast<uint8_t>(q ^ Rotl8(q, 1) ^ Rotl8(q, 2) ^ Rotl8(q, 3) ^ Rotl8(q, 4));
        t.sbox[p] = static_cast<uint8_t>(x ^ 0x63);
    } while (p != 1);
    // Zero has no inverse and the loop never reaches it, so its entry is set by hand.
    t.sbox[0] = 0x63;
    for (int i = 0; i < 256; ++i) t.inv[t.sbox[i]] = static_cast<uint8_t>(i);
    for (int i = 0; i < 256; ++i) {
        uint8_t s = t.sbox[i];
        // Entry 0 has s = 0x63, giving 2s = 0xC6 and 3s = 0xA5, so e = 0xC66363A5.
        uint32_t e = (uint32_t(Mul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) |
                     uint32_t(Mul(s, 3));
        uint8_t v = t.inv[i];
        uint32_t d = (uint32_t(Mul(v, 14)) << 24) | (uint32_t(Mul(v, 9)) << 16) |
                     (uint32_t(Mul(v, 13)) << 8) | uint32_t(Mul(v, 11));
        // Table k is table 0 turned right by k bytes; te[1][0] is 0xA5C66363.
        for (int k = 0; k < 4; ++k) {
            t.te[k][i] = Ror32(e, 8 * k);
            t.td[k][i] = Ror32(d, 8 * k);
        }
    }
    return t;
}

constexpr Tables T = MakeTables();

// Big-endian: row 0 of a column sits in the top byte, which is the order the tables and round
// macros expect.
inline uint32_t Load(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void Store(uint32_t w, uint8_t* p) {
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

inline uint32_t SubWord(uint32_t w) {
    return (uint32_t(T.sbox[w >> 24]) << 24) | (uint32_t(T.sbox[(w >> 16) & 0xff]) << 16) |
           (uint32_t(T.sbox[(w >> 8) & 0xff]) << 8) | T.sbox[w & 0xff];
}

constexpr size_t kWords = 8;  // state columns

}  // namespace

Rijndael256::Rijndael256(std::span<const uint8_t> key) {
    const size_t nk = key.size() / 4;
    if (key.size() != 16 && key.size() != 24 && key.size() != 32)
        throw std::invalid_argument("Rijndael key must be 16, 24 or 32 bytes");
    for (size_t i = 0; i < nk; ++i) enc_[i] = Load(key.data() + 4 * i);
    // 120 words from as few as 4 key words: up to 29 round constants, where AES needs 10.
    uint8_t rcon = 1;
    for (size_t i = nk; i < enc_.size(); ++i) {
        uint32_t temp = enc_[i - 1];
        if (i % nk == 0) {
            // The word is turned left by one byte, substituted, and the round constant goes into
            // its top byte.
            temp = SubWord((temp << 8) | (temp >> 24)) ^ (uint32_t(rcon) << 24);
            // Doubling in the field carries the constants on past 0x80, to 0x1B and then 0x36.
            rcon = Xtime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            // Only 8-word keys get this extra substitution, halfway between two constants: at
            // words 12, 20 and so on.
            temp = SubWord(temp);
        }
        enc_[i] = enc_[i - nk] ^ temp;
    }
    // Equivalent inverse cipher: round keys in reverse, InvMixColumns on the inner rounds.
    for (int r = 0; r <= kRounds; ++r) {
        for (size_t c = 0; c < kWords; ++c) {
            uint32_t w = enc_[(kRounds - r) * kWords + c];
            if (r != 0 && r != kRounds) {
                // The td tables undo the S-box as part of their lookup, so substituting first
                // cancels that and leaves only the inverse column mixing.
                w = T.td[0][T.sbox[w >> 24]] ^ T.td[1][T.sbox[(w >> 16) & 0xff]] ^
                    T.td[2][T.sbox[(w >> 8) & 0xff]] ^ T.td[3][T.sbox[w & 0xff]];
            }
            dec_[r * kWords + c] = w;
        }
    }
}

// One inner round from `s` into `t`. Row r of column c comes from column c + shift(r) when
// enciphering (shifts 1, 3, 4 for rows 1..3 with 8 columns) and from c - shift(r) when
// deciphering; the loops are unrolled so every index is a constant.
#define BRAWLER_RIJNDAEL_ROUND(tab, t, s, rk, o1, o2, o3)              \
    _Pragma("GCC unroll 8") for (size_t c = 0; c < kWords; ++c) t[c] = \
        tab[0][s[c] >> 24] ^ tab[1][(s[(c + o1) & 7] >> 16) & 0xff] ^  \
        tab[2][(s[(c + o2) & 7] >> 8) & 0xff] ^ tab[3][s[(c + o3) & 7] & 0xff] ^ rk[c]

// The last round substitutes and shifts without mixing, so it takes plain byte boxes and writes
// the result straight to the output.
#define BRAWLER_RIJNDAEL_LAST(box, s, rk, out, o1, o2, o3)             \
    _Pragma("GCC unroll 8") for (size_t c = 0; c < kWords; ++c)        \
        Store(((uint32_t(box[s[c] >> 24]) << 24) |                     \
               (uint32_t(box[(s[(c + o1) & 7] >> 16) & 0xff]) << 16) | \
               (uint32_t(box[(s[(c + o2) & 7] >> 8) & 0xff]) << 8) |   \
               uint32_t(box[s[(c + o3) & 7] & 0xff])) ^                \
                  rk[c],                                               \
              out + 4 * c)

void Rijndael256::EncryptBlock(const uint8_t* in, uint8_t* out) const {
    uint32_t s[kWords], t[kWords];
    const uint32_t* rk = enc_.data();
    // The whole input is read into local words before any output is written, which is what lets
    // both point to the same block.
    for (size_t c = 0; c < kWords; ++c) s[c] = Load(in + 4 * c) ^ rk[c];
    // Rounds 1..12 in pairs, then 13 and the last one (no column mixing).
    for (int r = 1; r < kRounds - 1; r += 2) {
        // The state alternates between s and t, so no copy is needed between rounds.
        BRAWLER_RIJNDAEL_ROUND(T.te, t, s, (rk + kWords), 1, 3, 4);
        BRAWLER_RIJNDAEL_ROUND(T.te, s, t, (rk + 2 * kWords), 1, 3, 4);
        rk += 2 * kWords;
    }
    // After six pairs rk stands at the key of round 12; this moves it to round 13.
    rk += kWords;
    BRAWLER_RIJNDAEL_ROUND(T.te, t, s, rk, 1, 3, 4);
    rk += kWords;
    BRAWLER_RIJNDAEL_LAST(T.sbox, t, rk, out, 1, 3, 4);
}

void Rijndael256::DecryptBlock(const uint8_t* in, uint8_t* out) const {
    uint32_t s[kWords], t[kWords];
    const uint32_t* rk = dec_.data();
    for (size_t c = 0; c < kWords; ++c) s[c] = Load(in + 4 * c) ^ rk[c];
    for (int r = 1; r < kRounds - 1; r += 2) {
        // Offsets 7, 5 and 4 are the shifts 1, 3 and 4 taken backwards modulo 8 columns.
        BRAWLER_RIJNDAEL_ROUND(T.td, t, s, (rk + kWords), 7, 5, 4);
        BRAWLER_RIJNDAEL_ROUND(T.td, s, t, (rk + 2 * kWords), 7, 5, 4);
        rk += 2 * kWords;
    }
    rk += kWords;
    BRAWLER_RIJNDAEL_ROUND(T.td, t, s, rk, 7, 5, 4);
    rk += kWords;
    BRAWLER_RIJNDAEL_LAST(T.inv, t, rk, out, 7, 5, 4);
}

#undef BRAWLER_RIJNDAEL_ROUND
#undef BRAWLER_RIJNDAEL_LAST

namespace {

bool ValidKeyAndIv(std::span<const uint8_t> key, std::span<const uint8_t> iv) {
    return (key.size() == 16 || key.size() == 24 || key.size() == 32) &&
           iv.size() == Rijndael256::kBlockSize;
}

}  // namespace

Bytes CbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                 std::span<const uint8_t> plain) {
    if (!ValidKeyAndIv(key, iv)) throw std::invalid_argument("bad Rijndael key or vector size");
    constexpr size_t B = Rijndael256::kBlockSize;
    const Rijndael256 cipher(key);
    // 40 bytes get 24 bytes of padding and make 64; 32 bytes get another 32 and also make 64.
    const size_t pad = B - plain.size() % B;  // 1..32: a full block when already aligned
    Bytes out(plain.size() + pad);
    std::memcpy(out.data(), plain.data(), plain.size());
    std::memset(out.data() + plain.size(), static_cast<int>(pad), pad);
    uint8_t chain[B];
    std::memcpy(chain, iv.data(), B);
    for (size_t off = 0; off < out.size(); off += B) {
        uint8_t* block = out.data() + off;
        for (size_t i = 0; i < B; ++i) block[i] ^= chain[i];
        cipher.EncryptBlock(block, block);
        // The encrypted block is mixed into the next plain block, so blocks must be done in order.
        std::memcpy(chain, block, B);
    }
    return out;
}

std::optional<Bytes> CbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                std::span<const uint8_t> cipherText) {
    constexpr size_t B = Rijndael256::kBlockSize;
    if (!ValidKeyAndIv(key, iv) || cipherText.empty() || cipherText.size() % B != 0)
        return std::nullopt;
    const Rijndael256 cipher(key);
    Bytes out(cipherText.size());
    const uint8_t* chain = iv.data();
    for (size_t off = 0; off < cipherText.size(); off += B) {
        uint8_t* block = out.data() + off;
        cipher.DecryptBlock(cipherText.data() + off, block);
        for (size_t i = 0; i < B; ++i) block[i] ^= chain[i];
        // Points into the input, which is not modified, so the previous encrypted block needs no
        // copy.
        chain = cipherText.data() + off;
    }
    // The input was checked to be non-empty, so a last byte exists.
    const uint8_t pad = out.back();
    if (pad == 0 || pad > B) return std::nullopt;
    uint8_t diff = 0;
    // A last byte of 3 requires the last three bytes all to be 3. Differences are gathered over
    // the whole padding before the decision.
    for (size_t i = out.size() - pad; i < out.size(); ++i) diff |= out[i] ^ pad;
    if (diff) return std::nullopt;
    out.resize(out.size() - pad);
    return out;
}

}  // namespace engine::crypto
