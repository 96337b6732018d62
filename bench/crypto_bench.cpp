#include <benchmark/benchmark.h>
#include <mcrypt.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ads/config/agame_utils.h"
#include "ads/config/quorvant_ads.h"
#include "ads/config/string_cipher.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/crypto/rijndael.h"

namespace {

using engine::crypto::Bytes;

constexpr size_t kMiB = 1 << 20;

struct CbcInput {
    Bytes key, iv, cipher;
    CbcInput() : key(32), iv(32) {
        std::mt19937 rng(5);
        for (auto& b : key) b = static_cast<uint8_t>(rng());
        for (auto& b : iv) b = static_cast<uint8_t>(rng());
        // One block short of 1 MiB of text: the padding block makes the cipher text 1 MiB.
        Bytes plain(kMiB - 32);
        for (auto& b : plain) b = static_cast<uint8_t>(rng());
        cipher = engine::crypto::CbcEncrypt(key, iv, plain);
    }
};

const CbcInput& Input() {
    static const CbcInput input;
    return input;
}

void BM_Rijndael256CbcDecrypt1MiB_Ours(benchmark::State& state) {
    const auto& in = Input();
    for (auto _ : state) {
        auto plain = engine::crypto::CbcDecrypt(in.key, in.iv, in.cipher);
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.cipher.size()));
}
BENCHMARK(BM_Rijndael256CbcDecrypt1MiB_Ours)->Unit(benchmark::kMillisecond);

// The same work through libmcrypt: a copy to decipher in place (ours also writes a new buffer)
// and the key set-up per run, as ours does.
void BM_Rijndael256CbcDecrypt1MiB_Libmcrypt(benchmark::State& state) {
    const auto& in = Input();
    MCRYPT td = mcrypt_module_open(const_cast<char*>("rijndael-256"), nullptr,
                                   const_cast<char*>("cbc"), nullptr);
    if (td == MCRYPT_FAILED) {
        state.SkipWithError("libmcrypt has no rijndael-256");
        return;
    }
    Bytes buffer(in.cipher.size());
    for (auto _ : state) {
        std::memcpy(buffer.data(), in.cipher.data(), buffer.size());
        mcrypt_generic_init(td, const_cast<uint8_t*>(in.key.data()), 32,
                            const_cast<uint8_t*>(in.iv.data()));
        mdecrypt_generic(td, buffer.data(), static_cast<int>(buffer.size()));
        mcrypt_generic_deinit(td);
        benchmark::DoNotOptimize(buffer.data());
    }
    mcrypt_module_close(td);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.cipher.size()));
}
BENCHMARK(BM_Rijndael256CbcDecrypt1MiB_Libmcrypt)->Unit(benchmark::kMillisecond);

// What the splash scene does with the packaged document: open the envelope (1000 PBKDF2
// rounds dominate) and read the XML into the configuration state.
void BM_OpenPackagedDocument(benchmark::State& state) {
    engine::Log::SetEcho(false);
    if (!ads::AGameUtils::LoadCipherPasswords()) {
        state.SkipWithError("no pass phrase");
        return;
    }
    std::ifstream file(engine::Application::streamingAssetsPath() + "/brwUserDetails.xml",
                       std::ios::binary);
    const std::string envelope{std::istreambuf_iterator<char>(file), {}};
    if (ads::StringCipher::Decrypt(envelope, ads::AGameUtils::Cipher_Passwords).empty()) {
        state.SkipWithError("the packaged document does not open");
        return;
    }
    for (auto _ : state) {
        ads::QuorvantAds::Reset();
        ads::AdIDs::Reset();
        const std::string text =
            ads::StringCipher::Decrypt(envelope, ads::AGameUtils::Cipher_Passwords);
        benchmark::DoNotOptimize(ads::QuorvantAds::temp_parsingxml(text));
        engine::Log::Clear();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * envelope.size()));
}
BENCHMARK(BM_OpenPackagedDocument)->Unit(benchmark::kMicrosecond);

// The envelope alone, to show the share of the key derivation.
void BM_OpenEnvelopeOnly(benchmark::State& state) {
    const std::string phrase = "bench-phrase-001";
    const std::string envelope = ads::StringCipher::Encrypt(std::string(4096, 'x'), phrase);
    for (auto _ : state) benchmark::DoNotOptimize(ads::StringCipher::Decrypt(envelope, phrase));
}
BENCHMARK(BM_OpenEnvelopeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
