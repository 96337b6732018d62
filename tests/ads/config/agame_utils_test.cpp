#include "ads/config/agame_utils.h"

#include <gtest/gtest.h>

#include "platform/core/settings.h"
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
    EXPECT_EQ(links->opened,
              (std::vector<std::string>{
                  "https://store.test/details?id=com.studio.game",
                  "https://play.google.com/store/search?q=pub:Studio%20%26%20Sons"}));

    engine::Services::Reset();
    ads::AGameUtils::rateUsLink();  // no store: nothing to call, nothing breaks
    engine::Settings::Clear();
}

}  // namespace
