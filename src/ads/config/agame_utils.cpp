/*
 * Fills the game's names and the envelope pass phrase at start, then builds store links and starts
 * analytics from the static fields. LoadNames sets only the product name, the package name and the
 * pass phrase. The developer name and Flurry id come from configuration document rows, so until
 * one is read moreAppsLink and initAnalytics work with empty strings.
 */
#include "ads/config/agame_utils.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/services/analytics.h"
#include "platform/services/services.h"
#include "platform/services/store_links.h"

namespace ads {
namespace {

// Keeps ASCII letters, digits and "-_.~" and writes each other byte as a percent sign and two hex
// digits, so "A B" becomes "A%20B".
std::string UrlEncode(const std::string& text) {
    std::string out;
    // The unsigned type matters: a signed byte 0xC3 would be sign-extended to FFFFFFC3 and cut to
    // "%FF" by the small buffer.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

void OpenLink(const std::string& url) {
    if (auto* links = engine::Services::Get<engine::StoreLinks>())
        links->Open(url);
    else
        engine::Debug::LogWarning("No store on this platform: " + url);
}

}  // namespace

std::string AGameUtils::PRODUCT_NAME;
std::string AGameUtils::PACKAGE_NAME;
std::string AGameUtils::MORE_APPS_DN;
std::string AGameUtils::FLURRY_ID;
std::string AGameUtils::Cipher_Passwords;

void AGameUtils::LoadNames() {
    PRODUCT_NAME = engine::Settings::GetString("productName", "");
    PACKAGE_NAME = engine::Settings::GetString("packageName", "");
    // Without a pass phrase (logged) no envelope opens, and each document read falls back then.
    (void)LoadCipherPasswords();
}

std::string AGameUtils::DefaultPassphraseFile() {
    // Installed and build-tree asset folders carry config/; the checkout's assets/ stands beside
    // it.
    const std::filesystem::path assets = engine::Application::assetPath();
    const std::filesystem::path candidates[] = {assets / "config/cipher-passphrase",
                                                assets / "../config/cipher-passphrase"};
    // With an error code the test reports an unreachable path as no file instead of throwing.
    std::error_code ec;
    for (const auto& file : candidates)
        if (std::filesystem::is_regular_file(file, ec)) return file.lexically_normal().string();
    // Neither file exists, but the caller still needs a path to name in its error line.
    return candidates[0].lexically_normal().string();
}

std::optional<std::string> AGameUtils::ReadPassphraseFile(const std::string& path) {
    // Bounded: a first line that never ends (/dev/zero) is no pass phrase, not a full memory.
    constexpr std::streamsize kMaxLine = 4096;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in) return std::nullopt;
    for (int c; (c = in.get()) != std::char_traits<char>::eof() && c != '\n';) {
        // Checked before the append, so 4096 bytes are accepted and one more, even a '\r', rejects
        // the file.
        if (static_cast<std::streamsize>(line.size()) == kMaxLine) return std::nullopt;
        line += static_cast<char>(c);
    }
    // A last line without a newline still counts; only an empty line at the end of the file is
    // refused here.
    if (in.bad() || (line.empty() && in.eof())) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Catches a blank first line, including one that held just a '\r'.
    if (line.empty()) return std::nullopt;
    return line;
}

bool AGameUtils::LoadCipherPasswords() {
    const char* env = std::getenv("BRAWLER_CIPHER_PASSPHRASE");
    // A variable set to an empty string counts as unset, so the file is tried next.
    if (env && *env) {
        Cipher_Passwords = env;
        return true;
    }
    const std::string file = DefaultPassphraseFile();
    if (auto phrase = ReadPassphraseFile(file)) {
        Cipher_Passwords = std::move(*phrase);
        return true;
    }
    // Drops the phrase of an earlier call, so a failed reload does not leave the old one in use.
    Cipher_Passwords.clear();
    engine::Debug::LogError("No envelope pass phrase: BRAWLER_CIPHER_PASSPHRASE is unset and " +
                            file + " cannot be read; configuration documents will not open");
    return false;
}

// Only the id is encoded; the prefix goes in as configured, so a settings value must already be a
// usable start of a URL.
std::string AGameUtils::AppDetailsUrl(const std::string& packageId) {
    return engine::Settings::GetString("storeAppDetailsPrefix",
                                       "https://play.google.com/store/apps/details?id=") +
           UrlEncode(packageId);
}

std::string AGameUtils::PublisherSearchUrl(const std::string& developerName) {
    return engine::Settings::GetString("storePublisherSearchPrefix",
                                       "https://play.google.com/store/search?q=pub:") +
           UrlEncode(developerName);
}

void AGameUtils::initAnalytics() {
    if (auto* analytics = engine::Services::Get<engine::Analytics>())
        analytics->FlurryStart(FLURRY_ID, FLURRY_ID);
}

void AGameUtils::rateUsLink() {
    OpenLink(AppDetailsUrl(PACKAGE_NAME));
}

void AGameUtils::moreAppsLink() {
    OpenLink(PublisherSearchUrl(MORE_APPS_DN));
}

}  // namespace ads
