/*
 * Checks the physics layer through the public components: tests build objects in a scene, change
 * or move them, step the world and compare positions, query results or callbacks. Probe components
 * append each contact callback they get to one shared list, and the exact order of that list is
 * part of what is tested. The fixture fixes the frame time, so a number of frames stands for a
 * known time and expected falls and speeds can be worked out by hand. Some callbacks arrive during
 * the change itself and not in the next step, so it matters whether the list is cleared before or
 * after a change.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_loader.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "support/world_fixture.h"

using namespace engine;
using testing::ElementsAre;
using testing::IsEmpty;

namespace physics_test {

// One list for the whole process, so probes made by the scene loader write to it as well. It
// outlives a test and must be cleared before it is compared.
std::vector<std::string>& Events() {
    static std::vector<std::string> e;
    return e;
}

// Writes every contact callback as "label:Kind:other".
class Probe : public Behaviour {
  public:
    std::string label = "p";
    // Copies from OnCollisionEnter only, kept so that a test can look at points, normals and
    // velocities after the step that reported them.
    std::vector<Collision> collisions;
    void OnTriggerEnter(Collider* o) override { Note("TriggerEnter", o); }
    void OnTriggerStay(Collider* o) override { Note("TriggerStay", o); }
    void OnTriggerExit(Collider* o) override { Note("TriggerExit", o); }
    void OnCollisionEnter(const Collision& c) override {
        collisions.push_back(c);
        Note("CollisionEnter", c.collider);
    }
    void OnCollisionStay(const Collision& c) override { Note("CollisionStay", c.collider); }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit", c.collider); }
    // The name is read during the callback, while the other object is still there; a null collider
    // is written as "null" so that it shows up in a comparison.
    void Note(const char* what, Collider* o) {
        Events().push_back(label + ":" + what + ":" + (o ? o->gameObject()->name : "null"));
    }
};
// Makes label settable by field name, which is how the scene files below give their probes a
// "label".
REFLECT(Probe, fields(label))

class PhysicsTest : public testing_support::WorldTest {
  protected:
    PhysicsTest() {
        // Drops what the previous test left in the shared list.
        Events().clear();
        delta = 0.02f;  // one physics step per frame
        scene = world.CreateScene("test");
    }
    GameObject* Make(const std::string& name, glm::vec3 at) {
        GameObject* g = GameObject::Create(name, scene);
        // The position is set before the caller adds components, so a collider starts out in its
        // place and does not travel there from the origin.
        g->transform()->SetPosition(at);
        return g;
    }
    template <class C>
    C* With(const std::string& name, glm::vec3 at) {
        return Make(name, at)->AddComponent<C>();
    }
    Probe* ProbeOn(GameObject* g, const std::string& label) {
        auto* p = g->AddComponent<Probe>();
        p->label = label;
        return p;
    }
    // Events of the next frame.
    std::vector<std::string> Step() {
        // Clearing comes first, so callbacks delivered between two steps are lost here. A test
        // that wants those reads Events() right after the change.
        Events().clear();
        Frames(1);
        // Returned as a copy, so the result stays as it is when a later step clears the list.
        return Events();
    }
    Scene* scene = nullptr;
};

// A static box as ground with its top face at y = 0.
BoxCollider* Ground(GameObject* g) {
    // The box is one unit high and centred at y = -0.5, so it reaches from -1 to 0.
    auto* b = g->AddComponent<BoxCollider>();
    b->SetSize({20.f, 1.f, 20.f});
    g->transform()->SetPosition({0.f, -0.5f, 0.f});
    return b;
}

// The cases form one path: each starts from the state the one before it left, so they cannot be
// reordered or run alone.
TEST_F(PhysicsTest, TriggerEnterStayExitAlongAPath) {
    auto* zone = With<BoxCollider>("Zone", {0, 0, 0});
    zone->SetIsTrigger(true);
    // Reaches from -1 to 1 on each axis. With the mover's radius of 0.25, contact along x begins
    // at a distance of 1.25: -3 is outside, -0.9 is inside.
    zone->SetSize(glm::vec3(2.f));
    ProbeOn(zone->gameObject(), "zone");
    GameObject* mover = Make("Mover", {-5, 0, 0});
    mover->AddComponent<SphereCollider>()->SetRadius(0.25f);
    // A trigger reports only if one side has a body; a kinematic one stays exactly where the test
    // puts it.
    mover->AddComponent<Rigidbody>()->isKinematic = true;
    ProbeOn(mover, "mover");
    Frames(1);

    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> events;
    };
    // The returned closure copies x and the pointer, because it runs long after this call, when
    // the parameter x no longer exists.
    auto at = [&](float x) { return [=] { mover->transform()->SetPosition({x, 0, 0}); }; };
    const std::vector<Case> path = {
        {"outside", at(-3.f), {}},
        {"enters", at(-0.9f), {"zone:TriggerEnter:Mover", "mover:TriggerEnter:Zone"}},
        {"stays", at(0.f), {"zone:TriggerStay:Mover", "mover:TriggerStay:Zone"}},
        {"leaves", at(3.f), {"zone:TriggerExit:Mover", "mover:TriggerExit:Zone"}},
        {"back in", at(0.5f), {"zone:TriggerEnter:Mover", "mover:TriggerEnter:Zone"}},
        // Deactivation ends the contact at once; the inactive side hears nothing.
        {"deactivated", [&] { mover->SetActive(false); }, {"zone:TriggerExit:Mover"}},
        {"stays off", [] {}, {}},
        {"active again",
         [&] { mover->SetActive(true); },
         {"zone:TriggerEnter:Mover", "mover:TriggerEnter:Zone"}},
        {"zone collider disabled",
         [&] { zone->SetEnabled(false); },
         {"zone:TriggerExit:Mover", "mover:TriggerExit:Zone"}},
        // Enabled again, the zone is newer than the mover, whose side now goes first.
        {"zone collider enabled",
         [&] { zone->SetEnabled(true); },
         {"mover:TriggerEnter:Zone", "zone:TriggerEnter:Mover"}},
        // Gone at the end of the frame; asked to go, it hears nothing more.
        {"destroyed",
         [&] { Destroy(mover); },
         {"zone:TriggerStay:Mover", "zone:TriggerExit:Mover"}},
        {"gone", [] {}, {}},
    };
    for (const Case& c : path) {
        // Cleared before the change and not after it, so that an exit delivered during
        // SetActive(false) or SetEnabled(false) is counted with its case.
        Events().clear();
        c.act();
        Frames(1);
        EXPECT_EQ(Events(), c.events) << c.what;
    }
}

// A static zone that has long gone to sleep, changed in each way it can be: the next step
// takes the change up. Only the mover listens.
TEST_F(PhysicsTest, ChangesToAStaticColliderAreTakenUpAtTheNextStep) {
    const int head = LayerMask::NameToLayer("Head"), bodyLayer = LayerMask::NameToLayer("Body");
    // Set before the zone ever gets the layer, so that merely moving it to "Head" must end the
    // contact.
    Physics::IgnoreLayerCollision(head, bodyLayer);
    GameObject* holder = Make("Holder", {0, 0, 0});
    // Has neither body nor probe; its place comes partly from the parent, so changes above it have
    // to reach its collider too.
    GameObject* zoneObject = Make("Zone", {0, 0, 0});
    zoneObject->transform()->SetParent(holder->transform());
    auto* zone = zoneObject->AddComponent<BoxCollider>();
    zone->SetIsTrigger(true);
    // The sphere's near edge is at 3.6 - 0.25 = 3.35. With the parent at x = 3 the unit box ends
    // at 3.5 and overlaps by 0.15; at half scale it ends at 3.25 and misses; with size 2 at half
    // scale it ends at 3.5 again.
    GameObject* mover = Make("Mover", {3.6f, 0, 0});  // just inside the zone's edge once there
    mover->SetLayer(bodyLayer);
    mover->AddComponent<SphereCollider>()->SetRadius(0.25f);
    mover->AddComponent<Rigidbody>()->isKinematic = true;
    ProbeOn(mover, "mover");
    Frames(10);

    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> events;
    };
    const std::vector<std::string> enter = {"mover:TriggerEnter:Zone"};
    const std::vector<std::string> exit = {"mover:TriggerExit:Zone"};
    // Each change either starts or ends the contact, except "left alone", which shows that an
    // unchanged zone keeps reporting. The order matters, as every case builds on the one before
    // it.
    const std::vector<Case> cases = {
        {"parent moved onto the mover",
         [&] {
             holder->transform()->SetPosition({3, 0, 0});
         },
         enter},
        {"shrunk off it",
         [&] {
             // Lifts the box to y 1.5 to 2.5, above the sphere, whose top is at 0.25.
             zone->SetCenter({0, 2, 0});
         },
         exit},
        {"back",
         [&] {
             zone->SetCenter({0, 0, 0});
         },
         enter},
        {"on a layer the mover's ignores", [&] { zoneObject->SetLayer(head); }, exit},
        {"on its own layer again", [&] { zoneObject->SetLayer(0); }, enter},
        {"no longer a trigger", [&] { zone->SetIsTrigger(false); },
         exit},  // static meets kinematic
        {"a trigger again", [&] { zone->SetIsTrigger(true); }, enter},
        {"parent scaled down", [&] { holder->transform()->SetLocalScale(glm::vec3(0.5f)); }, exit},
        {"grown to make up for it", [&] { zone->SetSize(glm::vec3(2.f)); }, enter},
        {"left alone", [] {}, {"mover:TriggerStay:Zone"}},
        {"disabled", [&] { zone->SetEnabled(false); }, exit},
    };
    for (const Case& c : cases) {
        Frames(10);  // long asleep before each change
        Events().clear();
        c.act();
        Frames(1);
        EXPECT_EQ(Events(), c.events) << c.what;
    }
}

// Shape fields are written through their setters only, so none changes behind the world's back.
template <class C, class V>
concept WritableSize = requires(C& c, V v) {
    c.size = v;
};
template <class C, class V>
concept WritableRadius = requires(C& c, V v) {
    c.radius = v;
};
template <class C>
concept WritableTrigger = requires(C& c) {
    c.isTrigger = true;
};
// The concepts above are false when the assignment does not compile, whether the member is missing
// or out of reach. Making one of these fields public again would therefore stop the build here.
static_assert(!WritableSize<BoxCollider, glm::vec3>);
static_assert(!WritableRadius<SphereCollider, float> && !WritableRadius<CapsuleCollider, float>);
static_assert(!WritableTrigger<BoxCollider>);
// A getter returning a plain vec3 would fail this, because even a temporary of class type accepts
// an assignment that is then lost. Only a const result, by reference or by value, passes.
static_assert(!std::is_assignable_v<decltype(std::declval<BoxCollider&>().center()), glm::vec3>);
// For an int a result by value is enough, since a temporary int cannot be assigned to; this rules
// out a writable reference.
static_assert(!std::is_assignable_v<decltype(std::declval<GameObject&>().layer()), int>);

// A sync looks at what changed since the last one and at nothing else: a world of untouched
// static colliders lists none, and each change lists only what it touches, until it is taken up.
TEST_F(PhysicsTest, OnlyWhatChangedIsLookedAtAgain) {
    GameObject* row = Make("Row", {0, 0, 0});
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 20; ++i) {
        // Unit boxes two apart leave a gap of one between neighbours, so none touches another.
        auto* b = With<BoxCollider>(fmt::format("Box{}", i), {2.f * float(i), 0, 0});
        // The first five share a parent, so that one move of the parent changes five colliders.
        if (i < 5) b->transform()->SetParent(row->transform());
        boxes.push_back(b);
    }
    PhysicsWorld& pw = *PhysicsWorld::Of(world);
    Frames(3);
    // Being created is a change too; the frames before have taken that up, so counting starts from
    // zero.
    EXPECT_EQ(pw.listedCount(), 0u);

    struct Case {
        const char* what;
        std::function<void()> act;
        size_t listed;
    };
    // The number is checked right after the change and before a step, while the colliders
    // concerned are still listed.
    const Case cases[] = {
        {"nothing", [] {}, 0},
        {"one moved",
         [&] {
             boxes[10]->transform()->SetPosition({20, 1, 0});
         },
         1},
        {"their parent moved",
         [&] {
             // The row has no collider of its own, so its five children are counted and it is not.
             row->transform()->SetPosition({0, 0, 3});
         },
         5},
        {"one resized",
         [&] {
             boxes[12]->SetSize({2, 2, 2});
         },
         1},
        {"one given its own size again",
         [&] {
             // The size is the one just given above, so the setter has nothing to report.
             boxes[12]->SetSize({2, 2, 2});
         },
         0},
        {"one made a trigger", [&] { boxes[13]->SetIsTrigger(true); }, 1},
        {"one put on a layer", [&] { boxes[14]->gameObject()->SetLayer(3); }, 1},
        {"one's position read", [&] { (void)boxes[15]->transform()->position(); }, 0},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(pw.listedCount(), c.listed) << c.what;
        Frames(2);  // taken up, and asleep again
        EXPECT_EQ(pw.listedCount(), 0u) << c.what;
    }
    // An empty list alone could also mean that changes were dropped. The ray shows that box 10
    // really stands at its new height: centre at 1, top at 1.5.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({20, 5, 0}, {0, -1, 0}, hit, 10.f));
    EXPECT_EQ(hit.collider, boxes[10]);
    EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
}

// A body that comes onto an object takes the static colliders below it along.
TEST_F(PhysicsTest, ABodyComingAboveStaticCollidersTakesThemAlong) {
    // The crate itself has no collider; its body gets its shape from the lid alone.
    GameObject* crate = Make("Crate", {0, 5, 0});
    auto* lid = With<BoxCollider>("Lid", {0, 6, 0});
    lid->transform()->SetParent(crate->transform());
    // The lid is first taken up as a static collider, so that adding the body has to turn it into
    // a part of that body.
    Frames(3);
    auto* rb = crate->AddComponent<Rigidbody>();
    Frames(30);
    // Thirty steps of 0.02 s are a fall of about 1.8 m, from 6 to about 4.2; a lid left static
    // would still be at 6.
    EXPECT_LT(lid->transform()->position().y, 5.f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 20, 0}, {0, -1, 0}, hit, 30.f));
    EXPECT_EQ(hit.collider, lid);
    // The hit names the child's collider but the parent's body.
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_NEAR(hit.point.y, lid->transform()->position().y + 0.5f, 1e-3f);
}

// A listener added to an object that had none hears from the next step; removed, it hears no
// more, and the other side's contacts go on.
TEST_F(PhysicsTest, ContactsReachListenersAddedLater) {
    GameObject* ground = Make("Ground", {});
    Ground(ground);
    // The default radius is 0.5, so the ball starts out resting on the ground and can go to sleep
    // soon.
    GameObject* ball = Make("Ball", {0, 0.5f, 0});
    ball->AddComponent<SphereCollider>();
    auto* rb = ball->AddComponent<Rigidbody>();
    Seconds(3.f);
    // The point of the test is a contact that nobody listened to and that no longer moves, so the
    // ball has to be asleep.
    ASSERT_TRUE(rb->IsSleeping());
    EXPECT_THAT(Step(), IsEmpty());
    Probe* late = ProbeOn(ball, "ball");
    // The touch is old, but to the first listener it begins now, and the sleeping ball need not be
    // woken for it.
    EXPECT_THAT(Step(), ElementsAre("ball:CollisionEnter:Ground"));
    EXPECT_THAT(Step(), ElementsAre("ball:CollisionStay:Ground"));
    ProbeOn(ground, "ground");
    // The contact is already running, so the second listener joins with a Stay and gets no Enter.
    // The ground's side comes first, being the older collider.
    EXPECT_THAT(Step(), ElementsAre("ground:CollisionStay:Ball", "ball:CollisionStay:Ground"));
    DestroyImmediate(late);
    EXPECT_THAT(Step(), ElementsAre("ground:CollisionStay:Ball"));
    // With nobody left listening the contact is forgotten: the next listener hears it begin.
    DestroyImmediate(ground->GetComponent<Probe>());
    EXPECT_THAT(Step(), IsEmpty());
    EXPECT_THAT(Step(), IsEmpty());
    ProbeOn(ball, "again");
    EXPECT_THAT(Step(), ElementsAre("again:CollisionEnter:Ground"));
}

// A listener coming to the object of the body that owns a child collider hears that collider's
// contacts from the next step, as does one on the child; a listener on an unrelated object
// changes nothing.
TEST_F(PhysicsTest, ListenersAddedLaterOnABodyWithAChildCollider) {
    Ground(Make("Ground", {}));
    GameObject* body = Make("Body", {0, 1, 0});
    body->AddComponent<Rigidbody>();
    // World coordinates: the foot hangs 0.4 below the body, and the box on it is the only shape
    // the body has.
    GameObject* foot = Make("Foot", {0, 0.6f, 0});
    foot->transform()->SetParent(body->transform());
    foot->AddComponent<BoxCollider>()->SetSize(glm::vec3(0.4f));
    Seconds(3.f);
    EXPECT_THAT(Step(), IsEmpty());
    // A new listener elsewhere must not make existing contacts report anew.
    ProbeOn(Make("Elsewhere", {50, 0, 0}), "elsewhere");
    EXPECT_THAT(Step(), IsEmpty());
    ProbeOn(body, "body");
    // The body's object hears of a contact that its child's collider has.
    EXPECT_THAT(Step(), ElementsAre("body:CollisionEnter:Ground"));
    ProbeOn(foot, "foot");
    // For one contact the object with the collider is told before the object with the body,
    // although its probe was added later.
    EXPECT_THAT(Step(), ElementsAre("foot:CollisionStay:Ground", "body:CollisionStay:Ground"));
}

// Two rules at once: two colliders without a body never report to each other, and colliders of the
// same body do not either.
TEST_F(PhysicsTest, TriggersNeedABodyOnOneSideAndSkipTheirOwnBody) {
    auto* zone = With<SphereCollider>("Zone", {0, 0, 0});
    zone->SetIsTrigger(true);
    ProbeOn(zone->gameObject(), "zone");
    With<BoxCollider>("Wall", {-0.9f, 0, 0});  // static meets static: nothing
    GameObject* hero = Make("Hero", {5, 0, 0});
    hero->AddComponent<CapsuleCollider>();
    auto* rb = hero->AddComponent<Rigidbody>();
    // Without gravity the hero stays at the height of the zone.
    rb->useGravity = false;
    GameObject* hand = Make("Hand", {5.5f, 0, 0});
    hand->transform()->SetParent(hero->transform());
    hand->AddComponent<SphereCollider>()->SetIsTrigger(true);  // overlaps the hero's own capsule
    ProbeOn(hero, "hero");
    // The hand's trigger overlaps the hero's capsule from the beginning, yet nothing is heard, as
    // both belong to one body.
    EXPECT_THAT(Step(), IsEmpty());
    // The hand follows to x = 0.8. Its sphere reaches down to 0.3 and the zone up to 0.5, so both
    // the hand and the capsule overlap the zone in the same step. The wall ends at -0.4, short of
    // the capsule.
    hero->transform()->SetPosition({0.3f, 0, 0});
    // The hand is the hero's: both it and the hero's capsule meet the zone, and the hero's
    // object hears for both.
    EXPECT_THAT(Step(), ElementsAre("zone:TriggerEnter:Hero", "hero:TriggerEnter:Zone",
                                    "zone:TriggerEnter:Hand", "hero:TriggerEnter:Zone"));
}

TEST_F(PhysicsTest, ATriggerSwitchedOnAroundASleepingBodyFindsIt) {
    Ground(Make("Ground", {}));
    GameObject* ball = Make("Ball", {0, 0.5f, 0});
    ball->AddComponent<SphereCollider>();
    auto* rb = ball->AddComponent<Rigidbody>();
    Seconds(4.f);
    ASSERT_TRUE(rb->IsSleeping());
    GameObject* zone = Make("Zone", {0, 0.5f, 0});
    // Kept inactive while its collider is added and set up, so the finished trigger appears in one
    // go around the sleeping ball.
    zone->SetActive(false);
    zone->AddComponent<SphereCollider>()->SetIsTrigger(true);
    ProbeOn(zone, "zone");
    zone->SetActive(true);
    // Neither side moves here: a trigger that only noticed arriving or waking bodies would miss
    // the ball.
    EXPECT_THAT(Step(), ElementsAre("zone:TriggerEnter:Ball"));
    EXPECT_THAT(Step(), ElementsAre("zone:TriggerStay:Ball"));
    zone->transform()->SetPosition({5, 0.5f, 0});  // moved off the sleeper
    EXPECT_THAT(Step(), ElementsAre("zone:TriggerExit:Ball"));
}

// Both sides of one impact are checked: each sees the other as the partner, with normal and
// relative velocity of opposite sign.
TEST_F(PhysicsTest, CollisionReportsContactPointNormalAndRelativeVelocity) {
    GameObject* ground = Make("Ground", {});
    Ground(ground);
    auto* groundProbe = ProbeOn(ground, "ground");
    GameObject* ball = Make("Ball", {1.f, 2.f, 0.f});
    ball->AddComponent<SphereCollider>();
    auto* rb = ball->AddComponent<Rigidbody>();
    auto* ballProbe = ProbeOn(ball, "ball");

    // Bounded to 200 frames, four seconds of fall, so a contact that never comes fails the next
    // assertion and does not loop for ever.
    int frames = 0;
    while (ballProbe->collisions.empty() && frames++ < 200) Frames(1);
    ASSERT_EQ(ballProbe->collisions.size(), 1u);
    const Collision& hit = ballProbe->collisions[0];
    EXPECT_EQ(hit.gameObject, ground);
    EXPECT_EQ(hit.transform, ground->transform());
    // The ground is a static collider without a body, so there is none to name.
    EXPECT_EQ(hit.rigidbody, nullptr);
    ASSERT_GE(hit.contactCount(), 1);
    EXPECT_NEAR(hit.GetContact(0).point.x, 1.f, 0.05f);
    EXPECT_NEAR(hit.GetContact(0).point.y, 0.f, 0.05f);
    EXPECT_NEAR(hit.GetContact(0).normal.y, 1.f, 1e-3f);  // from the ground towards the ball
    EXPECT_EQ(hit.GetContact(0).thisCollider, ball->GetComponent<Collider>());
    // The sign is that of the partner's motion seen from this side: the ground at rest minus a
    // ball moving down gives an upward velocity.
    EXPECT_GT(hit.relativeVelocity.y, 4.f);  // fell about 1.5 m: ~5.4 m/s

    ASSERT_EQ(groundProbe->collisions.size(), 1u);
    const Collision& seen = groundProbe->collisions[0];
    EXPECT_EQ(seen.gameObject, ball);
    EXPECT_EQ(seen.rigidbody, rb);
    EXPECT_NEAR(seen.GetContact(0).normal.y, -1.f, 1e-3f);
    // Seen from the ground, the ball moves downwards, so the same speed has a minus sign.
    EXPECT_LT(seen.relativeVelocity.y, -4.f);

    EXPECT_THAT(Step(), ElementsAre("ground:CollisionStay:Ball", "ball:CollisionStay:Ground"));
    // A jump by position ends the contact with the next step on both sides, just as moving away
    // would.
    ball->transform()->SetPosition({1.f, 5.f, 0.f});
    EXPECT_THAT(Step(), ElementsAre("ground:CollisionExit:Ball", "ball:CollisionExit:Ground"));
}

TEST_F(PhysicsTest, ChildColliderReportsToItsObjectAndToTheBodyObject) {
    Ground(Make("Ground", {}));
    GameObject* body = Make("Body", {0, 1, 0});
    body->AddComponent<Rigidbody>();
    GameObject* foot = Make("Foot", {0, 0.6f, 0});
    foot->transform()->SetParent(body->transform());
    foot->AddComponent<BoxCollider>()->SetSize(glm::vec3(0.4f));
    ProbeOn(body, "body");
    ProbeOn(foot, "foot");
    std::vector<std::string> seen;
    // Stops at the first step that reports something, so the comparison covers the landing alone.
    for (int i = 0; i < 100 && seen.empty(); ++i) seen = Step();
    EXPECT_THAT(seen, ElementsAre("foot:CollisionEnter:Ground", "body:CollisionEnter:Ground"));
    // The body rests on its child's box: the box's bottom on the ground.
    EXPECT_NEAR(foot->transform()->position().y, 0.2f, 0.03f);
    // The foot is fixed 0.4 below the body: with its centre at 0.2, half its size, the body ends
    // up at 0.6.
    EXPECT_NEAR(body->transform()->position().y, 0.6f, 0.03f);
}

TEST_F(PhysicsTest, IgnoredLayerPairsPassThroughEachOther) {
    const int head = LayerMask::NameToLayer("Head"), bodyLayer = LayerMask::NameToLayer("Body");
    GameObject* ground = Make("Ground", {});
    Ground(ground);
    ground->SetLayer(bodyLayer);
    GameObject* ball = Make("Ball", {0, 1, 0});
    ball->SetLayer(head);
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    ProbeOn(ball, "ball");
    // 0.8 s, ample for the drop of 0.5 m, which takes about 0.32 s.
    Frames(40);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.03f);  // resting on the ground
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(head, bodyLayer));
    // Drops the landing, so only what follows from ignoring the layers is compared.
    Events().clear();
    Physics::IgnoreLayerCollision(head, bodyLayer);
    // Asked with the layers swapped: the pair has no order.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(bodyLayer, head));
    // The resting ball may have gone to sleep, and a sleeping body would not start to fall by
    // itself.
    ball->GetComponent<Rigidbody>()->WakeUp();
    Frames(40);
    EXPECT_LT(ball->transform()->position().y, -1.f);  // fell through
    // Ignoring the pair ends the running contact with one exit, and falling through brings no new
    // entry.
    EXPECT_THAT(Events(), ElementsAre("ball:CollisionExit:Ground"));
}

TEST_F(PhysicsTest, TwoBodiesReportTheChildCollidersThatMet) {
    // Builds a body whose root has no shape, only child boxes with a probe each. Parts are named
    // from 1, so "A2" is the second part of "A". Gravity is off, so the only motion is the one
    // given by the test.
    auto body = [&](const std::string& name, glm::vec3 at, std::vector<glm::vec3> parts) {
        GameObject* root = Make(name, at);
        auto* rb = root->AddComponent<Rigidbody>();
        rb->useGravity = false;
        for (size_t i = 0; i < parts.size(); ++i) {
            GameObject* part = Make(name + std::to_string(i + 1), at + parts[i]);
            part->transform()->SetParent(root->transform());
            part->AddComponent<BoxCollider>();
            ProbeOn(part, name + std::to_string(i + 1));
        }
        return rb;
    };
    // A2 is at height 2, and so is B2, while B1 hangs at -3 and A1 sits at 0. Only A2 and B2 can
    // meet when B moves along x.
    body("A", {0, 0, 0}, {{0, 0, 0}, {0, 2, 0}});
    Rigidbody* b = body("B", {3, 2, 0}, {{0, -5, 0}, {0, 0, 0}});
    // The faces are 2 apart at first, so at 5 m/s they meet after about 0.4 s or 20 steps, well
    // within the 50 allowed.
    b->SetVelocity({-5, 0, 0});
    std::vector<std::string> seen;
    // The bodies touch as wholes, but the report has to name the two child boxes involved.
    for (int i = 0; i < 50 && seen.empty(); ++i) seen = Step();
    EXPECT_THAT(seen, ElementsAre("A2:CollisionEnter:B2", "B2:CollisionEnter:A2"));
}

TEST_F(PhysicsTest, KinematicBodiesIgnoreForcesAndDynamicOnesObeyThem) {
    auto* still = With<Rigidbody>("Still", {0, 10, 0});
    still->isKinematic = true;
    still->gameObject()->AddComponent<SphereCollider>();
    auto* ball = With<Rigidbody>("Ball", {10, 10, 0});
    ball->mass = 2.f;
    ball->gameObject()->AddComponent<SphereCollider>();
    const float y0 = ball->transform()->position().y;

    still->AddForce({100, 0, 0}, ForceMode::Impulse);
    ball->AddForce({4, 0, 0}, ForceMode::Impulse);  // 2 m/s for 2 kg
    // An impulse changes the velocity at once, before any step.
    EXPECT_FLOAT_EQ(ball->velocity().x, 2.f);
    const int steps = 50;
    Frames(steps);
    // Compared exactly: neither gravity nor the impulse may move a kinematic body at all.
    EXPECT_EQ(still->transform()->position(), glm::vec3(0, 10, 0));
    EXPECT_EQ(still->velocity(), glm::vec3(0.f));
    // 2 m/s for 50 steps of 0.02 s is 2 m, so the ball arrives at x = 12.
    EXPECT_NEAR(ball->transform()->position().x, 10.f + 2.f * steps * 0.02f, 1e-3f);
    // Semi-implicit Euler: after n steps of dt the fall is g·dt²·n(n+1)/2.
    const float fall = 9.81f * 0.02f * 0.02f * steps * (steps + 1) / 2.f;
    EXPECT_NEAR(y0 - ball->transform()->position().y, fall, 0.01f);
    EXPECT_NEAR(ball->velocity().y, -9.81f * steps * 0.02f, 0.01f);

    // Off and on again: gravity, then a kinematic body turned dynamic takes a force at once.
    ball->useGravity = false;
    ball->SetVelocity({0, 0, 0});
    // Without gravity a velocity of zero has to stay exactly zero.
    Frames(5);
    EXPECT_EQ(ball->velocity(), glm::vec3(0.f));
    still->isKinematic = false;
    still->useGravity = false;
    still->AddForce({0, 0, 50}, ForceMode::Force);  // 1 kg, one step: 1 m/s
    Frames(1);
    EXPECT_NEAR(still->velocity().z, 1.f, 1e-4f);
}

TEST_F(PhysicsTest, KinematicMovePositionPushesADynamicBox) {
    Ground(Make("Ground", {}));
    auto* box = With<Rigidbody>("Box", {0, 0.5f, 0});
    box->gameObject()->AddComponent<BoxCollider>();
    auto* pusher = With<Rigidbody>("Pusher", {-2.f, 0.5f, 0});
    pusher->isKinematic = true;
    pusher->gameObject()->AddComponent<BoxCollider>();
    // Lets the box settle on the ground before the pusher comes.
    Frames(10);
    for (int i = 0; i < 50; ++i) {
        // The target is set anew each frame from where the pusher stands: 50 moves of 0.04 make 2
        // units, from -2 to 0.
        pusher->MovePosition(pusher->position() + glm::vec3(0.04f, 0, 0));
        Frames(1);
    }
    EXPECT_NEAR(pusher->transform()->position().x, 0.f, 1e-4f);
    // The pusher's front face ends at 0.5 and the box is half a unit deep from its centre, so it
    // must have been moved to about 1; the bound leaves some room for contact tolerance.
    EXPECT_GT(box->transform()->position().x, 0.8f);  // shoved ahead of the pusher
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ConstraintsFreezeRotationAndTorqueSpinsAroundTheBodyAxis) {
    auto* free = With<Rigidbody>("Free", {0, 0, 0});
    auto* frozen = With<Rigidbody>("Frozen", {5, 0, 0});
    for (Rigidbody* rb : {free, frozen}) {
        rb->useGravity = false;
        // Drag would slow the spin and blur the angle expected below.
        rb->angularDrag = 0;
        rb->gameObject()->AddComponent<BoxCollider>();
        rb->transform()->SetEulerAngles({0, 90, 0});
    }
    frozen->constraints = RigidbodyConstraints::FreezeRotation;
    // About the body's forward axis, which the 90° yaw turned onto world x.
    free->AddRelativeTorque({0, 0, 1}, ForceMode::VelocityChange);
    frozen->AddRelativeTorque({0, 0, 1}, ForceMode::VelocityChange);
    EXPECT_NEAR(free->angularVelocity().x, 1.f, 1e-4f);
    EXPECT_NEAR(free->angularVelocity().z, 0.f, 1e-4f);
    // The frozen body refuses the torque when it is applied and not only when it is stepped.
    EXPECT_EQ(frozen->angularVelocity(), glm::vec3(0.f));
    Frames(10);
    // The angle between the present rotation and the initial one. At 1 rad/s ten steps of 0.02 s
    // make 0.2 rad, so 0.15 is a cautious lower bound.
    EXPECT_GT(glm::angle(free->transform()->rotation() * glm::inverse(QuatFromEuler({0, 90, 0}))),
              0.15f);
    EXPECT_LT(glm::angle(frozen->transform()->rotation() * glm::inverse(QuatFromEuler({0, 90, 0}))),
              1e-3f);
}

TEST_F(PhysicsTest, OverlapSphereFiltersByLayerAndTriggers) {
    const int head = LayerMask::NameToLayer("Head"), bodyLayer = LayerMask::NameToLayer("Body");
    auto* plain = With<SphereCollider>("Plain", {0.5f, 0, 0});
    auto* headBox = With<BoxCollider>("HeadBox", {-0.5f, 0, 0});
    headBox->gameObject()->SetLayer(head);
    auto* trigger = With<SphereCollider>("Trigger", {0, 0.5f, 0});
    trigger->SetIsTrigger(true);
    // Its nearest point is 2.5 from the origin, outside the query radius of 0.6, so it appears in
    // no expected list.
    With<SphereCollider>("Far", {3, 0, 0});
    // A body whose child colliders sit on two layers: the query picks the child, not the body.
    GameObject* enemy = Make("Enemy", {0, -0.6f, 0});
    enemy->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* chest = Make("Chest", {0, -0.6f, 0});
    chest->transform()->SetParent(enemy->transform());
    chest->SetLayer(bodyLayer);
    auto* chestBox = chest->AddComponent<BoxCollider>();
    // The centre is about 0.72 from the origin; less the radius of 0.2 set below, the ball comes
    // as near as 0.52 and is just within the query's 0.6.
    GameObject* skull = Make("Skull", {0, -0.6f, 0.4f});
    skull->transform()->SetParent(enemy->transform());
    skull->SetLayer(head);
    auto* skullBall = skull->AddComponent<SphereCollider>();
    skullBall->SetRadius(0.2f);

    using V = std::vector<Collider*>;
    struct Case {
        const char* what;
        int mask;
        QueryTriggerInteraction q;
        V expected;
    };
    // Results are compared with their order, which is that in which the colliders were made.
    // UseGlobal includes the trigger here, and Ignore leaves it out.
    const std::vector<Case> cases = {
        {"everything", Physics::AllLayers, QueryTriggerInteraction::UseGlobal,
         V{plain, headBox, trigger, chestBox, skullBall}},
        {"no triggers", Physics::AllLayers, QueryTriggerInteraction::Ignore,
         V{plain, headBox, chestBox, skullBall}},
        {"Head only", LayerMask::GetMask({"Head"}), QueryTriggerInteraction::UseGlobal,
         V{headBox, skullBall}},
        {"Body only", LayerMask::GetMask({"Body"}), QueryTriggerInteraction::UseGlobal,
         V{chestBox}},
        {"all but Head", ~LayerMask::GetMask({"Head"}), QueryTriggerInteraction::UseGlobal,
         V{plain, trigger, chestBox}},
    };
    std::vector<Collider*> kept{plain};  // cleared before it is filled
    for (const Case& c : cases) {
        EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.6f, c.mask, c.q), c.expected) << c.what;
        // The form that fills a given list returns the number of hits and must agree with the one
        // returning a list.
        EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.6f, kept, c.mask, c.q), c.expected.size());
        EXPECT_EQ(kept, c.expected) << c.what;
    }

    // Rays pick the child too.
    RaycastHit hit;
    // Coming from z = 5, the ray meets the skull at 0.6 before the chest's face at 0.5. With a
    // mask for "Body" alone, the next ray passes through the skull.
    ASSERT_TRUE(Physics::Raycast({0, -0.6f, 5}, {0, 0, -1}, hit));
    EXPECT_EQ(hit.collider, skullBall);
    EXPECT_EQ(hit.rigidbody, enemy->GetComponent<Rigidbody>());
    ASSERT_TRUE(
        Physics::Raycast({0, -0.6f, 5}, {0, 0, -1}, hit, 10.f, LayerMask::GetMask({"Body"})));
    EXPECT_EQ(hit.collider, chestBox);

    // Moved since the last step: the query sees the new place at once.
    plain->transform()->SetPosition({10, 0, 0});
    EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f), V{plain});
    // A transform that is not a number leaves the collider where it was, said once.
    headBox->transform()->SetPosition({NAN, 0, 0});
    EXPECT_EQ(Physics::OverlapSphere({-0.5f, 0, 0}, 0.1f), V{headBox});
    // Asked twice on purpose: the second query must neither lose the collider nor log the problem
    // again, which the count below confirms.
    EXPECT_EQ(Physics::OverlapSphere({-0.5f, 0, 0}, 0.1f), V{headBox});
    int said = 0;
    for (const std::string& line : LogTexts()) said += line.find("HeadBox") != std::string::npos;
    EXPECT_EQ(said, 1);
    // Bad input finds nothing.
    EXPECT_THAT(Physics::OverlapSphere({0, 0, 0}, -1.f), IsEmpty());
    EXPECT_THAT(Physics::OverlapSphere({NAN, 0, 0}, 1.f), IsEmpty());
}

TEST_F(PhysicsTest, RaycastFindsTheNearestColliderOnTheMask) {
    auto* near = With<BoxCollider>("Near", {0, 0, 5});
    auto* far = With<SphereCollider>("Far", {0, 0, 10});
    far->gameObject()->SetLayer(LayerMask::NameToLayer("Body"));
    auto* around = With<SphereCollider>("Around", {0, 0, 0});  // holds the ray's origin
    around->SetRadius(2.f);

    RaycastHit hit;
    // The direction has length 2, but the distance comes out in world units: 4.5 to the front face
    // of the box. The sphere around the origin is not hit, since a ray starting inside a collider
    // does not report it.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, 100.f, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider, near);
    EXPECT_EQ(hit.transform, near->transform());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);

    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100.f, LayerMask::GetMask({"Body"}), hit));
    // The mask lets the ray pass through the nearer box: the sphere begins at 10 - 0.5 = 9.5.
    EXPECT_EQ(hit.collider, far);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 4.f));  // too short
    // A zero direction cannot be normalised and counts as no hit.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, 100.f));
    // Only the sphere around the origin lies this way, and leaving it from inside is no hit.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, 100.f));

    const auto all = Physics::RaycastAll({0, 0, -20}, {0, 0, 1});
    // Starting from outside, the ray now meets the big sphere too; hits are sorted from near to
    // far.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, around);
    EXPECT_EQ(all[1].collider, near);
    EXPECT_EQ(all[2].collider, far);
    // Into a kept list: the same hits, what it held before gone.
    std::vector<RaycastHit> kept(5);
    ASSERT_EQ(Physics::RaycastAll({0, 0, -20}, {0, 0, 1}, kept), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(kept[i].collider, all[i].collider);
        EXPECT_EQ(kept[i].distance, all[i].distance);
    }
    // A query that cannot hit anything still empties the list, so old hits are not taken for new
    // ones.
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 0}, kept), 0u);
    EXPECT_THAT(kept, IsEmpty());

    // Gone from the world at once; a kept hit then points at nothing.
    DestroyImmediate(near->gameObject());
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100.f, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider, far);
    DestroyImmediate(far->gameObject());
    EXPECT_TRUE(hit.collider == nullptr);
    EXPECT_TRUE(hit.transform == nullptr);
}

TEST_F(PhysicsTest, ScaleAndRotationShapeTheColliders) {
    struct Case {
        const char* what;
        std::function<Collider*(GameObject*)> make;
        glm::vec3 scale;
        glm::vec3 euler;
        glm::vec3 extents;
    };
    // The extents are half sizes along the world axes. A quarter turn about y swaps x and z, so
    // size 4, 1, 2 gives 1, 0.5, 2. A sphere stays round and takes the largest scale: 0.5 · 3 =
    // 1.5.
    const std::vector<Case> cases = {
        {"box scaled",
         [](GameObject* g) { return g->AddComponent<BoxCollider>(); },
         {2, 3, 4},
         {0, 0, 0},
         {1, 1.5f, 2}},
        {"box turned 90° about y",
         [](GameObject* g) {
             auto* b = g->AddComponent<BoxCollider>();
             b->SetSize({4, 1, 2});
             return b;
         },
         {1, 1, 1},
         {0, 90, 0},
         {1, 0.5f, 2}},
        {"sphere takes the largest scale",
         [](GameObject* g) { return g->AddComponent<SphereCollider>(); },
         {1, 3, 2},
         {0, 0, 0},
         {1.5f, 1.5f, 1.5f}},
        {"capsule along x",
         [](GameObject* g) {
             auto* c = g->AddComponent<CapsuleCollider>();
             c->SetDirection(0);
             // The height includes the round ends, so 3 gives a half length of 1.5 along x.
             c->SetHeight(3);
             return c;
         },
         {1, 1, 1},
         {0, 0, 0},
         {1.5f, 0.5f, 0.5f}},
    };
    // Each shape gets its own place ten units from the last, so a ray for one cannot meet another.
    float x = 0;
    for (const Case& c : cases) {
        GameObject* g = Make(c.what, {x, 0, 0});
        g->transform()->SetLocalScale(c.scale);
        g->transform()->SetEulerAngles(c.euler);
        Collider* col = c.make(g);
        const Bounds b = col->bounds();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(b.extents[i], c.extents[i], 1e-4f) << c.what;
        EXPECT_NEAR(glm::distance(b.center, glm::vec3(x, 0, 0)), 0.f, 1e-4f) << c.what;
        // The Bullet shape agrees: a ray down from above meets the top face.
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({x, 10, 0}, {0, -1, 0}, 20.f, Physics::AllLayers, hit))
            << c.what;
        EXPECT_EQ(hit.collider, col) << c.what;
        // The objects stand at y = 0, so the top of each shape is at its vertical extent.
        EXPECT_NEAR(hit.point.y, c.extents.y, 0.02f) << c.what;
        x += 10;
    }
    // The centre offset turns and scales with the object.
    auto* off = With<BoxCollider>("Offset", {100, 0, 0});
    off->SetCenter({0, 0, 1});
    off->transform()->SetLocalScale(glm::vec3(2.f));
    off->transform()->SetEulerAngles({0, 90, 0});
    // The offset 0, 0, 1 doubles to 0, 0, 2, and the turn takes z onto x: 100 + 2 = 102.
    EXPECT_NEAR(glm::distance(off->bounds().center, glm::vec3(102, 0, 0)), 0.f, 1e-4f);
}

// Ends contacts of others from inside a callback.
class Breaker : public Behaviour {
  public:
    // A checked reference: it gives null once the object is destroyed, and the zone's entry for a
    // later mover calls this component again after that has happened.
    Ref<GameObject> victim;
    bool immediate = false;
    void OnTriggerEnter(Collider*) override {
        if (GameObject* v = victim.get()) {
            if (immediate)
                DestroyImmediate(v);
            else
                v->SetActive(false);
        }
    }
};

// Three entries are waiting in one step and the first of them removes the second mover, once by
// deactivation and once by destruction; delivery has to go on with the third.
TEST_F(PhysicsTest, CallbacksThatRemoveObjectsAreSafe) {
    for (bool immediate : {false, true}) {
        Events().clear();
        auto* zone = With<BoxCollider>("Zone", {0, 0, 0});
        zone->SetIsTrigger(true);
        zone->SetSize(glm::vec3(4.f));
        auto* breaker = zone->gameObject()->AddComponent<Breaker>();
        ProbeOn(zone->gameObject(), "zone");
        // Also checked references, as one of the movers is destroyed during the second round.
        std::vector<Ref<GameObject>> movers;
        for (int i = 0; i < 3; ++i) {
            // Outside the zone, which reaches only from -2 to 2, so the frame before the jump
            // reports nothing.
            GameObject* m = Make(fmt::format("M{}", i), {10.f + i, 0, 0});
            m->AddComponent<SphereCollider>()->SetRadius(0.2f);
            m->AddComponent<Rigidbody>()->isKinematic = true;
            ProbeOn(m, fmt::format("m{}", i));
            movers.push_back(m);
        }
        breaker->victim = movers[1];
        breaker->immediate = immediate;
        Frames(1);
        // All three enter in the same step, which is what puts their callbacks into one batch.
        // They do not report each other, being kinematic and no triggers.
        for (auto& m : movers) m->transform()->SetPosition({0, 0, 0});
        Frames(1);
        // M0's entry takes M1 away before M1's own entry is told; M2 is untouched.
        EXPECT_THAT(Events(), ElementsAre("zone:TriggerEnter:M0", "m0:TriggerEnter:Zone",
                                          "zone:TriggerEnter:M2", "m2:TriggerEnter:Zone"))
            << immediate;
        Events().clear();
        // The next step has to be regular as well: the removed mover leaves no exit and no stay
        // behind.
        Frames(1);
        EXPECT_THAT(Events(), ElementsAre("zone:TriggerStay:M0", "m0:TriggerStay:Zone",
                                          "zone:TriggerStay:M2", "m2:TriggerStay:Zone"))
            << immediate;
        // The second round starts with fresh objects of the same names, so those left from the
        // first must go.
        DestroyImmediate(zone->gameObject());
        for (auto& m : movers)
            if (m) DestroyImmediate(m.get());
    }
}

TEST_F(PhysicsTest, SceneFilesSetTheComponents) {
    LoadSceneJson("Yard", R"({"name": "Yard", "objects": [
      {"name": "Ground", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "size": [20, 1, 20]},
                      {"type": "Probe", "label": "ground"}]},
      {"name": "Crate", "layer": "Body", "position": [0, 3, 0], "scale": [2, 2, 2],
       "components": [{"type": "BoxCollider", "center": [0, 0.25, 0], "size": [0.5, 0.5, 0.5]},
                      {"type": "Rigidbody", "mass": 3, "drag": 0.5, "constraints": 112}]},
      {"name": "Zone", "components": [
         {"type": "SphereCollider", "isTrigger": true, "radius": 1.5, "center": [0, 2, 0]},
         {"type": "CapsuleCollider", "enabled": false, "radius": 0.3, "height": 1,
          "direction": 2}]}]})");
    auto* crate = Obj("/Crate")->GetComponent<Rigidbody>();
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->mass, 3.f);
    EXPECT_EQ(crate->drag, 0.5f);
    // The 112 of the scene file has to arrive as exactly this constant.
    EXPECT_EQ(crate->constraints, RigidbodyConstraints::FreezeRotation);
    EXPECT_EQ(Obj("/Crate")->layer(), LayerMask::NameToLayer("Body"));
    auto* box = Obj("/Crate")->GetComponent<BoxCollider>();
    EXPECT_EQ(box->attachedRigidbody(), crate);
    // The object's scale of 2 applies to size and centre: 0.5 becomes 1, and the offset 0.25
    // becomes 0.5, which puts the centre at 3.5.
    EXPECT_EQ(box->bounds().size(), glm::vec3(1.f));
    EXPECT_EQ(box->bounds().center, glm::vec3(0, 3.5f, 0));
    auto* zone = Obj("/Zone")->GetComponent<SphereCollider>();
    EXPECT_TRUE(zone->isTrigger());
    EXPECT_EQ(zone->radius(), 1.5f);
    auto* capsule = Obj("/Zone")->GetComponent<CapsuleCollider>();
    EXPECT_FALSE(capsule->enabled());
    EXPECT_EQ(capsule->direction(), 2);

    // It falls through the zone and lands: the scaled box bottom rests on the ground.
    Seconds(2.f);
    // The box's centre is 0.5 above the object and its half height is 0.5, so the bottom is at the
    // object's own position and rests at 0.
    EXPECT_NEAR(Obj("/Crate")->transform()->position().y, 0.f, 0.03f);
    // Searched for and not compared as a whole, because the list also holds every step the crate
    // has rested since.
    EXPECT_TRUE(std::find(Events().begin(), Events().end(), "ground:CollisionEnter:Crate") !=
                Events().end());
    // A copy is a body of its own.
    GameObject* copy = Instantiate(Obj("/Crate"), {5, 3, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(copy->GetComponent<Rigidbody>()->mass, 3.f);
    Seconds(2.f);
    EXPECT_NEAR(copy->transform()->position().y, 0.f, 0.03f);
}

TEST_F(PhysicsTest, UnloadingASceneEndsItsContactsQuietly) {
    const char* yard = R"({"name": "Yard", "objects": [
      {"name": "Mover", "components": [{"type": "SphereCollider"},
                                       {"type": "Rigidbody", "isKinematic": true},
                                       {"type": "Probe", "label": "mover"}]},
      {"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true},
                                      {"type": "Probe", "label": "zone"}]}]})";
    LoadSceneJson("Yard", yard);
    // Both objects sit at the origin, so they overlap from the first step; the mover comes first
    // in the file and is told first.
    EXPECT_THAT(Step(), ElementsAre("mover:TriggerEnter:Zone", "zone:TriggerEnter:Mover"));
    // From here on only callbacks caused by the unloading itself would be in the list.
    Events().clear();
    LoadSceneJson("Empty", R"({"name": "Empty", "objects": []})");
    EXPECT_THAT(Events(), IsEmpty());
    // No exit comes late either: the contact is not carried over into the next step.
    EXPECT_THAT(Step(), IsEmpty());
}

// Same seed, same scene, same motion.
std::vector<glm::vec3> RunPile(uint32_t seed) {
    // A world of its own for each run, so no contact or sleeping state from an earlier one can
    // influence the motion.
    World w;
    // Seeded before the first draw, since positions, turns and pushes all come from this
    // generator.
    Random::InitState(seed);
    Scene* s = w.CreateScene("pile");
    auto* ground = GameObject::Create("Ground", s)->AddComponent<BoxCollider>();
    ground->SetSize({30, 1, 30});
    ground->transform()->SetPosition({0, -0.5f, 0});
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 20; ++i) {
        GameObject* g = GameObject::Create(fmt::format("B{}", i), s);
        // Values in braces are evaluated from left to right, so x is drawn before z in every
        // build; as arguments of a call the order would be open. The height rises by 0.6 per body,
        // so they drop onto each other.
        g->transform()->SetPosition(
            {Random::Range(-2.f, 2.f), 0.5f + i * 0.6f, Random::Range(-2.f, 2.f)});
        g->transform()->SetEulerAngles({0, Random::Range(0.f, 90.f), 0});
        if (i % 2)
            g->AddComponent<BoxCollider>();
        else
            g->AddComponent<SphereCollider>();
        bodies.push_back(g->AddComponent<Rigidbody>());
    }
    for (int f = 0; f < 120; ++f) {
        // Half a second in, while the pile is still moving, each body gets a random push, so the
        // result also depends on draws made in the middle of the run.
        if (f == 30)
            for (Rigidbody* b : bodies)
                b->AddForce({Random::Range(-3.f, 3.f), 2.f, Random::Range(-3.f, 3.f)},
                            ForceMode::Impulse);
        w.Step(1.f / 60.f);
    }
    std::vector<glm::vec3> out;
    for (Rigidbody* b : bodies) out.push_back(b->transform()->position());
    return out;
}

// Colliders that leave between steps leave gaps the others keep their delivery order through,
// and one that comes back is delivered after them, as the last enabled.
TEST_F(PhysicsTest, CollidersLeavingAndComingBackKeepTheDeliveryOrder) {
    Ground(Make("Ground", {}));
    std::vector<SphereCollider*> balls;
    for (const char* name : {"A", "B", "C", "D"}) {
        // The place comes from the number of balls made so far: x = 0, 3, 6 and 9, too far apart
        // to touch.
        balls.push_back(
            With<SphereCollider>(name, {3.f * static_cast<float>(balls.size()), 0.5f, 0}));
        balls.back()->gameObject()->AddComponent<Rigidbody>();
        ProbeOn(balls.back()->gameObject(), name);
    }
    PhysicsWorld* pw = PhysicsWorld::Of(world);
    Frames(30);
    EXPECT_THAT(Step(), ElementsAre("A:CollisionStay:Ground", "B:CollisionStay:Ground",
                                    "C:CollisionStay:Ground", "D:CollisionStay:Ground"));
    Events().clear();
    balls[1]->SetEnabled(false);
    // The exit is delivered inside SetEnabled(false), before the next step.
    EXPECT_THAT(Events(), ElementsAre("B:CollisionExit:Ground"));
    // The ground and the three balls still enabled.
    EXPECT_EQ(pw->colliderCount(), 4u);
    EXPECT_THAT(Step(), ElementsAre("A:CollisionStay:Ground", "C:CollisionStay:Ground",
                                    "D:CollisionStay:Ground"));
    balls[1]->SetEnabled(true);
    EXPECT_THAT(Step(), ElementsAre("A:CollisionStay:Ground", "C:CollisionStay:Ground",
                                    "D:CollisionStay:Ground", "B:CollisionEnter:Ground"));
    // Two gaps in one step, one at the front.
    Events().clear();
    balls[0]->SetEnabled(false);
    // The probe goes with its object, so there is nobody left on this side to hear an exit.
    DestroyImmediate(balls[2]->gameObject());
    EXPECT_THAT(Events(), ElementsAre("A:CollisionExit:Ground"));  // C's object is gone
    EXPECT_EQ(pw->colliderCount(), 3u);
    // Disabling a collider does not remove the body beside it: A, B and D still have theirs, and
    // only C's is gone.
    EXPECT_EQ(pw->bodyCount(), 3u);
    // B was enabled again after D was made and so stays behind it, even though the gaps before
    // them have closed.
    EXPECT_THAT(Step(), ElementsAre("D:CollisionStay:Ground", "B:CollisionStay:Ground"));
}

// An object's colliders belong to its first body; when that goes, the next one it got takes
// over, whichever of them went before.
TEST_F(PhysicsTest, TheNextBodyOnAnObjectTakesOverItsColliders) {
    GameObject* g = Make("Thing", {});
    auto* box = g->AddComponent<BoxCollider>();
    auto* first = g->AddComponent<Rigidbody>();
    auto* second = g->AddComponent<Rigidbody>();
    auto* third = g->AddComponent<Rigidbody>();
    Frames(1);
    EXPECT_EQ(box->attachedRigidbody(), first);
    // Removing a body that is only waiting changes nothing now, but it must leave the line too:
    // when the first goes, its place falls to the third.
    DestroyImmediate(second);
    EXPECT_EQ(box->attachedRigidbody(), first);
    DestroyImmediate(first);
    EXPECT_EQ(box->attachedRigidbody(), third);
    Frames(1);
    DestroyImmediate(third);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    Frames(1);
    EXPECT_EQ(PhysicsWorld::Of(world)->bodyCount(), 0u);
}

// A body that loses some of its colliders, and then goes, leaves the rest as static colliders.
TEST_F(PhysicsTest, ABodysCollidersOutliveItsPartsAndItself) {
    Ground(Make("Ground", {}));
    // The root has no collider, so the body's shape consists of the three parts alone.
    GameObject* root = Make("Body", {0, 2, 0});
    auto* rb = root->AddComponent<Rigidbody>();
    std::vector<BoxCollider*> parts;
    for (int i = 0; i < 3; ++i) {
        GameObject* part = Make("Part" + std::to_string(i), {static_cast<float>(i) - 1.f, 2, 0});
        part->transform()->SetParent(root->transform());
        parts.push_back(part->AddComponent<BoxCollider>());
        parts.back()->SetSize(glm::vec3(0.5f));
    }
    Frames(1);
    // Takes the middle part away while the body is in the air, so it has to land on the outer two.
    parts[1]->SetEnabled(false);
    Frames(100);
    // Resting on the two boxes left: their bottoms on the ground.
    EXPECT_NEAR(parts[0]->transform()->position().y, 0.25f, 0.03f);
    EXPECT_NEAR(parts[2]->transform()->position().y, 0.25f, 0.03f);
    // Only the body component goes; the objects and their colliders stay where they came to rest.
    DestroyImmediate(rb);
    Frames(1);
    EXPECT_EQ(parts[0]->attachedRigidbody(), nullptr);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 5, 0}, {0, -1, 0}, hit, 10.f));
    EXPECT_EQ(hit.collider, parts[2]);
    // The length matters: the ray ends at y = 0.4, which is below the top of an enabled box at 0.5
    // but above the ground at 0.
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 4.6f));  // the disabled middle
}

// A world without colliders or bodies never makes Bullet's world; settings given meanwhile hold
// once the first collider makes it.
TEST_F(PhysicsTest, BulletIsMadeAtTheFirstColliderWithTheSettingsGivenBefore) {
    PhysicsWorld& pw = *PhysicsWorld::Of(world);
    // Given while there is no Bullet world to pass it to, so it has to be remembered.
    Physics::SetGravity({0, -2.f, 0});
    Frames(3);
    RaycastHit hit;
    // Queries on an empty world answer with nothing and must not create Bullet's world either.
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10.f));
    EXPECT_THAT(Physics::OverlapSphere({0, 0, 0}, 5.f), IsEmpty());
    EXPECT_FALSE(pw.hasBullet());

    Ground(Make("Ground", {}));
    GameObject* ball = Make("Ball", {0, 5.5f, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    // Made as the component is added, without waiting for a step.
    EXPECT_TRUE(pw.hasBullet());
    // The fall is ½ · 2 · 1² = 1 m. With the usual gravity the ball would be on the ground by now,
    // so this shows that the earlier setting holds.
    Seconds(1.f);  // 5 m at 2 m/s²: still falling after 1 s (y ≈ 4.5)
    EXPECT_NEAR(ball->transform()->position().y, 4.5f, 0.1f);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 20.f));
    EXPECT_EQ(hit.collider->gameObject(), ball);
}

// Positions are compared exactly and not within a tolerance, as equal input has to give the same
// result to the last bit. The third run, with another seed, guards against a pile that ignores the
// generator.
TEST_F(PhysicsTest, SameSeedSamePositions) {
    const auto a = RunPile(7), b = RunPile(7), c = RunPile(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

}  // namespace physics_test
