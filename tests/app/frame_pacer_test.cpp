#include <gmock/gmock.h>

#include "app/window_loop.h"
#include "platform/core/settings.h"
#include "support/log_capture.h"

namespace {

// Passes that take `work` seconds each, paced at `cap`: the start of each next pass.
std::vector<double> Starts(int cap, std::vector<double> work) {
    app::FramePacer pacer;
    std::vector<double> starts;
    double now = 0;
    for (double w : work) {
        now += w;
        now = std::max(now, pacer.Next(now, cap));
        starts.push_back(now);
    }
    return starts;
}

TEST(FramePacer, HoldsTheCapWithoutCatchingUpAfterAStall) {
    using testing::DoubleNear;
    using testing::ElementsAre;
    // Quick passes wait for the interval.
    EXPECT_THAT(
        Starts(10, {0.01, 0.01, 0.01}),
        ElementsAre(DoubleNear(0.11, 1e-9), DoubleNear(0.21, 1e-9), DoubleNear(0.31, 1e-9)));
    // A pass of 0.5 s is followed by one interval, not by the four frames it missed.
    EXPECT_THAT(
        Starts(10, {0.01, 0.5, 0.01}),
        ElementsAre(DoubleNear(0.11, 1e-9), DoubleNear(0.61, 1e-9), DoubleNear(0.71, 1e-9)));
    // No cap: no wait.
    EXPECT_THAT(Starts(0, {0.01, 0.01}),
                ElementsAre(DoubleNear(0.01, 1e-9), DoubleNear(0.02, 1e-9)));
}

TEST(FrameCaps, ValuesThatDoNotFitKeepTheDefaults) {
    testing_support::LogCapture log;
    const struct {
        const char* settings;
        int playing, background;
        size_t lines;
    } cases[] = {
        {R"({})", 60, 10, 0},
        {R"({"frameCap": 144, "backgroundFrameCap": 0})", 144, 0, 0},
        {R"({"frameCap": -5, "backgroundFrameCap": 1e9})", 60, 10, 2},
        {R"({"frameCap": "fast"})", 60, 10, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        engine::Log::Clear();
        engine::Settings::LoadJson(nlohmann::json::parse(c.settings));
        const app::FrameCaps caps = app::FrameCaps::FromSettings();
        EXPECT_EQ(caps.playing, c.playing);
        EXPECT_EQ(caps.background, c.background);
        EXPECT_EQ(testing_support::LogTexts().size(), c.lines);
    }
    engine::Settings::Clear();
}

}  // namespace
