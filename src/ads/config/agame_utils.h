#pragma once
// The ad SDK's links and names: the game's own package and product, the store pages it opens.

#include <optional>
#include <string>

namespace ads {

struct AGameUtils {
    static std::string PRODUCT_NAME;
    static std::string PACKAGE_NAME;
    static std::string MORE_APPS_DN;  // the developer name for the more-games page
    static std::string FLURRY_ID;
    // The document envelope's pass phrase. A secret: never log, print or show it.
    static std::string Cipher_Passwords;

    // From the build settings ("productName", "packageName") and the pass phrase (below);
    // called once at start.
    static void LoadNames();

    // Cipher_Passwords from the environment (BRAWLER_CIPHER_PASSPHRASE) or else the pass-phrase
    // file. False, with a log line that names only the source, when neither gives one.
    [[nodiscard]] static bool LoadCipherPasswords();
    // The first line of a pass-phrase file (line end dropped); nullopt when it cannot be read, is
    // empty, or its first line runs past 4096 bytes.
    [[nodiscard]] static std::optional<std::string> ReadPassphraseFile(const std::string& path);
    // config/cipher-passphrase of the asset folder (installed, or the build's), else the one beside
    // it (a checkout's assets/): the value the packaged documents are made with.
    static std::string DefaultPassphraseFile();

    // Starts Flurry with FLURRY_ID as both its iOS and its Android key.
    static void initAnalytics();

    // The store's app-details page of PACKAGE_NAME.
    static void rateUsLink();
    // The store's publisher search for MORE_APPS_DN.
    static void moreAppsLink();

    // The links as they are opened (prefixes from the settings; the name is URL-encoded).
    static std::string AppDetailsUrl(const std::string& packageId);
    static std::string PublisherSearchUrl(const std::string& developerName);
};

}  // namespace ads
