#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/reflect.h"
#include "support/world_fixture.h"

using namespace engine;
using testing::ElementsAre;

namespace scheduler_test {

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class Caller : public Behaviour {
  public:
    int id = 0;
    Caller* victim = nullptr;  // B cancels its A and schedules E in the slot that frees
    void A() { Calls().push_back(fmt::format("A{}", id)); }
    void B() {
        Calls().push_back(fmt::format("B{}", id));
        if (victim) {
            victim->CancelInvoke("A");
            victim->Invoke("E", 0.f);
        }
    }
    void C() { Calls().push_back(fmt::format("C{}", id)); }
    void E() { Calls().push_back(fmt::format("E{}", id)); }
    Routine Forever() {
        for (;;) co_await WaitForSeconds(1e6f);
    }
    Routine Await(Coroutine other) {
        co_await other;
        Calls().push_back(fmt::format("W{}", id));
    }
};
REFLECT(Caller, fields(id), methods(A, B, C, E))

class Scheduler : public testing_support::WorldTest {
  protected:
    Scheduler() { Calls().clear(); }
    Caller* Make(int id) {
        auto* c = GameObject::Create(fmt::format("c{}", id))->AddComponent<Caller>();
        c->id = id;
        return c;
    }
    std::vector<std::string> Take() {
        std::vector<std::string> c;
        c.swap(Calls());
        return c;
    }
};

// Due calls fire by due time, then by the order they were asked for, across both clocks; one
// cancelled by an earlier call of the same frame stays quiet, also when its slot is taken again
// at once; and what a call schedules waits for the next frame.
TEST_F(Scheduler, DueCallsInOrderAcrossClocksAndCancelledWithinTheFrame) {
    Caller* x = Make(1);
    Caller* y = Make(2);
    Frames(1);
    x->Invoke("A", 0.24f);
    y->Invoke("B", 0.1f);
    x->InvokeRealtime("C", 0.2f);
    y->Invoke("C", 0.1f);
    world.Step(0.25f);
    EXPECT_THAT(Take(), ElementsAre("B2", "C2", "C1", "A1"));

    y->victim = x;
    x->Invoke("A", 0.2f);
    y->Invoke("B", 0.1f);
    x->Invoke("C", 0.15f);
    world.Step(0.25f);
    EXPECT_THAT(Take(), ElementsAre("B2", "C1"));
    EXPECT_TRUE(x->IsInvoking("E"));
    EXPECT_FALSE(x->IsInvoking("A"));
    Frames(1);
    EXPECT_THAT(Take(), ElementsAre("E1"));
    EXPECT_EQ(world.pendingCallCount(), 0u);
}

// Cancelling calls out of the middle of the queue leaves the rest firing in due order.
TEST_F(Scheduler, CancellingFromTheMiddleKeepsTheRestInOrder) {
    std::vector<Caller*> callers;
    for (int i = 0; i < 60; ++i) callers.push_back(Make(i));
    Frames(1);
    std::vector<std::pair<float, int>> expected;
    for (int i = 0; i < 60; ++i) {
        const float delay = 0.01f * float((i * 37) % 60) + 0.005f;
        callers[static_cast<size_t>(i)]->Invoke("A", delay);
        callers[static_cast<size_t>(i)]->Invoke("C", delay + 2.f);
        if (i % 3 == 1)
            callers[static_cast<size_t>(i)]->CancelInvoke("A");
        else
            expected.push_back({delay, i});
    }
    for (int i = 0; i < 60; i += 4) callers[static_cast<size_t>(i)]->CancelInvoke();
    std::erase_if(expected, [](const auto& e) { return e.second % 4 == 0; });
    std::sort(expected.begin(), expected.end());
    Seconds(1.f);
    std::vector<std::string> want;
    for (auto& [delay, i] : expected) want.push_back(fmt::format("A{}", i));
    EXPECT_EQ(Take(), want);
    EXPECT_EQ(world.pendingCallCount(), 45u);  // the C calls not cancelled
}

// Routines waiting on one routine all resume the frame after it ends, except one stopped while
// it waited; one waiting on a routine already over resumes at the next frame.
TEST_F(Scheduler, WaitersOfARoutine) {
    Caller* owner = Make(0);
    const Coroutine target = owner->StartCoroutine(owner->Forever());
    std::vector<Caller*> waiters;
    for (int i = 1; i <= 3; ++i) {
        waiters.push_back(Make(i));
        waiters.back()->StartCoroutine(waiters.back()->Await(target));
    }
    Frames(3);
    EXPECT_TRUE(Take().empty());
    waiters[1]->StopAllCoroutines();
    owner->StopCoroutine(target);
    EXPECT_TRUE(Take().empty());
    Frames(1);
    EXPECT_THAT(Take(), ElementsAre("W1", "W3"));

    Caller* late = Make(9);
    late->StartCoroutine(late->Await(target));
    Frames(1);
    EXPECT_THAT(Take(), ElementsAre("W9"));
    EXPECT_EQ(world.routineCount(), 0u);
}

// ---- the object tree ----

std::vector<std::string> Names(const std::vector<Transform*>& list) {
    std::vector<std::string> out;
    for (Transform* t : list) out.push_back(t->gameObject()->name);
    return out;
}
std::vector<std::string> Names(const std::vector<GameObject*>& list) {
    std::vector<std::string> out;
    for (GameObject* g : list) out.push_back(g->name);
    return out;
}

// Children and roots leaving, by destruction or a new parent, leave the others in their order
// and with the right sibling index, also for a sibling moved while others were leaving.
TEST_F(Scheduler, LeavingKeepsTheOrderOfTheRest) {
    Scene* s = world.CreateScene("tree");
    GameObject* parent = GameObject::Create("p", s);
    std::vector<GameObject*> kids, roots;
    for (int i = 0; i < 6; ++i) {
        kids.push_back(GameObject::Create(fmt::format("k{}", i), s));
        kids.back()->transform()->SetParent(parent->transform());
        roots.push_back(GameObject::Create(fmt::format("r{}", i), s));
    }
    DestroyImmediate(kids[0]);
    kids[3]->transform()->SetParent(nullptr);  // now the last root
    DestroyImmediate(roots[2]);
    DestroyImmediate(kids[4]);
    EXPECT_EQ(kids[5]->transform()->GetSiblingIndex(), 2);
    EXPECT_THAT(Names(parent->transform()->children()), ElementsAre("k1", "k2", "k5"));
    EXPECT_EQ(parent->transform()->GetChild(2), kids[5]->transform());
    EXPECT_THAT(Names(s->roots()), ElementsAre("p", "r0", "r1", "r3", "r4", "r5", "k3"));
    DestroyImmediate(roots[0]);
    kids[1]->transform()->SetAsLastSibling();
    roots[5]->transform()->SetSiblingIndex(0);
    DestroyImmediate(roots[3]);
    EXPECT_THAT(Names(parent->transform()->children()), ElementsAre("k2", "k5", "k1"));
    EXPECT_EQ(kids[1]->transform()->GetSiblingIndex(), 2);
    EXPECT_THAT(Names(s->roots()), ElementsAre("r5", "p", "r1", "r4", "k3"));
    EXPECT_EQ(roots[4]->transform()->GetSiblingIndex(), 3);
    EXPECT_EQ(GameObject::Find("k5"), kids[5]);
}

// ---- components by class ----

struct Hittable {
    virtual ~Hittable() = default;
    virtual int Hits() const = 0;
};
class Base : public Behaviour {};
class Derived : public Base {};
class Plain : public Behaviour {};
class Target : public Behaviour, public Hittable {
  public:
    int Hits() const override { return 7; }
};

TEST_F(Scheduler, ComponentsFoundByTheirClassAndTheirBases) {
    GameObject* g = GameObject::Create("g");
    auto* plain = g->AddComponent<Plain>();
    auto* derived = g->AddComponent<Derived>();
    auto* base = g->AddComponent<Base>();
    auto* target = g->AddComponent<Target>();
    for (int round = 0; round < 2; ++round) {  // the second round reads the answers learnt
        EXPECT_EQ(g->GetComponent<Transform>(), g->transform());
        EXPECT_EQ(g->GetComponent<Plain>(), plain);
        EXPECT_EQ(g->GetComponent<Base>(), derived);
        EXPECT_EQ(g->GetComponent<Derived>(), derived);
        EXPECT_EQ(g->GetComponent<Behaviour>(), plain);
        EXPECT_THAT(g->GetComponents<Base>(), ElementsAre(derived, base));
        ASSERT_EQ(g->GetComponent<Hittable>(), static_cast<Hittable*>(target));
        EXPECT_EQ(g->GetComponent<Hittable>()->Hits(), 7);
        EXPECT_EQ(GameObject::Create("empty")->GetComponent<Base>(), nullptr);
    }
    const TypeInfo* caller = Registry::Get().Find("Caller");
    ASSERT_NE(caller, nullptr);
    Component* made = g->AddComponent(*caller);
    EXPECT_EQ(g->GetComponent<Caller>(), made);
    EXPECT_EQ(g->GetComponent(*caller), made);
}

}  // namespace scheduler_test
