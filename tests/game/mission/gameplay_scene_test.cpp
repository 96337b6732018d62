// The shipped gameplay scene: every mission can be played from the play button to its result,
// its enemies felled through their own health and its checkpoints reached.

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>
#include "app/scene_list.h"

#include "game/combat/health.h"
#include "game/enemies/fighting_ped.h"
#include "game/enemies/shooters.h"
#include "game/mission/level_flow.h"
#include "game/mission/mission_fixture.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/ui/widgets.h"
#include "props/motion.h"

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
        // Reset for each mission so that the value checked at the end must come from this success.
        // For mission 3 it has to go from 1 to 5, while a leftover from mission 2 would be 4.
        engine::PlayerPrefs::SetInt("Tank1", 1);
        GlobalScripts::CurrLevelIndex = mission;
        ASSERT_NE(world.LoadScene("Scene_LS3", engine::LoadSceneMode::Single), nullptr);
        Seconds(0.6f);
        // The game must be held before the press, or the later check for time scale 1 would prove
        // nothing.
        ASSERT_EQ(world.clock.timeScale, 0.f);
        Press("/Canvas/PlayButton");
        EXPECT_FALSE(Active("/Canvas/PlayButton"));
        EXPECT_EQ(world.clock.timeScale, 1.f);

        const size_t objectives = Tracker()->AllObjectives.at(mission).All.size();
        for (size_t i = 0; i < objectives; ++i) {
            SCOPED_TRACE(::testing::Message() << "objective " << i);
            // Shows that the previous Clear advanced the tracker by exactly one step.
            ASSERT_EQ(Tracker()->Progress, static_cast<int>(i));
            Clear(mission, i);
            // Long enough for the banner to fade in and out, about 1 s each, so the next objective
            // is active. After the last objective the same wait covers the delay before the
            // success dialog.
            Seconds(2.2f);
        }
        // The rating panel comes up after some missions only and is dismissed before the success
        // panel is checked.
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
    // The restart gets a few frames to take effect before its result is checked.
    Frames(3);
    EXPECT_FALSE(Active("/Canvas/FailedPanel"));
    // Tracker() looks up the current instance on each call, so this reads the tracker as it is
    // after the restart, still on mission 4.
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
    // The crate has a collider and a body like any moving object, so only the checkpoint's check
    // of who entered can keep it from counting.
    crate->AddComponent<engine::Rigidbody>()->isKinematic = true;
    crate->transform()->SetPosition(at);
    Seconds(0.2f);
    EXPECT_EQ(ActiveCheckpoints(), std::vector<std::string>{"Yard"});

    // Setting the position alone completes nothing; the time that follows lets physics notice the
    // overlap.
    Obj("/Level/Hero")->transform()->SetPosition(at);
    Seconds(0.2f);
    EXPECT_FALSE(Obj("/Level/Checkpoints/Yard")->activeSelf());
    // The reached checkpoint goes off at once, but the next comes on only after the banner's
    // fade-in.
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

namespace mission_test {
namespace {

// The arrow over the hero points at the running objective's first object still in play, a step
// out toward it with its tip dipped (its face toward the camera), and is hidden while the banner
// hands over.
TEST_F(GameplaySceneTest, ThePointerAimsAtTheRunningObjective) {
    GlobalScripts::CurrLevelIndex = 0;
    ASSERT_NE(world.LoadScene("Scene_LS3", engine::LoadSceneMode::Single), nullptr);
    Seconds(0.6f);
    Press("/Canvas/PlayButton");
    Frames(2);
    auto* pod = Obj("/Level/Pointer")->GetComponent<props::TargetPod>();
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(pod->arrowTarget.get(), Obj("/Level/Enemies/Enemyplayer0/Police1"));
    const glm::vec3 hero = Obj("/Level/Hero")->transform()->position();
    const glm::vec3 over = Obj("/Level/Pointer")->transform()->position() - hero;
    glm::vec3 way = pod->arrowTarget->transform()->position() - hero;
    way.y = 0.f;
    way = glm::normalize(way);
    EXPECT_NEAR(over.y, 2.3f, 0.01f);
    EXPECT_NEAR(glm::dot(glm::vec3(over.x, 0.f, over.z), way), 0.6f, 0.01f) << "a step toward it";
    const glm::vec3 f = Obj("/Level/Pointer")->transform()->forward();
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(f.x, 0.f, f.z)), way), 0.99f);
    EXPECT_NEAR(f.y, -std::sin(glm::radians(35.f)), 0.01f) << "tip down";

    Clear(0, 0);
    Seconds(0.5f);
    EXPECT_EQ(Tracker()->Progress, 1);
    EXPECT_FALSE(Active("/Level/Pointer/Shaft")) << "nothing to point at during the hand-over";
    Seconds(2.2f);
    EXPECT_EQ(pod->arrowTarget.get(), Obj("/Level/Checkpoints/Yard"));
    EXPECT_TRUE(Active("/Level/Pointer/Shaft"));
}

// Of a kill objective's enemies the arrow picks the standing one nearest the hero, not the first
// of the list, and moves on to the next nearest when that one falls.
TEST_F(GameplaySceneTest, ThePointerAimsAtTheNearestStandingEnemy) {
    GlobalScripts::CurrLevelIndex = 4;
    ASSERT_NE(world.LoadScene("Scene_LS3", engine::LoadSceneMode::Single), nullptr);
    Seconds(0.6f);
    Press("/Canvas/PlayButton");
    Frames(2);
    auto* pod = Obj("/Level/Pointer")->GetComponent<props::TargetPod>();
    engine::GameObject* third = Obj("/Level/Enemies/Enemyplayer4/Officer3");
    engine::Transform* hero = Obj("/Level/Hero")->transform();
    hero->SetPosition(third->transform()->position() + glm::vec3(0.f, 0.f, -3.f));
    Frames(1);
    EXPECT_EQ(pod->arrowTarget.get(), third);
    auto* health = third->GetComponent<game::ShooterHealth>();
    for (int i = 0; i < 6; ++i) health->EnemyHealth();
    Frames(1);
    const glm::vec3 at = hero->position();
    engine::GameObject* first = Obj("/Level/Enemies/Enemyplayer4/Officer1");
    engine::GameObject* second = Obj("/Level/Enemies/Enemyplayer4/Officer2");
    const bool firstNearer = glm::distance(first->transform()->position(), at) <
                             glm::distance(second->transform()->position(), at);
    EXPECT_EQ(pod->arrowTarget.get(), firstNearer ? first : second);
}

// The spawner of the monster missions brings its copies in at a fighter's size, aiming at the
// hero, and stops once the kill objective is done.
TEST_F(GameplaySceneTest, SpawnedMonstersFightAtAFightersSizeUntilTheKillsAreDone) {
    GlobalScripts::CurrLevelIndex = 10;
    ASSERT_NE(world.LoadScene("Scene_LS3", engine::LoadSceneMode::Single), nullptr);
    Seconds(0.6f);
    Press("/Canvas/PlayButton");
    for (int i = 1; i <= 5; ++i)
        Obj("/Level/Enemies/Enemyplayer10/Monster" + std::to_string(i) + "/HitBox")
            ->GetComponent<game::HitBoxEnemy>()
            ->ondamage();
    Seconds(6.f);
    engine::GameObject* spawned = Spawned();
    ASSERT_NE(spawned, nullptr);
    const float size = spawned->transform()->lossyScale().x;
    EXPECT_GE(size, 0.8f - 1e-4f);
    EXPECT_LE(size, 1.3f + 1e-4f);
    EXPECT_EQ(spawned->GetComponent<game::FightingPed>()->Target.get(),
              Obj("/Level/Hero")->transform());

    for (int kills = 0; kills < 10; ++kills) {
        engine::GameObject* next = nullptr;
        for (int i = 0; i < 20 * 60 && !(next = Spawned()); ++i) Frames(1);
        ASSERT_NE(next, nullptr) << "kill " << kills;
        next->GetComponentInChildren<game::HitBoxEnemy>()->ondamage();
        Frames(1);
    }
    Seconds(2.2f);
    EXPECT_EQ(Tracker()->Progress, 1);
    EXPECT_FALSE(Obj("/Level/Enemies/Enemyplayer10/Spawner10")->activeSelf());
}

}  // namespace
}  // namespace mission_test
