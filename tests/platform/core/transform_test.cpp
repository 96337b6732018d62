/*
 * Pins down what a Transform reports: change counts, world poses, path text and notices to
 * watchers. The tests build small hierarchies through one helper, change a transform, and compare
 * what it or a transform below it then reports. Several checks depend on when the world pose or
 * its count was last read, because a read marks the pose as seen; moving or adding a read can
 * change what a test proves.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "support/world_fixture.h"

using namespace engine;

namespace transform_test {

class Transforms : public testing_support::WorldTest {
  protected:
    // A null parent leaves the object a root with no SetParent call. A child starts out with a
    // change count of 1 from being parented, a number a later test relies on.
    Transform* Make(const std::string& name, Transform* parent = nullptr) {
        Transform* t = GameObject::Create(name)->transform();
        if (parent) t->SetParent(parent, false);
        return t;
    }
};

// Stricter than ==, since memcmp tells -0 from +0. It suits types without padding, such as the
// float vectors, quaternions and matrices given here, because padding bytes may differ between
// equal values.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

TEST_F(Transforms, EveryLocalChangeCountsAndAnUnchangedValueDoesNot) {
    Transform* other = Make("other");
    struct Case {
        const char* what;
        std::function<void(Transform*)> act;
        bool counts;
    };
    // The cases run in order on one transform, so each starts from the pose the last one left.
    // "same parent" has to come after "parent" to find t already under other.
    const Case cases[] = {
        {"local position",
         [](Transform* t) {
             t->SetLocalPosition({1, 2, 3});
         },
         true},
        {"local rotation",
         [](Transform* t) {
             t->SetLocalEulerAngles({0, 30, 0});
         },
         true},
        {"local scale",
         [](Transform* t) {
             t->SetLocalScale({2, 2, 2});
         },
         true},
        {"world position",
         [](Transform* t) {
             t->SetPosition({4, 0, 0});
         },
         true},
        {"translate",
         [](Transform* t) {
             t->Translate({0, 1, 0});
         },
         true},
        {"rotate",
         [](Transform* t) {
             t->Rotate({10, 0, 0});
         },
         true},
        {"look at", [](Transform* t) { t->LookAt(glm::vec3(9, 9, 9)); }, true},
        {"parent", [&](Transform* t) { t->SetParent(other); }, true},
        {"same position", [](Transform* t) { t->SetLocalPosition(t->localPosition()); }, false},
        {"same parent", [&](Transform* t) { t->SetParent(t->parent()); }, false},
        {"sibling order", [](Transform* t) { t->SetAsFirstSibling(); }, false},
    };
    Transform* t = Make("t");
    for (const Case& c : cases) {
        const uint32_t local = t->changeCount();
        const uint32_t inWorld = t->worldChangeCount();
        c.act(t);
        EXPECT_EQ(t->changeCount() != local, c.counts) << c.what;
        EXPECT_EQ(t->WorldChangedSince(inWorld), c.counts) << c.what;
    }
}

TEST_F(Transforms, WorldChangeCountSeesChangesAboveAndNotBeside) {
    Transform* a = Make("a");
    Transform* b = Make("b", a);
    Transform* c = Make("c", b);
    Transform* side = Make("side", a);
    Transform* elsewhere = Make("elsewhere");

    uint32_t seen = c->worldChangeCount();
    const uint32_t sideSeen = side->worldChangeCount();
    b->SetLocalScale({3, 3, 3});
    EXPECT_TRUE(c->WorldChangedSince(seen));
    EXPECT_FALSE(side->WorldChangedSince(sideSeen));
    EXPECT_EQ(c->changeCount(), 1u);  // its own count: only the parenting

    // Counted once read, even when the pose below was not looked at in between.
    seen = c->worldChangeCount();
    a->SetLocalPosition({1, 0, 0});
    const uint32_t afterFirst = c->worldChangeCount();
    EXPECT_NE(afterFirst, seen);
    // c is not read between these two moves, yet a comparison with the count from before them must
    // still see a change.
    a->SetLocalPosition({2, 0, 0});
    a->SetLocalPosition({3, 0, 0});
    EXPECT_TRUE(c->WorldChangedSince(afterFirst));
    seen = c->worldChangeCount();
    EXPECT_FALSE(c->WorldChangedSince(seen));

    // Moved elsewhere: the new parent counts, the old one no longer does.
    b->SetParent(elsewhere, false);
    EXPECT_TRUE(c->WorldChangedSince(seen));
    seen = c->worldChangeCount();
    a->SetLocalPosition({5, 0, 0});
    EXPECT_FALSE(c->WorldChangedSince(seen));
    elsewhere->SetLocalRotation(glm::angleAxis(1.f, glm::vec3(0, 1, 0)));
    EXPECT_TRUE(c->WorldChangedSince(seen));
}

// The kept pose must be bit for bit the one composed afresh up the chain, or a game run would
// no longer repeat with the same seed.
TEST_F(Transforms, KeptPosesAreTheComposedOnesAfterEveryChange) {
    std::vector<Transform*> chain;
    for (int i = 0; i < 8; ++i) {
        Transform* t = Make(fmt::format("n{}", i), chain.empty() ? nullptr : chain.back());
        // Level 2, for example, gets position (0.6, -0.4, 0.1), angles (14, 26, 3) and scale (1.2,
        // 0.9, 1.2). Uneven scales under turned parents shear the matrices, so a scale read back
        // out of the world matrix need not match the plain product that check builds.
        t->SetLocalPosition({0.3f * float(i), 1.f - 0.7f * float(i), 0.1f});
        t->SetLocalEulerAngles({7.f * float(i), 13.f * float(i), 3.f});
        t->SetLocalScale({1.f + 0.1f * float(i), 0.9f, 1.2f});
        chain.push_back(t);
    }
    // Recomposes the poses from the root down out of local values and compares them level by
    // level. Float multiplication is not associative, so the order of the products is part of what
    // is tested. The root's values are taken as they are: even multiplying by the identity can
    // turn -0 into +0.
    auto check = [&](const char* when) {
        glm::mat4 m(1.f);
        glm::quat r(1, 0, 0, 0);
        glm::vec3 s(1.f);
        for (size_t i = 0; i < chain.size(); ++i) {
            const Transform* t = chain[i];
            // m still holds the parent's matrix here, so the position has to be worked out before
            // m takes in this level.
            const glm::vec3 p =
                i ? glm::vec3(m * glm::vec4(t->localPosition(), 1.f)) : t->localPosition();
            const glm::mat4 local = glm::translate(glm::mat4(1.f), t->localPosition()) *
                                    glm::mat4_cast(t->localRotation()) *
                                    glm::scale(glm::mat4(1.f), t->localScale());
            m = i ? m * local : local;
            r = i ? r * t->localRotation() : t->localRotation();
            s = i ? s * t->localScale() : t->localScale();
            EXPECT_TRUE(SameBits(t->localToWorldMatrix(), m)) << when << " level " << i;
            EXPECT_TRUE(SameBits(t->worldToLocalMatrix(), glm::inverse(m))) << when << i;
            EXPECT_TRUE(SameBits(t->position(), p)) << when << " level " << i;
            EXPECT_TRUE(SameBits(t->rotation(), r)) << when << " level " << i;
            EXPECT_TRUE(SameBits(t->lossyScale(), s)) << when << " level " << i;
        }
    };
    check("built");
    chain[3]->SetLocalPosition({5, 5, 5});
    check("middle moved");
    chain[0]->Rotate({0, 45, 0});
    chain[7]->SetPosition({1, 2, 3});
    check("top turned, leaf placed");
    chain[5]->SetParent(chain[1], true);
    // Drops levels 2 to 4 and leaves 0, 1, 5, 6, 7. The list must match the real parent links,
    // since check treats the entry before as the parent.
    chain.erase(chain.begin() + 2, chain.begin() + 5);
    check("middle taken out");
}

TEST_F(Transforms, PathFollowsRenamesAndMoves) {
    Transform* a = Make("a");
    Transform* b = Make("b", a);
    Transform* c = Make("c", b);
    EXPECT_EQ(c->path(), "/a/b/c");
    b->gameObject()->name = "bee";
    EXPECT_EQ(c->path(), "/a/bee/c");
    a->gameObject()->name = "a/bee";  // the same text from other names is still that text
    b->gameObject()->name = "c";
    EXPECT_EQ(c->path(), "/a/bee/c/c");
    // Gives the same text as before from two levels instead of three, as a's own name contains a
    // slash.
    c->SetParent(a);
    EXPECT_EQ(c->path(), "/a/bee/c");
    c->SetParent(nullptr);
    EXPECT_EQ(c->path(), "/c");
    c->gameObject()->name = "";
    EXPECT_EQ(c->path(), "/");
}

// A watcher hears a change above it once, then not again until it has looked (read the count);
// a layer change always; and a transform that goes first leaves it watching nothing.
TEST_F(Transforms, WatchersHearChangesAboveOnceUntilTheyLookAgain) {
    struct Told : ObjectWatcher {
        std::vector<Change> heard;
        // Records without reading the pose; a read here would count as a look and let the next
        // move be heard as well.
        void ObjectChanged(Change what) override { heard.push_back(what); }
    };
    using C = ObjectWatcher::Change;
    Transform* a = Make("a");
    Transform* b = Make("b", a);
    Transform* side = Make("side", a);
    Told w, other;
    b->AddWatcher(&w);
    side->AddWatcher(&other);
    (void)b->worldChangeCount();
    (void)side->worldChangeCount();

    a->SetLocalPosition({1, 0, 0});
    a->SetLocalPosition({2, 0, 0});  // not looked at since: nothing more to tell
    EXPECT_EQ(w.heard, std::vector<C>{C::WorldPose});
    EXPECT_EQ(other.heard, std::vector<C>{C::WorldPose});
    (void)b->position();  // any part of the world pose counts as a look
    a->SetLocalRotation(glm::angleAxis(1.f, glm::vec3(0, 1, 0)));
    b->gameObject()->SetLayer(3);
    b->gameObject()->SetLayer(3);  // unchanged
    // One WorldPose from the first two moves, one from the turn after position() was read, and one
    // Layer from two identical SetLayer calls.
    EXPECT_EQ(w.heard, (std::vector<C>{C::WorldPose, C::WorldPose, C::Layer}));
    EXPECT_EQ(b->gameObject()->layer(), 3);

    // The count is read again after leaving, so a watcher still registered would hear the next
    // move; a list still at three entries shows that it left.
    b->RemoveWatcher(&w);
    (void)b->worldChangeCount();
    a->SetLocalPosition({3, 0, 0});
    EXPECT_EQ(w.heard.size(), 3u);

    DestroyImmediate(side->gameObject());
    other.StopWatching();  // its transform is gone: nothing to leave, nothing touched
}

}  // namespace transform_test
