/*
 * Checks the store links, the analytics start and the pass phrase lookup of AGameUtils. The tests
 * put recording services into engine::Services, assign AGameUtils' static fields directly and then
 * read back what was recorded or loaded. All of this is process-wide state, so services, settings
 * and the environment variable are cleared or put back at the end of the tests that change them.
 */
#include "ads/config/agame_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/core/log.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include "platform/core/settings.h"
#include "platform/services/analytics.h"
#include "platform/services/services.h"
#include "platform/services/store_links.h"

namespace {

TEST(AGameUtils, LinksGoToTheStoreServiceWithEncodedNames) {
    engine::Settings::Clear();
    engine::Settings::Set("storeAppDetailsPrefix", "https://store.test/details?id=");
    auto links = std::make_shared<engine::RecordingStoreLinks>();
    engine::Services::Provide<engine::StoreLinks>(links);
    ads::AGameUtils::PACKAGE_NAME = "com.studio.game";
    ads::AGameUtils::MORE_APPS_DN = "Studio & Sons";

    ads::AGameUtils::rateUsLink();
    ads::AGameUtils::moreAppsLink();
    // The package name is appended to the configured prefix. The developer name is
    // percent-encoded, so the "&" in "Studio & Sons" becomes %26 and cannot begin a new query
    // parameter.
    EXPECT_EQ(links->opened,
              (std::vector<std::string>{
                  "https://store.test/details?id=com.studio.game",
                  "https://play.google.com/store/search?q=pub:Studio%20%26%20Sons"}));

    engine::Services::Reset();
    ads::AGameUtils::rateUsLink();  // no store: nothing to call, nothing breaks
    engine::Settings::Clear();
}

TEST(AGameUtils, InitAnalyticsStartsFlurryWithTheDocumentsKeyForBothPlatforms) {
    auto analytics = std::make_shared<engine::RecordingAnalytics>();
    engine::Services::Provide<engine::Analytics>(analytics);
    ads::AGameUtils::FLURRY_ID = "FLURRY-KEY-1";
    ads::AGameUtils::initAnalytics();
    // One start with a pair of keys, and the single FLURRY_ID must fill both halves.
    EXPECT_EQ(analytics->flurryStarts,
              (std::vector<std::pair<std::string, std::string>>{{"FLURRY-KEY-1", "FLURRY-KEY-1"}}));
    engine::Services::Reset();
    ads::AGameUtils::initAnalytics();  // no analytics service: nothing to start
    ads::AGameUtils::FLURRY_ID.clear();
}

using testing_support::LogHas;

TEST(AGameUtils, PassPhraseComesFromTheEnvironmentElseTheRepositoryFile) {
    using ads::AGameUtils;
    const char* saved = std::getenv("BRAWLER_CIPHER_PASSPHRASE");
    // Copied at once, because a later setenv may invalidate the pointer getenv returned.
    // Afterwards `saved` serves only as a was-it-set flag.
    const std::string restore = saved ? saved : "";

    setenv("BRAWLER_CIPHER_PASSPHRASE", "Env-phrase-00001", 1);
    ASSERT_TRUE(AGameUtils::LoadCipherPasswords());
    EXPECT_EQ(AGameUtils::Cipher_Passwords, "Env-phrase-00001");

    unsetenv("BRAWLER_CIPHER_PASSPHRASE");
    // With the variable gone the phrase must come from the default file, so this test needs that
    // file to exist and hold a 16-character first line.
    ASSERT_TRUE(AGameUtils::LoadCipherPasswords());
    auto fromFile = AGameUtils::ReadPassphraseFile(AGameUtils::DefaultPassphraseFile());
    ASSERT_TRUE(fromFile.has_value());
    EXPECT_TRUE(AGameUtils::Cipher_Passwords == *fromFile);  // not printed on failure
    EXPECT_EQ(AGameUtils::Cipher_Passwords.size(), 16u);
    // Loading must not have written the phrase to the log.
    EXPECT_FALSE(LogHas(AGameUtils::Cipher_Passwords));

    if (saved) setenv("BRAWLER_CIPHER_PASSPHRASE", restore.c_str(), 1);
}

TEST(AGameUtils, PassPhraseFileIsItsFirstLine) {
    testing_support::TempDir temp;
    // A "\r" before the line end is dropped too. An empty first line gives no phrase even when
    // text follows it, the same result as an empty or missing file.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"abc\n", "abc"},   {"abc\r\nsecond\n", "abc"}, {"abc", "abc"},
        {"", std::nullopt}, {"\nabc\n", std::nullopt},
    };
    for (const auto& [content, expected] : cases) {
        EXPECT_EQ(ads::AGameUtils::ReadPassphraseFile(temp.Write("p", content)), expected)
            << content;
    }
    EXPECT_EQ(ads::AGameUtils::ReadPassphraseFile(temp.path() + "/missing"), std::nullopt);
}

}  // namespace
