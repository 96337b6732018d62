#include <gtest/gtest.h>

#include <string>

#include "ads/mediation/ads_start.h"
#include "support/log_capture.h"

namespace {

using testing_support::LogTexts;

TEST(AdsStartProductName, TakesTheLastSegmentWithoutItsExtension) {
    struct Case {
        const char* in;
        const char* out;
        const char* line;  // the debug line, "" for none
    };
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
        testing_support::LogCapture log;
        EXPECT_EQ(ads::AdsStart::GetProductName(c.in), c.out);
        const auto lines = LogTexts();
        if (*c.line)
            EXPECT_EQ(lines, std::vector<std::string>{c.line});
        else
            EXPECT_TRUE(lines.empty());
    }
}

}  // namespace
