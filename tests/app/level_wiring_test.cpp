#include "app/level_wiring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <glm/geometric.hpp>
#include <sstream>

#include "frontend/global_scripts.h"
#include "platform/anim/animator.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/widgets.h"
#include "props/motion.h"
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

// In the first mission, once the objectives run, the arrow stands over the hero a step out toward
// the objective, points at it and dips its tip toward the ground.
TEST_F(PointerTest, OnTheLevelTheArrowLiesTowardTheRunningObjective) {
    engine::PrefStore prefs = engine::PrefStore::InMemory();
    engine::PlayerPrefs::Use(&prefs);
    frontend::GlobalScripts::CurrLevelIndex = 0;
    std::ifstream in(std::string(BRAWLER_ASSET_DIR) + "/scenes/Scene_LS3.json");
    std::stringstream scene;
    scene << in.rdbuf();
    ASSERT_NE(LoadSceneJson("Scene_LS3", scene.str()), nullptr);
    Seconds(0.6f);
    ASSERT_TRUE(Obj("/Canvas/PlayButton")->GetComponent<engine::Button>()->Press());
    Seconds(4.f);
    auto* pointer = Obj("/Level/Pointer")->GetComponent<ObjectivePointer>();
    ASSERT_TRUE(pointer->hero);
    auto* pod = Obj("/Level/Pointer")->GetComponent<props::TargetPod>();
    ASSERT_TRUE(pod->arrowTarget) << "the first objective runs";
    const glm::vec3 hero = pointer->hero->position();
    const glm::vec3 at = Obj("/Level/Pointer")->transform()->position();
    glm::vec3 way = pod->arrowTarget->transform()->position() - hero;
    way.y = 0.f;
    way = glm::normalize(way);
    EXPECT_NEAR(at.y - hero.y, pointer->offset.y, 1e-3f);
    EXPECT_NEAR(glm::distance(glm::vec3(at.x, hero.y, at.z), hero), pointer->ahead, 1e-3f);
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(at.x, hero.y, at.z) - hero), way), 0.999f);
    const glm::vec3 f = Obj("/Level/Pointer")->transform()->forward();
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(f.x, 0.f, f.z)), way), 0.99f) << "aimed at it";
    EXPECT_NEAR(f.y, -std::sin(glm::radians(pointer->tilt)), 1e-3f);
    EXPECT_TRUE(Obj("/Level/Pointer/Shaft")->activeSelf());
    engine::PlayerPrefs::Use(nullptr);
}

}  // namespace
}  // namespace app
