// A won mission stays won on the real gameplay scene: a real blow through the hero's hit box,
// landing while the rating panel is up, kills the hero and still loses nothing.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "frontend/global_scripts.h"
#include "game/combat/health.h"
#include "game/mission/game_manager.h"
#include "game/mission/level_flow.h"
#include "platform/physics/physics.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/world_fixture.h"

namespace combat_test {
namespace {

class WonMissionTest : public testing_support::WorldTest {
  protected:
    WonMissionTest() { engine::PlayerPrefs::Use(&prefs); }
    ~WonMissionTest() override { engine::PlayerPrefs::Use(nullptr); }

    void LoadGameplay() {
        std::ifstream in(std::string(BRAWLER_ASSET_DIR) + "/scenes/Scene_LS3.json");
        std::stringstream ss;
        ss << in.rdbuf();
        ASSERT_NE(LoadSceneJson("Scene_LS3", ss.str()), nullptr);
    }
    bool Shown(const char* path) { return Obj(path)->activeInHierarchy(); }
    void Reach(const char* checkpoint) {
        Obj(checkpoint)->GetComponent<game::CheckPoint>()->PlayerReached();
        Seconds(2.2f);
    }
    // Fells the enemies of a kill objective at once, as a blow in big form does.
    void Fell(const char* group, int count) {
        for (int i = 1; i <= count; ++i) {
            const std::string police = std::string(group) + "/Police" + std::to_string(i);
            if (!Obj(police)->activeSelf()) continue;
            Obj(police + "/HitBox")->GetComponent<game::HitBoxEnemy>()->ondamage();
        }
        Seconds(2.2f);
    }
    // A fist tagged "Hit" carrying 200 damage, swung into the hero's hit box and out again.
    void Blow() {
        engine::GameObject* fist = Obj("/Fist");
        fist->transform()->SetPosition({0.f, 1.f, 0.f});
        Frames(3);
        fist->transform()->SetPosition({0.f, 1.f, 20.f});
        Frames(3);
    }

    engine::PrefStore prefs = engine::PrefStore::InMemory();
};

TEST_F(WonMissionTest, ABlowOnTheRatingPanelLosesNothing) {
    prefs.SetInt("RateSeen", 0);
    prefs.SetInt("Rated", 0);
    prefs.SetInt("Tank1", 1);
    frontend::GlobalScripts::CurrLevelIndex = 2;  // the third mission: the rating path
    LoadGameplay();
    engine::GameObject* fist = engine::GameObject::Create("Fist");
    fist->tag = "Hit";
    fist->transform()->SetPosition({0.f, 1.f, 20.f});
    fist->AddComponent<engine::SphereCollider>()->SetIsTrigger(true);
    fist->AddComponent<engine::Rigidbody>()->isKinematic = true;
    fist->AddComponent<game::damageGiver>()->DamageToGive = 200;  // the mission's hit points
    Seconds(0.6f);
    ASSERT_TRUE(Obj("/Canvas/PlayButton")->GetComponent<engine::Button>()->Press());
    Frames(1);

    Fell("/Level/Enemies/Enemyplayer2", 3);
    Reach("/Level/Checkpoints/Yard");
    Reach("/Level/Checkpoints/Door");
    Fell("/Level/Enemies/Enemyplayer2", 8);  // the five beyond the door
    ASSERT_TRUE(Shown("/Canvas/RateUsPanel"));
    EXPECT_EQ(world.clock.timeScale, 0.f) << "held behind the rating panel";

    // The blows land in game time: let the clock run under the panel as a stray scale would.
    world.SetTimeScale(1.f);
    auto* health = Obj("/Level/Hero")->GetComponent<game::HealthManager>();
    Blow();
    EXPECT_EQ(health->hp, 0) << "the first blow empties the bar";
    Seconds(1.6f);  // the hit box is ready again
    Blow();
    EXPECT_TRUE(health->deathReported()) << "the second blow kills";
    Seconds(3.f);
    EXPECT_FALSE(Shown("/Canvas/FailedPanel"));
    EXPECT_TRUE(Shown("/Canvas/RateUsPanel"));

    ASSERT_TRUE(Obj("/Canvas/RateUsPanel/LaterButton")->GetComponent<engine::Button>()->Press());
    EXPECT_TRUE(Shown("/Canvas/SuccessPanel"));
    EXPECT_FALSE(Shown("/Canvas/FailedPanel"));
    EXPECT_EQ(frontend::GlobalScripts::CurrLevelIndex, 3);
    EXPECT_EQ(prefs.GetInt("Tank1"), 4) << "the next mission is unlocked";
}

}  // namespace
}  // namespace combat_test
