/*
 * Tests the promotion screen at two levels: the function that turns an icon address into a product
 * name, and a loaded scene that reports events, shows text and opens a store page. The fixture
 * swaps analytics and store links for recorders, so the tests read back what was sent. Services,
 * ad configuration and product name are global, so the fixture sets them up before each scene test
 * and resets or restores them afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "ads/config/agame_utils.h"
#include "ads/config/quorvant_ads.h"
#include "ads/mediation/ads_start.h"
#include "platform/services/analytics.h"
#include "platform/services/services.h"
#include "platform/services/store_links.h"
#include "platform/ui/widgets.h"
#include "support/log_capture.h"
#include "support/world_fixture.h"

namespace {

using testing_support::LogTexts;

TEST(AdsStartProductName, TakesTheLastSegmentWithoutItsExtension) {
    struct Case {
        const char* in;
        const char* out;
        const char* line;  // the debug line, "" for none
    };
    // The expected log line gives the position just past the last dot, then the segment's length.
    // For `com.studio.racer.png` the dot is at 16, hence 17 and 20. Without a dot in the segment
    // the first number is 0 and the whole segment is kept. An address lacking either a slash or a
    // dot comes back unchanged and logs nothing.
    const Case cases[] = {
        {"https://promo.example/icons/com.studio.racer.png", "com.studio.racer",
         "lastpart-17getstringlenth20"},
        {"http://h/a.b/game.gif", "game", "lastpart-5getstringlenth8"},
        {"host/x.y.z", "x.y", "lastpart-4getstringlenth5"},
        {"no-slash.png", "no-slash.png", ""},
        {"no/dot/here", "no/dot/here", ""},
        {"", "", ""},
        // A "." only before the last "/": the last segment has no extension to drop.
        {"http://site.com/icon", "icon", "lastpart-0getstringlenth4"},
        {"http://site.com/", "", "lastpart-0getstringlenth0"},
        {"http://h/.hidden", "", "lastpart-1getstringlenth7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // One capture per case, as the check below expects this case's line and no other.
        testing_support::LogCapture log;
        EXPECT_EQ(ads::AdsStart::GetProductName(c.in), c.out);
        const auto lines = LogTexts();
        if (*c.line)
            EXPECT_EQ(lines, std::vector<std::string>{c.line});
        else
            EXPECT_TRUE(lines.empty());
    }
}

class AdTestScreen : public testing_support::WorldTest {
  protected:
    AdTestScreen() {
        engine::Services::Provide<engine::Analytics>(analytics);
        engine::Services::Provide<engine::StoreLinks>(links);
        ads::QuorvantAds::Reset();
        // Has to be saved before the next line overwrites it; the destructor puts it back.
        savedName = ads::AGameUtils::PRODUCT_NAME;
        ads::AGameUtils::PRODUCT_NAME = "Brawler Test";
    }
    ~AdTestScreen() override {
        engine::Services::Reset();
        ads::QuorvantAds::Reset();
        ads::AGameUtils::PRODUCT_NAME = savedName;
    }
    std::string MainText() { return Obj("/Text")->GetComponent<engine::Text>()->text; }

    // The fixture keeps its own pointer to each recorder, so a test can set flags on it and
    // inspect it after the screen has used it.
    std::shared_ptr<engine::RecordingAnalytics> analytics =
        std::make_shared<engine::RecordingAnalytics>();
    std::shared_ptr<engine::RecordingStoreLinks> links =
        std::make_shared<engine::RecordingStoreLinks>();
    std::string savedName;
};

TEST_F(AdTestScreen, ShowsTheProductAndOpensThePromotedGamesPage) {
    // Set before loading, because the events are checked after a single frame.
    analytics->facebookInitialized = true;
    LoadSceneJson("AdsTest", R"({"name": "AdsTest", "objects": [
      {"name": "Screen", "components": [{"type": "AdsStart", "maintext": "/Text"}]},
      {"name": "Text", "components": [{"type": "Text"}]}]})");
    Frames(1);
    EXPECT_EQ(analytics->facebookEvents,
              (std::vector<std::pair<std::string, double>>{{"Level-1", 1.0}}));
    EXPECT_EQ(analytics->flurryEvents, std::vector<std::string>{"Level Fail"});
    EXPECT_EQ(MainText(), "Brawler Test");
    EXPECT_FALSE(ads::AdsStart::onetime);

    // Every slot holds the same address, so the random pick is known.
    ads::QuorvantAds::arrpackages.fill("https://promo.example/icons/com.studio.racer.png");
    auto* screen = Obj("/Screen")->GetComponent<ads::AdsStart>();
    screen->printpackages();
    EXPECT_EQ(MainText(), "https://promo.example/icons/com.studio.racer.png");
    // The page comes from the address's last segment without `.png`, while the text above shows
    // the full address.
    EXPECT_EQ(links->opened,
              std::vector<std::string>{ads::AGameUtils::AppDetailsUrl("com.studio.racer")});
    EXPECT_TRUE(LogHas("printhttps://promo.example/icons/com.studio.racer.png"));

    // An empty slot names no game: nothing is opened.
    ads::QuorvantAds::arrpackages.fill(std::nullopt);
    screen->printpackages();
    EXPECT_EQ(MainText(), "");
    // The recorder still holds the first opening, so a count of 1 means the second call added
    // none.
    EXPECT_EQ(links->opened.size(), 1u);
}

}  // namespace
