/*
 * Checks the bookkeeping behind a frame: the order of update calls, coroutines, timed calls, and
 * the memory that behaviours live in. Small behaviours write a letter and their id to one shared
 * list of calls, which the tests compare with an order worked out separately. Most changes are
 * followed by a frame before the check, because Destroy takes effect only within a frame. The last
 * test uses no call list: it fills behaviours of several sizes with known bytes and looks for
 * damage after blocks have been freed and reused.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/core/reflect.h"
#include "support/world_fixture.h"

using namespace engine;
using testing::ElementsAreArray;

namespace frame_lists_test {

// One list for the whole program, so it outlives a test; the FrameLists constructor empties it.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class Updater : public Behaviour {
  public:
    int id = 0;
    void Update() override { Calls().push_back(fmt::format("U{}", id)); }
    void LateUpdate() override { Calls().push_back(fmt::format("L{}", id)); }
    void Tick() { Calls().push_back(fmt::format("T{}", id)); }
    // Never finishes by itself, so a drop in the routine count can only come from a stop or from
    // the owner's end.
    Routine Wait() {
        for (;;) co_await NextFrame{};
    }
};
// Invoke and InvokeRepeating are given "Tick" as a string, so the method has to be listed here to
// be found.
REFLECT(Updater, fields(id), methods(Tick))

// Only LateUpdate: it sits in that walk alone.
class LateOnly : public Behaviour {
  public:
    int id = 0;
    void LateUpdate() override { Calls().push_back(fmt::format("L{}", id)); }
};

class FrameLists : public testing_support::WorldTest {
  protected:
    FrameLists() { Calls().clear(); }
    // Swapping empties the shared list as well, so each Take returns the calls of its own frame
    // only.
    std::vector<std::string> Take() {
        Frames(1);
        std::vector<std::string> c;
        c.swap(Calls());
        return c;
    }
};

// Removals leave holes that are compacted; neither may change who is called or in what order.
TEST_F(FrameLists, WalksKeepCreationOrderThroughRemovalsAndReenabling) {
    std::vector<Behaviour*> all;
    std::vector<bool> updates, alive;
    // The id is the index in all, which lets expected() rebuild the call names from the index
    // alone. The push comes before the comma, so all.back() is already the new behaviour.
    auto make = [&](bool withUpdate) {
        const int id = static_cast<int>(all.size());
        GameObject* g = GameObject::Create(fmt::format("b{}", id));
        if (withUpdate)
            all.push_back(g->AddComponent<Updater>()), static_cast<Updater*>(all.back())->id = id;
        else
            all.push_back(g->AddComponent<LateOnly>()), static_cast<LateOnly*>(all.back())->id = id;
        updates.push_back(withUpdate);
        alive.push_back(true);
    };
    // All Update calls come before the first LateUpdate, each group in order of creation. The
    // alive flag is tested first because all[i] dangles once its behaviour is destroyed.
    auto expected = [&] {
        std::vector<std::string> e;
        for (size_t i = 0; i < all.size(); ++i)
            if (alive[i] && all[i]->enabled() && updates[i]) e.push_back(fmt::format("U{}", i));
        for (size_t i = 0; i < all.size(); ++i)
            if (alive[i] && all[i]->enabled()) e.push_back(fmt::format("L{}", i));
        return e;
    };
    // Every third one has only LateUpdate: 200 Updaters and 100 LateOnly.
    for (int i = 0; i < 300; ++i) make(i % 3 != 2);
    EXPECT_THAT(Take(), ElementsAreArray(expected()));

    // Takes the 150 even ones: 75 with an index divisible by 4 go at once, the other 75 at the end
    // of the coming frame.
    for (size_t i = 0; i < 300; i += 2) {  // more than a quarter: the lists are compacted
        if (i % 4 == 0) {
            DestroyImmediate(all[i]->gameObject());
            alive[i] = false;
        } else {
            Destroy(all[i]->gameObject());  // still called in this frame
        }
    }
    all[7]->SetEnabled(false);
    EXPECT_THAT(Take(), ElementsAreArray(expected()));
    // Only now are those given to Destroy marked dead: the frame just checked still had to call
    // them.
    for (size_t i = 2; i < 300; i += 4) alive[i] = false;

    all[7]->SetEnabled(true);  // back in its own place, not at the end
    for (size_t i = 1; i < 300; i += 6) {
        DestroyImmediate(all[i]);  // the component alone
        alive[i] = false;
    }
    // Ids carry on at 300, since make() counts the dead ones too.
    for (int i = 0; i < 3; ++i) make(true);  // after the compaction: last
    EXPECT_THAT(Take(), ElementsAreArray(expected()));
}

TEST_F(FrameLists, StoppingRoutinesTouchesOnlyTheOwnersOwn) {
    auto* a = GameObject::Create("a")->AddComponent<Updater>();
    auto* b = GameObject::Create("b")->AddComponent<Updater>();
    Coroutine a1 = a->StartCoroutine(a->Wait());
    b->StartCoroutine(b->Wait());
    a->StartCoroutine(a->Wait());
    b->StartCoroutine(b->Wait());
    Frames(1);
    EXPECT_EQ(world.routineCount(), 4u);
    // Takes one of a's two routines, started in turn with b's; the count must go from 4 to 3 with
    // b's two untouched.
    a->StopCoroutine(a1);
    Frames(1);
    EXPECT_EQ(world.routineCount(), 3u);
    a->StopAllCoroutines();
    Frames(1);
    EXPECT_EQ(world.routineCount(), 2u);
    Coroutine b3 = b->StartCoroutine(b->Wait());  // after the others, in a chain with holes
    // Destroying the owner has to end all three of its routines, the new one included.
    Destroy(b->gameObject());
    Frames(1);
    EXPECT_EQ(world.routineCount(), 0u);
    EXPECT_FALSE(world.IsRoutineRunning(b3.id));
}

// A routine's frame, destroyed when it is stopped, may stop its owner's next routine itself.
struct StopsAnother {
    // The handle is held by pointer because the routine to stop is started, and its handle
    // assigned, only after this one.
    Updater* owner;
    Coroutine* other;
    ~StopsAnother() { owner->StopCoroutine(*other); }
};
Routine StopsOnEnd(Updater* owner, Coroutine* other) {
    // A local that lives across the co_await, so its destructor runs when the suspended routine's
    // frame is destroyed.
    StopsAnother s{owner, other};
    for (;;) co_await NextFrame{};
}

TEST_F(FrameLists, ARoutineEndingAnotherWhileAllAreStopped) {
    auto* a = GameObject::Create("a")->AddComponent<Updater>();
    Coroutine second;
    a->StartCoroutine(StopsOnEnd(a, &second));
    second = a->StartCoroutine(a->Wait());
    a->StartCoroutine(a->Wait());
    // The guard exists only once the routine's body has run up to its first wait.
    Frames(1);
    // Ending the first routine calls StopCoroutine on the second while this walk is still under
    // way. The walk must cope with its next entry vanishing and still reach the third.
    a->StopAllCoroutines();
    Frames(1);
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(FrameLists, TimedCallsOfWhatAnUnloadTakesAreDropped) {
    LoadSceneJson("First", R"({"objects": [{"name": "x"}]})");
    std::vector<Updater*> gone;
    for (int i = 0; i < 100; ++i) {
        auto* u = GameObject::Create("u")->AddComponent<Updater>();
        u->id = i;
        u->InvokeRepeating("Tick", 0.5f, 0.5f);
        gone.push_back(u);
    }
    auto* kept = GameObject::Create("kept")->AddComponent<Updater>();
    kept->id = 1000;
    kept->InvokeRepeating("Tick", 0.5f, 0.5f);
    // Exempts this object from the unload, so its repeating call is the one left out of 102.
    DontDestroyOnLoad(kept->gameObject());
    auto* later = GameObject::Create("later")->AddComponent<Updater>();
    later->id = 2000;
    Destroy(later->gameObject());
    later->Invoke("Tick", 0.1f);  // the frame's destroy step takes it first
    // 100 repeating calls to be unloaded, one kept, and one on the object already marked for
    // destruction.
    EXPECT_EQ(world.pendingCallCount(), 102u);
    LoadSceneJson("Second", R"({"objects": []})");
    Frames(1);
    EXPECT_EQ(world.pendingCallCount(), 1u);
    EXPECT_TRUE(kept->IsInvoking("Tick"));
    // Past both the 0.5 s of the kept call and the 0.1 s of the dropped one, so either would have
    // shown up by now.
    Seconds(0.6f);
    EXPECT_THAT(Calls(), testing::Contains("T1000"));
    EXPECT_THAT(Calls(), testing::Not(testing::Contains("T2000")));
}

// Lets the test check any of the sizes through one base, without knowing which it holds.
class Marked : public Behaviour {
  public:
    virtual bool Intact() const = 0;
};
template <size_t N>
class Sized : public Marked {
  public:
    unsigned char bytes[N];
    void Awake() override { std::fill(std::begin(bytes), std::end(bytes), Mark()); }
    // Depends on the size, cut to a byte: 1 gives 38, 13 gives 154, 200 gives 63, 1000 gives 31
    // and 3000 gives 79. All differ, so bytes spilled from a behaviour of another size are
    // noticed.
    unsigned char Mark() const { return static_cast<unsigned char>(N * 31 + 7); }
    bool Intact() const override {
        return std::all_of(std::begin(bytes), std::end(bytes),
                           [&](unsigned char b) { return b == Mark(); });
    }
};
class alignas(64) OverAligned : public Marked {
  public:
    double values[3] = {1, 2, 3};
    bool Intact() const override { return values[0] == 1 && values[1] == 2 && values[2] == 3; }
};

// Behaviours come from blocks by size: every size, large and over-aligned ones included, must get
// room of its own, aligned, and a freed block must serve the next one whole.
TEST_F(FrameLists, BehavioursOfEverySizeKeepTheirOwnBytes) {
    // Refs rather than plain pointers: get() returns null for a destroyed behaviour, which both
    // loops below rely on.
    std::vector<Ref<Behaviour>> live;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; ++i) {
            GameObject* g = GameObject::Create("s");
            live.push_back(g->AddComponent<Sized<1>>());
            live.push_back(g->AddComponent<Sized<13>>());
            live.push_back(g->AddComponent<Sized<200>>());
            live.push_back(g->AddComponent<Sized<1000>>());
            live.push_back(g->AddComponent<Sized<3000>>());
            auto* o = g->AddComponent<OverAligned>();
            EXPECT_EQ(reinterpret_cast<uintptr_t>(o) % 64, 0u);
            live.push_back(o);
        }
        // Each object adds six entries, so a step of 3 lands on Sized<1> and Sized<1000>. Those
        // freed in an earlier round are null and skipped.
        for (size_t i = 0; i < live.size(); i += 3)  // every third freed, its block reused
            if (auto* b = live[i].get()) DestroyImmediate(b);
        Frames(1);
    }
    for (auto& r : live) {
        Behaviour* b = r.get();
        if (!b) continue;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t), 0u);
        EXPECT_TRUE(dynamic_cast<Marked*>(b)->Intact());
    }
}

}  // namespace frame_lists_test
