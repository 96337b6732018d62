#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app.h"
#include "platform/prefs/pref_store.h"
#include "support/world_fixture.h"

namespace {

using StoreDurability = testing_support::WorldTest;

// What a frame has set is on disk when the frame ends, and pausing writes at once: a process
// killed with SIGKILL right after keeps both, and loses only what came after.
TEST_F(StoreDurability, KilledRightAfterAFrameKeepsItsValues) {
    const std::string path = tempDir + "/prefs.sqlite";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        engine::PrefStore store(path);
        app::AttachStore(world, store);
        store.SetInt("Tank1", 4);
        store.SetString("GameId", "abc");
        world.Step(1.f / 60.f);
        store.SetInt("RateSeen", 2);
        world.SendApplicationPause(true);
        store.SetInt("Rated", 1);  // set after the last write: lost with the process
        if (write(ready[1], "x", 1) != 1) _exit(3);
        for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    engine::PrefStore reopened(path);
    EXPECT_EQ(reopened.GetInt("Tank1"), 4);
    EXPECT_EQ(reopened.GetString("GameId"), "abc");
    EXPECT_EQ(reopened.GetInt("RateSeen"), 2);
    EXPECT_FALSE(reopened.HasKey("Rated"));
}

}  // namespace
