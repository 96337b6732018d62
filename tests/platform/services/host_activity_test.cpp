#include "platform/services/host_activity.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "support/log_capture.h"

namespace {

TEST(DesktopHostActivity, EachCallIsOneLogLineNamingMethodAndArguments) {
    testing_support::LogCapture capture;
    engine::DesktopHostActivity host;
    host.Call("ADShowNative", {});
    host.Call("ADShowAward", {"100 coins", "x"});
    // Stops the test here if a line is absent, since the indexing below would run past the end.
    ASSERT_EQ(engine::Log::Lines().size(), 2u);
    EXPECT_NE(engine::Log::Lines()[0].text.find("ADShowNative()"), std::string::npos);
    EXPECT_NE(engine::Log::Lines()[1].text.find("ADShowAward(100 coins, x)"), std::string::npos);
}

TEST(DesktopHostActivity, ShowQuitEndsTheAppAndNothingElseDoes) {
    testing_support::LogCapture capture;
    engine::Application::ResetQuit();
    engine::DesktopHostActivity host;
    // ADShowQuitGame begins with ADShowQuit, so a match on the prefix alone would be caught here.
    for (const char* m : {"ADShowNative", "ADShowQuitGame", "ADShowAward", "HideBanner"}) {
        host.Call(m, {});
        EXPECT_FALSE(engine::Application::quitRequested()) << m;
    }
    host.Call("ADShowQuit", {});
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_NE(engine::Log::Lines().back().text.find("ADShowQuit()"), std::string::npos);
    engine::Application::ResetQuit();
}

TEST(RecordingHostActivity, RecordsEveryCallAndFailsTheListedMethods) {
    engine::RecordingHostActivity host;
    host.failing = {"HideBanner"};
    host.Call("ADShowAward", {"gold"});
    EXPECT_THROW(host.Call("HideBanner", {}), engine::HostCallError);
    using R = engine::RecordingHostActivity::Record;
    // The failing call is in the list too: it is recorded before the exception is thrown.
    EXPECT_EQ(host.calls, (std::vector<R>{{"ADShowAward", {"gold"}}, {"HideBanner", {}}}));
}

}  // namespace
