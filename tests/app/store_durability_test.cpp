#include <gtest/gtest.h>

#include "app/app.h"
#include "platform/prefs/pref_store.h"
#include "support/killed_child.h"
#include "support/world_fixture.h"

namespace {

using StoreDurability = testing_support::WorldTest;

// What a frame has set is on disk when the frame ends, and pausing writes at once: a process
// killed with SIGKILL right after keeps both, and loses only what came after.
TEST_F(StoreDurability, KilledRightAfterAFrameKeepsItsValues) {
    const std::string path = tempDir + "/prefs.sqlite";
    const auto child = testing_support::RunThenKill([&](const auto& report) {
        engine::PrefStore store(path);
        app::AttachStore(world, store);
        store.SetInt("Tank1", 4);
        store.SetString("GameId", "abc");
        world.Step(1.f / 60.f);
        store.SetInt("RateSeen", 2);
        world.SendApplicationPause(true);
        store.SetInt("Rated", 1);  // set after the last write: lost with the process
        report('x');
    });
    ASSERT_TRUE(child.reported);
    ASSERT_TRUE(child.killed);

    engine::PrefStore reopened(path);
    EXPECT_EQ(reopened.GetInt("Tank1"), 4);
    EXPECT_EQ(reopened.GetString("GameId"), "abc");
    EXPECT_EQ(reopened.GetInt("RateSeen"), 2);
    EXPECT_FALSE(reopened.HasKey("Rated"));
}

}  // namespace
