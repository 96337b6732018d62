/*
 * Checks when behaviours are awakened, started, updated, disabled and destroyed, by comparing the
 * events that Recorder components write as "label:Event" into one shared journal. Make() builds a
 * labelled recorder, Frames() or Seconds() moves the world on, and Take() returns the events since
 * the last call and empties the journal. Further tests cover delayed destruction, handles, lookup
 * by name, path and tag, and transforms.
 */
#include <gmock/gmock.h>

#include "platform/core/reflect.h"
#include "support/recorder.h"
#include "support/world_fixture.h"

using namespace engine;
using testing::ElementsAre;
using testing_support::Journal;
using testing_support::Recorder;

namespace {

class Lifecycle : public testing_support::WorldTest {
  protected:
    // The journal is shared by the tests, so entries of an earlier one must go first.
    Lifecycle() { Journal().clear(); }
    Recorder* Make(const std::string& label, GameObject* parent = nullptr, bool active = true) {
        // Built inactive so the label is set before Awake.
        GameObject* g = GameObject::Create(label);
        g->SetActive(false);
        if (parent) g->transform()->SetParent(parent->transform());
        auto* r = g->AddComponent<Recorder>();
        r->label = label;
        // Awake and OnEnable run here if active is true and the parents are active too; under an
        // inactive parent the object stays asleep although its own flag is set.
        g->SetActive(active);
        return r;
    }
    // The journal so far; fixed steps left out unless asked for, as their count depends on
    // how game time falls against the 0.02 s step.
    std::vector<std::string> Take(bool withFixed = false) {
        std::vector<std::string> j;
        for (auto& e : Journal())
            if (withFixed || e.find(":FixedUpdate") == std::string::npos) j.push_back(e);
        // Clears the fixed steps as well, even when they were left out of the result, so a later
        // Take(true) can't bring them back.
        Journal().clear();
        return j;
    }
};

Routine EndOfFrameNote(Recorder* r) {
    // The routine may be resumed after the recorder is gone, so it holds a Ref and tests it after
    // each wait instead of using the raw pointer.
    Ref<Recorder> self = r;
    for (;;) {
        co_await EndOfFrame{};
        if (self) self->Note("EndOfFrame");
    }
}

TEST_F(Lifecycle, FrameOrderIsTheDocumentedOne) {
    // The array must live to the end of the test, because a hook ends with its Subscription.
    const Subscription hooks[] = {
        world.AddFrameBeginHook([] { Journal().push_back("input"); }),
        world.AddPhysicsHook([](float) { Journal().push_back("physics"); }),
        world.AddRenderHook([] { Journal().push_back("render"); }),
        world.AddFrameEndHook([] { Journal().push_back("flush"); }),
    };
    Recorder* a = Make("a");
    EXPECT_THAT(Take(), ElementsAre("a:Awake", "a:OnEnable"));

    // 1/60 s is less than one fixed step: the first frame has none.
    Frames(1);
    EXPECT_THAT(Take(), ElementsAre("input", "a:Start", "a:Update", "a:LateUpdate", "a:OnGUI",
                                    "render", "flush"));

    a->Invoke("Ping", 0.f);
    a->StartCoroutine("Tick");
    a->StartCoroutine(EndOfFrameNote(a));
    // Drops whatever starting the call and the routines has already written, so the list below
    // holds one frame only.
    Take();
    // Two frames make about 0.033 s of game time, past the first 0.02 s step, so this frame has
    // one FixedUpdate. Start is absent, as it ran in the frame before.
    Frames(1);
    EXPECT_THAT(Take(true),
                ElementsAre("input", "a:FixedUpdate", "physics", "a:Update", "a:Ping", "a:Tick",
                            "a:LateUpdate", "a:OnGUI", "render", "a:EndOfFrame", "flush"));
}

TEST_F(Lifecycle, FixedStepsFollowGameTime) {
    Recorder* a = Make("a");
    // Empties the journal through Take(), so each count covers only the frames since the last one.
    auto fixedCount = [&] {
        int n = 0;
        for (auto& s : Take(true)) n += s == "a:FixedUpdate";
        return n;
    };
    Frames(60);  // one second: 50 steps of 0.02 s
    EXPECT_EQ(fixedCount(), 50);
    Time::SetTimeScale(0.f);
    Frames(60);
    EXPECT_EQ(fixedCount(), 0);
    // One second at double speed is two seconds of game time, or 100 steps of 0.02 s.
    Time::SetTimeScale(2.f);
    Frames(60);
    EXPECT_EQ(fixedCount(), 100);
    (void)a;
}

TEST_F(Lifecycle, InactiveObjectWaitsForAwakeUntilActivated) {
    Recorder* a = Make("a", nullptr, false);
    EXPECT_THAT(Take(), ElementsAre());
    Frames(2);
    EXPECT_THAT(Take(), ElementsAre());
    a->gameObject()->SetActive(true);
    Frames(1);
    EXPECT_THAT(Take(), ElementsAre("a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate",
                                    "a:OnGUI"));
}

TEST_F(Lifecycle, DisabledBehaviourIsAwakenedButNotStarted) {
    GameObject* g = GameObject::Create("g");
    g->SetActive(false);
    auto* r = g->AddComponent<Recorder>();
    r->label = "r";
    // Disabled before the object is activated, which Make() doesn't offer. Awake depends on the
    // object alone, while OnEnable and Start wait for the component to be enabled as well.
    r->SetEnabled(false);
    g->SetActive(true);
    Frames(1);
    EXPECT_THAT(Take(), ElementsAre("r:Awake"));
    r->SetEnabled(true);
    EXPECT_THAT(Take(), ElementsAre("r:OnEnable"));
    Frames(1);
    EXPECT_THAT(Take(), ElementsAre("r:Start", "r:Update", "r:LateUpdate", "r:OnGUI"));
}

TEST_F(Lifecycle, DeactivationReachesChildrenAndReactivationDoesNotRestart) {
    Recorder* p = Make("p");
    Recorder* c = Make("c", p->gameObject());
    Frames(1);
    Take();
    p->gameObject()->SetActive(false);
    EXPECT_FALSE(c->gameObject()->activeInHierarchy());
    // The child's own flag is untouched; only its state in the hierarchy follows the parent. That
    // is why activating the parent alone brings it back, with OnEnable but no second Awake or
    // Start.
    EXPECT_TRUE(c->gameObject()->activeSelf());
    EXPECT_THAT(Take(), ElementsAre("p:OnDisable", "c:OnDisable"));
    Frames(1);
    EXPECT_THAT(Take(), ElementsAre());
    p->gameObject()->SetActive(true);
    Frames(1);
    EXPECT_THAT(Take(), ElementsAre("p:OnEnable", "c:OnEnable", "p:Update", "c:Update",
                                    "p:LateUpdate", "c:LateUpdate", "p:OnGUI", "c:OnGUI"));
}

TEST_F(Lifecycle, ChildOfInactiveParentStaysAsleep) {
    Recorder* p = Make("p", nullptr, false);
    Recorder* c = Make("c", p->gameObject());
    EXPECT_TRUE(c->gameObject()->activeSelf());
    EXPECT_FALSE(c->gameObject()->activeInHierarchy());
    // Clears the child's own flag while the parent is still inactive, so activating the parent
    // wakes p and leaves c asleep.
    c->gameObject()->SetActive(false);
    p->gameObject()->SetActive(true);
    EXPECT_THAT(Take(), ElementsAre("p:Awake", "p:OnEnable"));
}

TEST_F(Lifecycle, DestroyHappensAtTheEndOfTheFrame) {
    Recorder* a = Make("a");
    Ref<Recorder> ref = a;
    Ref<GameObject> obj = a->gameObject();
    Frames(1);
    Take();
    Destroy(a->gameObject());
    EXPECT_TRUE(ref);  // still there until the frame's destruction step
    Frames(1);
    // The frame still calls Update and LateUpdate, but destruction comes before OnGUI, which is
    // therefore missing. OnDisable precedes OnDestroy.
    EXPECT_THAT(Take(), ElementsAre("a:Update", "a:LateUpdate", "a:OnDisable", "a:OnDestroy"));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(obj);
    EXPECT_EQ(GameObject::Find("a"), nullptr);
}

TEST_F(Lifecycle, DelayedDestroyCountsGameTime) {
    Recorder* a = Make("a");
    Ref<GameObject> obj = a->gameObject();
    Destroy(a->gameObject(), 1.f);
    // Of the 1 s delay, 0.5 s passes here, nothing during the 3 s at time scale 0, and then 0.45
    // s, which makes 0.95 s and leaves the object alive. The last 0.1 s takes it to 1.05 s.
    Seconds(0.5f);
    Time::SetTimeScale(0.f);
    Seconds(3.f);
    EXPECT_TRUE(obj);
    Time::SetTimeScale(1.f);
    Seconds(0.45f);
    EXPECT_TRUE(obj);
    Seconds(0.1f);
    EXPECT_FALSE(obj);
}

// The recorder was never awakened, so its destruction gives neither OnDisable nor OnDestroy.
TEST_F(Lifecycle, NeverActiveObjectGetsNoOnDestroy) {
    Recorder* a = Make("a", nullptr, false);
    Destroy(a->gameObject());
    Frames(1);
    EXPECT_THAT(Take(), ElementsAre());
}

TEST_F(Lifecycle, DestroyingAComponentLeavesTheObject) {
    Recorder* a = Make("a");
    GameObject* g = a->gameObject();
    Ref<Recorder> ref = a;
    Destroy(a);
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(g->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(GameObject::Find("a"), g);
}

TEST_F(Lifecycle, HandlesOfDestroyedObjectsNeverResolveToNewOnes) {
    GameObject* g = GameObject::Create("first");
    Ref<GameObject> old = g;
    // Taken before the object is destroyed, as g can't be used afterwards. Both the Ref and the
    // bare handle must give null even if the new object sits in the same slot.
    const Handle h = g->handle();
    DestroyImmediate(g);
    GameObject* n = GameObject::Create("second");  // may reuse the slot
    EXPECT_FALSE(old);
    EXPECT_EQ(Object::Resolve(h), nullptr);
    EXPECT_TRUE(Ref<GameObject>(n));
}

TEST_F(Lifecycle, ApplicationPauseReachesEnabledBehaviours) {
    Recorder* a = Make("a");
    Recorder* b = Make("b");
    b->SetEnabled(false);
    Take();
    // Reaches the behaviours within the call, so no frame is needed before reading the journal.
    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    EXPECT_THAT(Take(), ElementsAre("a:Pause", "a:Resume"));
    (void)a;
}

TEST_F(Lifecycle, FindAndTagsSeeActiveObjectsOnly) {
    Recorder* a = Make("a");
    Recorder* b = Make("b", a->gameObject());
    a->gameObject()->tag = "Player";
    b->gameObject()->tag = "Enemy";
    Recorder* c = Make("c");
    c->gameObject()->tag = "Enemy";
    EXPECT_EQ(GameObject::Find("b"), b->gameObject());
    EXPECT_EQ(GameObject::Find("/a/b"), b->gameObject());
    EXPECT_EQ(GameObject::FindWithTag("Player"), a->gameObject());
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy").size(), 2u);
    // Also hides b, which is inactive through its parent; of the two enemies only c is left.
    a->gameObject()->SetActive(false);
    EXPECT_EQ(GameObject::Find("b"), nullptr);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy").size(), 1u);
    EXPECT_EQ(a->transform()->Find("b"), b->transform());  // inactive children by path
}

TEST_F(Lifecycle, TransformsComposeParentPoses) {
    GameObject* p = GameObject::Create("p");
    GameObject* c = GameObject::Create("c");
    p->transform()->SetPosition({1, 0, 0});
    p->transform()->SetEulerAngles({0, 90, 0});
    // With false the child keeps its local pose instead of its world pose. Its local (0, 0, 1),
    // turned by the parent's 90° to (1, 0, 0) and moved by the parent's (1, 0, 0), ends at x = 2.
    c->transform()->SetParent(p->transform(), false);
    c->transform()->SetLocalPosition({0, 0, 1});
    const glm::vec3 w = c->transform()->position();
    EXPECT_NEAR(w.x, 2.f, 1e-5f);  // +90° about y turns forward (z) into +x
    EXPECT_NEAR(w.z, 0.f, 1e-5f);
    // Reparenting keeps the world pose by default.
    c->transform()->SetParent(nullptr);
    EXPECT_NEAR(c->transform()->position().x, 2.f, 1e-5f);
    EXPECT_NEAR(c->transform()->eulerAngles().y, 90.f, 1e-3f);
    EXPECT_EQ(c->transform()->path(), "/c");
}

}  // namespace
