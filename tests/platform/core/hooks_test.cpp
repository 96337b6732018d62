#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/core/world.h"

using namespace engine;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr float kFrame = 1.f / 60.f;

TEST(Hooks, ASubscriptionKeepsItsHookUntilItEnds) {
    World world;
    std::vector<std::string> calls;
    Subscription moved;
    {
        Subscription scoped = world.AddFrameBeginHook([&] { calls.push_back("scoped"); });
        Subscription reset = world.AddFrameEndHook([&] { calls.push_back("reset"); });
        Subscription pause = world.AddPauseHook([&](bool p) { calls.push_back(p ? "on" : "off"); });
        moved = world.AddRenderHook([&] { calls.push_back("moved"); });
        Subscription replaced = world.AddRenderHook([&] { calls.push_back("replaced"); });
        world.Step(kFrame);
        world.SendApplicationPause(true);
        EXPECT_THAT(calls, ElementsAre("scoped", "moved", "replaced", "reset", "on"));
        calls.clear();

        reset.Reset();
        EXPECT_FALSE(reset.active());
        Subscription taken = std::move(replaced);  // the hook moves with it, and runs once
        EXPECT_FALSE(replaced.active());  // NOLINT(bugprone-use-after-move): it holds nothing
        world.Step(kFrame);
        EXPECT_THAT(calls, ElementsAre("scoped", "moved", "replaced"));
        calls.clear();

        taken = std::move(moved);  // assigning over a live subscription ends its hook
        world.Step(kFrame);
        EXPECT_THAT(calls, ElementsAre("scoped", "moved"));
        calls.clear();
        moved = std::move(taken);
    }
    world.Step(kFrame);
    world.SendApplicationPause(false);
    EXPECT_THAT(calls, ElementsAre("moved"));
}

TEST(Hooks, HooksMayBeRemovedAndAddedDuringTheWalk) {
    World world;
    std::vector<std::string> calls;
    Subscription first, self, later, added;
    first = world.AddFrameBeginHook([&] { calls.push_back("first"); });
    // Captures something that lives in the callable: it must still be there after the hook
    // has ended itself.
    self = world.AddFrameBeginHook([&, label = std::string("self, after ending itself")] {
        self.Reset();
        later.Reset();
        first.Reset();
        added = world.AddFrameBeginHook([&] { calls.push_back("added"); });
        calls.push_back(label);
    });
    later = world.AddFrameBeginHook([&] { calls.push_back("later"); });

    world.Step(kFrame);
    EXPECT_THAT(calls, ElementsAre("first", "self, after ending itself"));
    calls.clear();
    world.Step(kFrame);
    EXPECT_THAT(calls, ElementsAre("added"));
}

TEST(Hooks, ASubscriptionMayOutliveItsWorld) {
    std::vector<std::string> calls;
    Subscription left;
    {
        World world;
        left = world.AddSceneLoadedHook([&](Scene& s) { calls.push_back(s.name()); });
        EXPECT_TRUE(left.active());
    }
    EXPECT_FALSE(left.active());
    left.Reset();  // nothing left to remove from
    Subscription moved = std::move(left);
    EXPECT_THAT(calls, IsEmpty());
}

}  // namespace
