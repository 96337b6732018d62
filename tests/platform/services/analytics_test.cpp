#include "platform/services/analytics.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/log.h"
#include "platform/services/services.h"

namespace {

using Event = std::pair<std::string, double>;

TEST(Analytics, AdEventGoesToFacebookOnlyOnceInitialisedAndAlwaysToFlurry) {
    engine::Services::Reset();
    engine::LogAdEvent("nobody listens");  // no service: nothing happens, nothing breaks

    auto fake = std::make_shared<engine::RecordingAnalytics>();
    engine::Services::Provide<engine::Analytics>(fake);
    engine::LogAdEvent("ADShow Admob");
    EXPECT_TRUE(fake->facebookEvents.empty());
    EXPECT_EQ(fake->flurryEvents, std::vector<std::string>{"ADShow Admob"});

    fake->FacebookInit(nullptr);
    engine::LogAdEvent("First Banner");
    EXPECT_EQ(fake->facebookEvents, (std::vector<Event>{{"First Banner", 1.0}}));
    EXPECT_EQ(fake->flurryEvents, (std::vector<std::string>{"ADShow Admob", "First Banner"}));
    engine::Services::Reset();
}

TEST(Analytics, DesktopWritesOneLinePerCall) {
    engine::Log::Clear();
    engine::DesktopAnalytics desktop;
    EXPECT_FALSE(desktop.FacebookIsInitialized());
    bool completed = false;
    desktop.FacebookInit([&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(desktop.FacebookIsInitialized());
    desktop.FlurryStart("ios-key", "android-key");
    desktop.FlurryLogEvent("Consent Check");
    std::vector<std::string> texts;
    for (const auto& line : engine::Log::Lines()) texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Analytics: Facebook initialised",
                         "Analytics: Flurry started (iOS key ios-key, Android key android-key)",
                         "Analytics: Flurry event Consent Check"}));
}

}  // namespace
