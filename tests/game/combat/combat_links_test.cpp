// Combat's links to behaviours it does not own: a set link answers; unset, the owner's static is
// read (or written) by its reflected name.

#include "game/combat/combat_links.h"

#include <gtest/gtest.h>

#include <variant>

#include "platform/core/reflect.h"

namespace combat_test {
namespace {

using game::CombatLinks;

// The owner's static when it is linked into this build, else a stand-in registered by its name.
engine::StaticInfo* OwnersStatic(const char* name, bool* standIn) {
    if (engine::StaticInfo* s = engine::Registry::Get().FindStatic(name)) return s;
    engine::detail::RegisterStatic(name, standIn);
    return engine::Registry::Get().FindStatic(name);
}

bool Flag(engine::StaticInfo* s) {
    const engine::Arg v = s->get();
    return std::get<bool>(v);
}

TEST(CombatLinksTest, UnsetLinksGoToTheOwnersStaticsByName) {
    static bool bigForm = false, kicking = false, canMove = true;
    engine::StaticInfo* big = OwnersStatic("HulkTransformManager.isHulk", &bigForm);
    engine::StaticInfo* kick = OwnersStatic("BasicBehaviour.kick_mode", &kicking);
    engine::StaticInfo* chase = OwnersStatic("NavMeshMovement.canMove", &canMove);
    for (bool v : {true, false}) {
        ASSERT_TRUE(big->set(engine::Arg(v)));
        ASSERT_TRUE(kick->set(engine::Arg(v)));
        EXPECT_EQ(CombatLinks::HeroInBigForm(), v);
        EXPECT_EQ(CombatLinks::HeroKicking(), v);
        CombatLinks::SetChaseCanMove(!v);
        EXPECT_EQ(Flag(chase), !v);
    }
    ASSERT_TRUE(chase->set(engine::Arg(true)));

    // A set link answers instead.
    bool local = true;
    CombatLinks::heroInBigForm = [] { return true; };
    CombatLinks::chaseCanMove = &local;
    EXPECT_TRUE(CombatLinks::HeroInBigForm());
    CombatLinks::SetChaseCanMove(false);
    EXPECT_FALSE(local);
    EXPECT_TRUE(Flag(chase));
    CombatLinks::heroInBigForm = nullptr;
    CombatLinks::chaseCanMove = nullptr;
}

}  // namespace
}  // namespace combat_test
