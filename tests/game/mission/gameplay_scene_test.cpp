// The shipped gameplay scene: every mission can be played from the play button to its result,
// its enemies felled through their own health and its checkpoints reached.

#include <gtest/gtest.h>

#include "app/scene_list.h"
#include "game/combat/health.h"
#include "game/enemies/shooters.h"
#include "game/mission/level_flow.h"
#include "game/mission/mission_fixture.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/ui/widgets.h"

namespace mission_test {
namespace {

using frontend::GlobalScripts;

class GameplaySceneTest : public MissionTest {
  protected:
    GameplaySceneTest() { app::RegisterSceneList(world); }
    void Press(const std::string& path) {
        ASSERT_TRUE(Obj(path)->GetComponent<engine::Button>()->Press()) << path;
    }
    // The active checkpoints, by name.
    std::vector<std::string> ActiveCheckpoints() {
        std::vector<std::string> out;
        for (engine::Transform* t : Obj("/Level/Checkpoints")->transform()->children())
            if (t->gameObject()->activeSelf()) out.push_back(t->gameObject()->name);
        return out;
    }
    // The next enemy a spawner has brought in, standing.
    engine::GameObject* Spawned() {
        for (engine::GameObject* g : engine::GameObject::FindGameObjectsWithTag("Enemy")) {
            const engine::GameObject* root = g->transform()->root()->gameObject();
            auto* health = g->GetComponent<game::HealthManager>();
            if (root->name.find("(Clone)") != std::string::npos && health &&
                !health->deathReported())
                return g;
        }
        return nullptr;
    }
    // Fells the enemies of the running kill objective: a melee enemy through its hit box's
    // instant death, a shooter by blows on its health from beside it; for an object that stands
    // for one a spawner brings, the next one it brings.
    void FellEnemies(const game::Objective& o) {
        for (const game::AssociatedObject& a : o.AsociatedObjects) {
            engine::GameObject* e = a.AObject.get();
            ASSERT_NE(e, nullptr);
            ASSERT_TRUE(e->activeSelf()) << e->name;
            if (!e->GetComponentInChildren<game::HitBoxEnemy>() &&
                !e->GetComponent<game::ShooterHealth>()) {
                engine::GameObject* spawned = nullptr;
                for (int i = 0; i < 20 * 60 && !(spawned = Spawned()); ++i) Frames(1);
                ASSERT_NE(spawned, nullptr) << "nothing spawned for " << e->name;
                spawned->GetComponentInChildren<game::HitBoxEnemy>()->ondamage();
                Frames(1);
                continue;
            }
            if (auto* box = e->GetComponentInChildren<game::HitBoxEnemy>()) {
                box->ondamage();
                continue;
            }
            auto* health = e->GetComponent<game::ShooterHealth>();
            ASSERT_NE(health, nullptr) << e->name;
            Obj("/Level/Hero")
                ->transform()
                ->SetPosition(e->transform()->position() + glm::vec3(0, 0, -3));
            for (int i = 0; i < 6; ++i) health->EnemyHealth();
            ASSERT_EQ(e->GetComponent<game::ShooterHealth>(), health) << "removed at frame end";
        }
    }
    void Clear(int mission, size_t objective) {
        const game::Objective& o = Tracker()->AllObjectives.at(mission).All.at(objective);
        if (o.type == game::ObjectiveTypes::Kill) {
            FellEnemies(o);
            return;
        }
        const std::vector<std::string> at = ActiveCheckpoints();
        ASSERT_EQ(at.size(), 1u) << "objective " << objective;
        Obj("/Level/Checkpoints/" + at[0])->GetComponent<game::CheckPoint>()->PlayerReached();
    }
};

TEST_F(GameplaySceneTest, EveryMissionPlaysThroughItsCheckpointsToTheSuccessDialog) {
    for (int mission = 0; mission < 12; ++mission) {
        SCOPED_TRACE(::testing::Message() << "mission " << mission);
        engine::PlayerPrefs::SetInt("Tank1", 1);
        GlobalScripts::CurrLevelIndex = mission;
        ASSERT_NE(world.LoadScene("Scene_LS3", engine::LoadSceneMode::Single), nullptr);
        Seconds(0.6f);
        ASSERT_EQ(world.clock.timeScale, 0.f);
        Press("/Canvas/PlayButton");
        EXPECT_FALSE(Active("/Canvas/PlayButton"));
        EXPECT_EQ(world.clock.timeScale, 1.f);

        const size_t objectives = Tracker()->AllObjectives.at(mission).All.size();
        for (size_t i = 0; i < objectives; ++i) {
            SCOPED_TRACE(::testing::Message() << "objective " << i);
            ASSERT_EQ(Tracker()->Progress, static_cast<int>(i));
            Clear(mission, i);
            Seconds(2.2f);
        }
        if (Active("/Canvas/RateUsPanel")) Press("/Canvas/RateUsPanel/LaterButton");
        EXPECT_TRUE(Active("/Canvas/SuccessPanel"));
        EXPECT_EQ(GlobalScripts::CurrLevelIndex, mission + 1);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("Tank1"), mission + 2);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("LevelOpen"), 7);
    }
    EXPECT_EQ(engine::PlayerPrefs::GetInt("RateSeen"), 2);  // missions 3 and 6 asked
}

TEST_F(GameplaySceneTest, PausePanelButtonsAndTheFailureDialog) {
    GlobalScripts::CurrLevelIndex = 4;
    ASSERT_NE(world.LoadScene("Scene_LS3", engine::LoadSceneMode::Single), nullptr);
    Seconds(0.6f);
    Press("/Canvas/PlayButton");
    Press("/Canvas/HUD/PauseButton");
    EXPECT_TRUE(Active("/Canvas/PausePanel"));
    EXPECT_FALSE(Active("/Canvas/Controls"));
    Press("/Canvas/PausePanel/ResumeButton");
    EXPECT_TRUE(Active("/Canvas/Controls"));
    EXPECT_TRUE(Active("/Canvas/Controls/Touch"));

    GM()->OnFail();
    EXPECT_TRUE(Active("/Canvas/FailedPanel"));
    Press("/Canvas/FailedPanel/RestartButton");
    Frames(3);
    EXPECT_FALSE(Active("/Canvas/FailedPanel"));
    EXPECT_EQ(Tracker()->currentLevel, 4);
}

}  // namespace
}  // namespace mission_test

namespace mission_test {
namespace {

// The hero walking into a checkpoint's volume completes it; anything else passing through does not.
TEST_F(GameplaySceneTest, TheHeroReachesACheckpointByWalkingIntoIt) {
    GlobalScripts::CurrLevelIndex = 0;
    ASSERT_NE(world.LoadScene("Scene_LS3", engine::LoadSceneMode::Single), nullptr);
    Seconds(0.6f);
    Press("/Canvas/PlayButton");
    Clear(0, 0);  // the corridor's policeman
    Seconds(2.2f);
    ASSERT_EQ(ActiveCheckpoints(), std::vector<std::string>{"Yard"});
    const glm::vec3 at = Obj("/Level/Checkpoints/Yard")->transform()->position();

    engine::GameObject* crate = engine::GameObject::Create("Crate");
    crate->AddComponent<engine::BoxCollider>();
    crate->AddComponent<engine::Rigidbody>()->isKinematic = true;
    crate->transform()->SetPosition(at);
    Seconds(0.2f);
    EXPECT_EQ(ActiveCheckpoints(), std::vector<std::string>{"Yard"});

    Obj("/Level/Hero")->transform()->SetPosition(at);
    Seconds(0.2f);
    EXPECT_FALSE(Obj("/Level/Checkpoints/Yard")->activeSelf());
    Seconds(2.2f);
    EXPECT_EQ(ActiveCheckpoints(), std::vector<std::string>{"Gate"});
}

}  // namespace
}  // namespace mission_test

namespace mission_test {
namespace {

// Mission 4's laser corridor comes with the office objective; the hero touching a beam sets the
// office on fire (2 s later), and the failure dialog follows once it has burnt (6 s).
TEST_F(GameplaySceneTest, TouchingALaserOfMissionFourFailsIt) {
    GlobalScripts::CurrLevelIndex = 4;
    ASSERT_NE(world.LoadScene("Scene_LS3", engine::LoadSceneMode::Single), nullptr);
    Seconds(0.6f);
    Press("/Canvas/PlayButton");
    EXPECT_FALSE(Active("/Level/Lasers"));
    Clear(4, 0);  // the three patrolling officers
    Seconds(2.2f);
    ASSERT_TRUE(Active("/Level/Lasers"));
    engine::GameObject* beam = Obj("/Level/Lasers/Beam0");
    engine::GameObject* hero = Obj("/Level/Hero");
    hero->transform()->SetPosition(beam->transform()->TransformPoint({0, -0.4f, 3}));
    Seconds(2.2f);
    EXPECT_TRUE(Active("/Level/OfficeFire"));
    Seconds(3.6f);
    EXPECT_FALSE(Active("/Canvas/FailedPanel"));
    Seconds(0.4f);
    EXPECT_TRUE(Active("/Canvas/FailedPanel"));
}

}  // namespace
}  // namespace mission_test
