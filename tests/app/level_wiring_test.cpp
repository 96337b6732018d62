#include "app/level_wiring.h"

#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "support/world_fixture.h"

namespace app {
namespace {

class PointerTest : public testing_support::WorldTest {};

// The arrow keeps over the hero (with nothing to point at it hides), higher over the big form,
// without looking the hero up again each frame.
TEST_F(PointerTest, ArrowKeepsOverTheHeroAndHigherOverTheBigForm) {
    LoadSceneJson("Level", R"({"name": "Level", "objects": [
      {"name": "Hero", "tag": "Player", "position": [3, 0, 4],
       "components": [{"type": "Animator", "controller": "Hero"}]},
      {"name": "Pointer", "components": [{"type": "ObjectivePointer"}],
       "children": [{"name": "Arrow"}]}]})");
    Frames(2);
    auto* pointer = Obj("/Pointer")->GetComponent<ObjectivePointer>();
    ASSERT_TRUE(pointer->hero);
    const glm::vec3 over = Obj("/Pointer")->transform()->position();
    EXPECT_NEAR(over.x, 3.f, 1e-4f);
    EXPECT_NEAR(over.y, pointer->offset.y, 1e-4f);
    EXPECT_NEAR(over.z, 4.f, 1e-4f);
    EXPECT_FALSE(Obj("/Pointer/Arrow")->activeSelf()) << "no objective running: the arrow hides";

    Obj("/Hero")->GetComponent<engine::Animator>()->SetBool("Hulk", true);
    Obj("/Hero")->transform()->SetPosition({-1.f, 0.f, 2.f});
    Frames(1);
    const glm::vec3 big = Obj("/Pointer")->transform()->position();
    EXPECT_NEAR(big.x, -1.f, 1e-4f);
    EXPECT_NEAR(big.y, pointer->offset.y * 1.6f, 1e-3f) << "as much higher as he is taller";
}

}  // namespace
}  // namespace app
