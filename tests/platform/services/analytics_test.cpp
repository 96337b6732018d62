#include "platform/services/analytics.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/services/services.h"
#include "support/log_capture.h"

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

    // A null completion callback is accepted.
    fake->FacebookInit(nullptr);
    engine::LogAdEvent("First Banner");
    // The event sent before initialisation is not kept back and delivered later. LogAdEvent takes
    // only a name, so the 1.0 is the value it supplies.
    EXPECT_EQ(fake->facebookEvents, (std::vector<Event>{{"First Banner", 1.0}}));
    EXPECT_EQ(fake->flurryEvents, (std::vector<std::string>{"ADShow Admob", "First Banner"}));
    engine::Services::Reset();
}

TEST(Analytics, DesktopWritesOneLinePerCall) {
    testing_support::LogCapture capture;
    engine::DesktopAnalytics desktop;
    EXPECT_FALSE(desktop.FacebookIsInitialized());
    bool completed = false;
    // The callback has run by the time the call returns, so a local captured by reference is
    // enough.
    desktop.FacebookInit([&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(desktop.FacebookIsInitialized());
    desktop.FlurryStart("ios-key", "android-key");
    desktop.FlurryLogEvent("Consent Check");
    EXPECT_EQ(testing_support::LogTexts(),
              (std::vector<std::string>{
                  "Analytics: Facebook initialised",
                  "Analytics: Flurry started (iOS key ios-key, Android key android-key)",
                  "Analytics: Flurry event Consent Check"}));
}

}  // namespace
