/*
 * Checks that each World gets its own instance of a registered extension, and that the instance is
 * still reachable while the world destroys its objects. Constructors, destructors and the
 * component's OnDestroy write to one journal, whose order is the proof.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"

namespace {

std::vector<std::string> g_journal;

struct Counter : engine::WorldExtension {
    explicit Counter(engine::World& w) : world(&w) { g_journal.push_back("made"); }
    ~Counter() override { g_journal.push_back("gone"); }
    engine::World* world;
    int uses = 0;
};
// Runs during static initialisation, before a test creates a world. The factory receives the world
// that the new extension belongs to.
const bool registered = engine::World::RegisterExtension<Counter>(
    [](engine::World& w) { return std::make_unique<Counter>(w); });

// Its component reaches the extension while the world tears its objects down.
struct User : engine::Behaviour {
    void OnDestroy() override {
        auto* c = engine::World::current().Extension<Counter>();
        g_journal.push_back(c ? "user destroyed, extension alive" : "user destroyed, no extension");
    }
};

TEST(WorldExtension, OnePerWorldOutlivingTheObjects) {
    ASSERT_TRUE(registered);
    g_journal.clear();
    {
        engine::World a;
        engine::World b;
        ASSERT_NE(a.Extension<Counter>(), b.Extension<Counter>());
        EXPECT_EQ(b.Extension<Counter>()->world, &b);
        b.Extension<Counter>()->uses = 3;
        EXPECT_EQ(a.Extension<Counter>()->uses, 0);
        EXPECT_EQ(a.Extension<engine::WorldExtension>(), nullptr);  // looked up by exact type

        engine::GameObject::Create("u", b.CreateScene("s"))->AddComponent<User>();
    }
    // Locals are destroyed in reverse order, so b goes first: its User reports, then its Counter
    // goes, and a's Counter follows.
    EXPECT_EQ(g_journal, (std::vector<std::string>{
                             "made", "made", "user destroyed, extension alive", "gone", "gone"}));
}

}  // namespace
