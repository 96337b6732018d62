#include "platform/core/hit_stop.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/world_fixture.h"

namespace engine {
namespace {

class HitStopTest : public testing_support::WorldTest {
  protected:
    HitStop& stop() { return *HitStop::Of(world); }
};

// What a stop of 4 frames leaves behind, whatever else set the time scale before or during it.
TEST_F(HitStopTest, RestoresTheScaleItFoundAndLeavesOthersChangesStanding) {
    struct Case {
        const char* what;
        float before;
        std::function<void(World&)> during;  // after the stop's second frame
        float stoppedAt;                     // the scale during the stop
        float after;
    };
    const Case cases[] = {
        {"normal play", 1.f, {}, kHitStopScale, 1.f},
        {"slow motion goes on after", 0.3f, {}, kHitStopScale, 0.3f},
        {"paused: no stop", 0.f, {}, 0.f, 0.f},
        {"paused during the stop", 1.f, [](World& w) { w.SetTimeScale(0.f); }, kHitStopScale, 0.f},
        {"slow motion ended during it", 0.5f, [](World& w) { w.SetTimeScale(1.f); }, kHitStopScale,
         1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.SetTimeScale(c.before);
        stop().Start(4);
        EXPECT_EQ(world.clock.timeScale, c.stoppedAt);
        Frames(2);
        if (c.during) c.during(world);
        Frames(2);
        EXPECT_FALSE(stop().active());
        EXPECT_EQ(world.clock.timeScale, c.after);
    }
}

// Four frames of the stop, the game clock nearly still through them; a second blow during the
// stop extends it without taking the stop's own scale for the one to restore.
TEST_F(HitStopTest, LastsItsFramesAndAStopDuringItExtendsIt) {
    stop().Start(4);
    const double t0 = world.clock.time;
    Frames(3);
    EXPECT_TRUE(stop().active());
    EXPECT_LT(world.clock.time - t0, 3 * delta * 0.1);
    stop().Start(3);
    Frames(2);
    EXPECT_TRUE(stop().active());
    EXPECT_FLOAT_EQ(stop().scaleAfter(), 1.f);
    Frames(1);
    EXPECT_FALSE(stop().active());
    EXPECT_EQ(world.clock.timeScale, 1.f);
}

}  // namespace
}  // namespace engine
