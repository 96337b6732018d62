// Fuzz target for the document envelope: any text given to StringCipher::Decrypt must give the
// plain text or "", never a crash, a hang or a sanitizer report. The seed envelopes are made
// with the phrase below, so mutations reach the cipher, the padding and the UTF-8 check; the
// raw bytes also go straight to CBC decryption for inputs that are not Base64.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ads/config/string_cipher.h"
#include "platform/crypto/rijndael.h"

namespace {
const std::string kPhrase = "fuzz-phrase-0001";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string plain = ads::StringCipher::Decrypt(text, kPhrase);
    if (!plain.empty()) {
        // Whatever opens is UTF-8 and survives a round trip.
        if (!ads::IsValidUtf8(plain)) std::abort();
        if (ads::StringCipher::Decrypt(ads::StringCipher::Encrypt(plain, kPhrase), kPhrase) !=
            plain)
            std::abort();
    }
    if (size >= 64) {
        const uint8_t* key = data;
        const uint8_t* iv = data + 32;
        auto out = engine::crypto::CbcDecrypt({key, 32}, {iv, 32}, {data + 64, size - 64});
        if (out && out->size() >= size - 64) std::abort();  // padding always removes a byte
    }
    return 0;
}
