#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "support/world_fixture.h"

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
    // Declared before the hooks, since the second callable captures them by reference and resets
    // or assigns them while the walk is running.
    Subscription first, self, later, added;
    first = world.AddFrameBeginHook([&] { calls.push_back("first"); });
    // Captures something that lives in the callable: it must still be there after the hook
    // has ended itself.
    self = world.AddFrameBeginHook([&, label = std::string("self, after ending itself")] {
        self.Reset();
        later.Reset();
        first.Reset();
        // Neither this new hook nor the removed later one runs in the current step; the next step
        // calls the new one alone.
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
    // The world's end has made the subscription inactive, so resetting or moving it must not reach
    // into the destroyed world.
    EXPECT_FALSE(left.active());
    left.Reset();  // nothing left to remove from
    Subscription moved = std::move(left);
    EXPECT_THAT(calls, IsEmpty());
}

// The form the layers use for a question up the layers: each hook may set the answer.
TEST(Hooks, AQuestionIsAnsweredOnlyWhileItsAnswerIsSubscribed) {
    HookList<const std::string&, bool&> installed;
    auto ask = [&](const std::string& id) {
        bool answer = false;
        installed.Run(id, answer);
        return answer;
    };
    EXPECT_FALSE(ask("a"));
    {
        Subscription yes = installed.Add([](const std::string& id, bool& a) { a = id == "a"; });
        EXPECT_TRUE(ask("a"));
        EXPECT_FALSE(ask("b"));
    }
    EXPECT_FALSE(ask("a"));
    EXPECT_EQ(installed.size(), 0u);
}

// An answer whose subscription ends during the question's walk is not given, also when it
// ends itself after answering once.
TEST(Hooks, AnAnswerEndedDuringTheWalkIsNotGiven) {
    HookList<int&> votes;
    Subscription once, ended, stays;
    once = votes.Add([&](int& n) {
        n += 1;
        once.Reset();
        ended.Reset();
    });
    ended = votes.Add([](int& n) { n += 10; });
    stays = votes.Add([](int& n) { n += 100; });
    int n = 0;
    votes.Run(n);
    EXPECT_EQ(n, 101);
    n = 0;
    votes.Run(n);
    EXPECT_EQ(n, 100);
}

// A behaviour that holds a hook for as long as it lives, as the screens and adapters do.
class HookHolder : public Behaviour {
  public:
    void Hold(HookList<>& list, std::function<void()> f) { held_ = list.Add(std::move(f)); }

  private:
    Subscription held_;
};

class HookOwners : public testing_support::WorldTest {};

// Destroying the owner ends its hook: at once with DestroyImmediate, also when an earlier hook of
// the same walk destroys it; with Destroy at the end of the frame.
TEST_F(HookOwners, DestroyingTheOwnerEndsItsHookAlsoDuringTheWalk) {
    HookList<> list;
    std::vector<std::string> calls;
    HookHolder* second = GameObject::Create("second")->AddComponent<HookHolder>();
    HookHolder* first = GameObject::Create("first")->AddComponent<HookHolder>();
    first->Hold(list, [&] {
        calls.push_back("first");
        DestroyImmediate(second->gameObject());
    });
    second->Hold(list, [&] { calls.push_back("second"); });
    list.Run();
    EXPECT_THAT(calls, ElementsAre("first"));
    EXPECT_EQ(list.size(), 1u);

    calls.clear();
    first->Hold(list, [&] { calls.push_back("first again"); });
    Destroy(first->gameObject());
    list.Run();
    EXPECT_THAT(calls, ElementsAre("first again")) << "still there until the frame ends";
    Frames(1);
    calls.clear();
    list.Run();
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_EQ(list.size(), 0u);
}

TEST(Hooks, ClearingTheListEndsEverySubscriptionAlsoDuringTheWalk) {
    HookList<> list;
    std::vector<std::string> calls;
    Subscription first = list.Add([&] {
        calls.push_back("first");
        list.Clear();
    });
    Subscription second = list.Add([&] { calls.push_back("second"); });
    list.Run();
    EXPECT_THAT(calls, ElementsAre("first"));
    EXPECT_EQ(list.size(), 0u);
    calls.clear();
    list.Run();
    EXPECT_THAT(calls, IsEmpty());
    // Ended subscriptions stay harmless, and the list takes new hooks.
    first.Reset();
    Subscription third = list.Add([&] { calls.push_back("third"); });
    list.Clear();
    list.Run();
    EXPECT_THAT(calls, IsEmpty());
}

}  // namespace
