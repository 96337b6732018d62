// Fights on the gameplay scene's own tuning: the hero's reach against the street enemies', the
// push-back of a hit, the strike assist, the low-health warning, the enemies' bars over their
// heads and the fallen hero put back.

#include <gtest/gtest.h>

#include <fstream>
#include <glm/geometric.hpp>
#include <sstream>

#include "game/combat/brawl_fixture.h"
#include "game/combat/fall_reset.h"
#include "game/combat/health_display.h"
#include "game/combat/hero_controller.h"
#include "game/combat/power_modes.h"
#include "game/enemies/fighting_ped.h"
#include "game/mission/level_flow.h"
#include "platform/physics/physics.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/components.h"
#include "platform/ui/widgets.h"

namespace combat_test {
namespace {

// A blow that lands through a collision, as a thrown or swung body does: the hit reaction
// knocks the enemy back to its "Hittransform".
void CollisionBlow(game::HealthManager* enemy, engine::GameObject* striker) {
    engine::Collision c;
    c.gameObject = striker;
    c.transform = striker->transform();
    enemy->OnHit(c);
}

// The hero reaches a street enemy wherever that enemy can hurt it from: at the enemy's own
// strike reach, where a chase stops, and where a hit from there knocks it back to.
TEST_F(BrawlTest, HeroReachesAsFarAsTheEnemiesAndFollowsUpAHit) {
    for (const char* kind : {"Police", "Monster"}) {
        SCOPED_TRACE(kind);
        Load({{"Probe", {0, 0, 30}, 180.f, false, kind}});
        const float enemyReach = LimbReach("/Probe") + HitBoxHalfDepth("/Hero");
        const float push = -Obj("/Probe/Hittransform")->transform()->localPosition().z;
        for (float d : {enemyReach, game::FightingPed::kChaseStop}) {
            SCOPED_TRACE(d);
            Load({{"Enemy", {0, 0, d}, 180.f, false, kind}});
            game::HealthManager* enemy = Health("/Enemy");
            const int full = enemy->hp;
            // A first hit with its push-back...
            CollisionBlow(enemy, Obj("/Hero/Punch 1"));
            const float after = glm::distance(Obj("/Enemy")->transform()->position(),
                                              hero()->transform()->position());
            EXPECT_NEAR(after, d + push, 0.01f);
            const int hit = enemy->hp;
            EXPECT_LT(hit, full);
            // ...and the punch that follows it up lands from where the hero stands.
            Punch();
            EXPECT_LT(enemy->hp, hit) << "the follow-up punch missed at " << after << " m";
        }
    }
}

// A chasing policeman closes in and punches; the hero standing its ground lands blow after
// blow without stepping in.
TEST_F(BrawlTest, HeroStandingItsGroundBeatsAChasingPoliceman) {
    Load({{"Police", {0, 0, 8}, 180.f, true}});
    Seconds(4.f);
    const glm::vec3 start = hero()->transform()->position();
    // Three blows fell a policeman; a press while the hero reels from a punch does nothing.
    int presses = 0;
    for (; presses < 8 && !Health("/Police")->deathReported(); ++presses) {
        Punch();
        Seconds(0.8f);  // past the hit box's cooldown
    }
    EXPECT_TRUE(Health("/Police")->deathReported()) << "hp " << Health("/Police")->hp;
    EXPECT_GT(Health("/Hero")->hp, 0);
    EXPECT_LT(glm::distance(hero()->transform()->position(), start), 0.6f);
}

// The assist turns the hero to an enemy in front or beside it, never behind.
TEST_F(BrawlTest, StrikeAssistTurnsToAnEnemyBesideButNotBehind) {
    struct Case {
        const char* name;
        glm::vec3 at;
        bool assist;
        bool hit;
        float heroYaw = 0.f;  // the camera looks along +z
    };
    const Case cases[] = {
        {"beside, assist on", {1.6f, 0.f, 0.f}, true, true},
        {"beside, assist off", {1.6f, 0.f, 0.f}, false, false},
        {"ahead and aside, assist on", {-1.2f, 0.f, 1.2f}, true, true},
        {"behind, assist on", {0.f, 0.f, -1.6f}, true, false},
        {"beside beyond reach", {3.f, 0.f, 0.f}, true, false},
        // The last strike left the hero facing the other side; in view is what counts.
        {"beside in view, behind the hero's back", {1.6f, 0.f, 0.f}, true, true, -90.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Settings::Set("strikeAssist", c.assist);
        Load({{"Police", c.at, 0.f, false}});
        hero()->transform()->SetEulerAngles({0.f, c.heroYaw, 0.f});
        Frames(1);
        const int full = Health("/Police")->hp;
        const glm::vec3 facing = hero()->transform()->forward();
        Basic()->onpunchbtn();
        Frames(2);
        const glm::vec3 turned = hero()->transform()->forward();
        Seconds(0.8f);
        EXPECT_EQ(Health("/Police")->hp < full, c.hit);
        if (c.hit) {
            EXPECT_GT(glm::dot(turned, glm::normalize(c.at)), 0.99f) << "faces the enemy";
        } else {
            EXPECT_GT(glm::dot(turned, facing), 0.99f) << "keeps facing the camera's way";
        }
    }
}

// A fallen enemy is no target: the assist turns to the living one.
TEST_F(BrawlTest, StrikeAssistSkipsTheFallen) {
    Load({{"Down", {1.2f, 0.f, 0.f}, 0.f, false}, {"Up", {-1.8f, 0.f, 0.f}, 0.f, false}});
    Health("/Down")->OnHit();  // dies, and lies there for 4 s
    const int full = Health("/Up")->hp;
    Punch();
    EXPECT_LT(Health("/Up")->hp, full);
    EXPECT_LT(hero()->transform()->forward().x, -0.99f);
}

TEST_F(BrawlTest, LowHealthWarningBelowItsThresholdOnly) {
    Load({}, true);
    auto* warning = hero()->GetComponent<game::LowHealthWarning>();
    game::HealthManager* health = Health("/Hero");
    engine::GameObject* line = Obj("/Canvas/HUD/LowHealth");
    auto* bar = Obj("/Canvas/HUD/Health/Fill")->GetComponent<engine::Image>();
    const engine::Color own = bar->color;
    ASSERT_EQ(health->HealthBar.get(), bar) << "the hero's hit points fill the bar";
    EXPECT_FALSE(line->activeSelf());
    const int edge = static_cast<int>(warning->threshold * static_cast<float>(health->HP));
    struct Step {
        int hp;
        bool on;
    };
    for (const Step s : {Step{edge, false}, Step{edge - 1, true}, Step{1, true},
                         Step{edge + 5, false}, Step{0, true}}) {
        SCOPED_TRACE(s.hp);
        health->hp = s.hp;
        Frames(1);
        EXPECT_EQ(warning->on(), s.on);
        EXPECT_EQ(line->activeSelf(), s.on);
        if (!s.on) {
            EXPECT_EQ(bar->color, own);
        }
    }
    // The bar pulses while the warning is on.
    health->hp = 1;
    std::vector<float> reds;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        reds.push_back(bar->color.r);
    }
    EXPECT_GT(
        *std::max_element(reds.begin(), reds.end()) - *std::min_element(reds.begin(), reds.end()),
        0.3f);
}

// A hit shows the enemy's bar over its head, facing the camera, filled by its hit points.
TEST_F(BrawlTest, EnemyBarShowsOverItsHeadWhenHit) {
    Load({{"Police", {0, 0, 2}, 180.f, false}});
    engine::GameObject* frame = Obj("/Police/HealthBar");
    EXPECT_FALSE(frame->activeInHierarchy());
    Punch();
    ASSERT_TRUE(frame->activeInHierarchy());
    const glm::vec3 head = Obj("/Police")->transform()->position();
    EXPECT_GT(frame->transform()->position().y, head.y + 1.9f) << "above the head";
    const glm::vec3 toCamera =
        Obj("/Main Camera")->transform()->position() - frame->transform()->position();
    EXPECT_LT(glm::dot(frame->transform()->forward(), glm::normalize(toCamera)), -0.9f)
        << "the bar's face (its -z) turns to the camera";
    auto* fill = Obj("/Police/HealthBar/Fill");
    const float share =
        static_cast<float>(Health("/Police")->hp) / static_cast<float>(Health("/Police")->HP);
    EXPECT_NEAR(fill->GetComponent<engine::Image>()->fillAmount(), share, 1e-4f);
    EXPECT_NEAR(fill->transform()->localScale().x,
                frame->GetComponent<game::HeadBar>()->width * share, 1e-4f);
    Seconds(2.2f);
    EXPECT_FALSE(frame->activeInHierarchy()) << "hidden 2 s after the hit";
}

// Below the kill plane the hero is put back: at the start point (where the hold before play
// found it), then at the last checkpoint reached, with one log line each time.
TEST_F(BrawlTest, FallenHeroGoesBackToTheStartThenTheLastCheckpoint) {
    Load({});
    auto* reset = hero()->GetComponent<game::FallReset>();
    ASSERT_NE(reset, nullptr);
    engine::Time::SetTimeScale(0.f);  // held behind the play button, where the setup placed it
    hero()->transform()->SetPosition({3.f, 0.f, 3.f});
    Frames(2);
    engine::Time::SetTimeScale(1.f);
    Frames(2);
    hero()->transform()->SetPosition({6.f, 0.f, 0.f});  // walked off, then
    auto fall = [&] {
        hero()->transform()->SetPosition(
            {hero()->transform()->position().x, reset->killPlaneY - 1.f, 0.f});
        hero()->GetComponent<engine::Rigidbody>()->SetVelocity({0.f, -20.f, 0.f});
        Frames(3);
    };
    fall();
    EXPECT_NEAR(glm::distance(hero()->transform()->position(), glm::vec3(3.f, 0.f, 3.f)), 0.f,
                0.05f);
    EXPECT_NEAR(hero()->GetComponent<engine::Rigidbody>()->velocity().y, 0.f, 0.5f);
    EXPECT_TRUE(LogHas("FallReset: the hero fell below -10.0 m and is back at the start point"));

    engine::GameObject* cp = engine::GameObject::Create("Gate");
    cp->transform()->SetPosition({-5.f, 0.f, 12.f});
    cp->AddComponent<game::CheckPoint>();
    Frames(1);
    cp->GetComponent<game::CheckPoint>()->PlayerReached();
    fall();
    EXPECT_NEAR(glm::distance(hero()->transform()->position(), glm::vec3(-5.f, 0.f, 12.f)), 0.f,
                0.05f);
    int lines = 0;
    for (const std::string& l : LogTexts()) lines += l.find("FallReset:") != std::string::npos;
    EXPECT_EQ(lines, 2) << "one line per fall";
    EXPECT_TRUE(LogHas("back at checkpoint 'Gate' (-5.0, 0.0, 12.0)"));
}

// The gameplay scene: the pause button stays up while the hero changes form and back.
class GameplayTest : public testing_support::WorldTest {
  protected:
    GameplayTest() { engine::PlayerPrefs::Use(&prefs); }
    ~GameplayTest() override { engine::PlayerPrefs::Use(nullptr); }
    // The gameplay scene loaded and its play button pressed.
    void Play() {
        std::ifstream in(std::string(BRAWLER_ASSET_DIR) + "/scenes/Scene_LS3.json");
        std::stringstream ss;
        ss << in.rdbuf();
        ASSERT_NE(LoadSceneJson("Scene_LS3", ss.str()), nullptr);
        Seconds(0.6f);
        ASSERT_TRUE(Obj("/Canvas/PlayButton")->GetComponent<engine::Button>()->Press());
        Frames(1);
    }
    engine::PrefStore prefs = engine::PrefStore::InMemory();
};

TEST_F(GameplayTest, PauseButtonStaysThroughTheBigForm) {
    Play();
    ASSERT_FALSE(HasFatalFailure());
    engine::GameObject* pause = Obj("/Canvas/HUD/PauseButton");
    ASSERT_TRUE(pause->activeInHierarchy());
    auto* power = Obj("/Level/Hero")->GetComponent<game::HulkTransformManager>();
    power->playertransformbighulk();
    for (int i = 0; i < 3; ++i) {
        Seconds(1.f);
        EXPECT_TRUE(pause->activeInHierarchy()) << "changing form, second " << i;
    }
    power->playertransformation();
    for (int i = 0; i < 3; ++i) {
        Seconds(1.f);
        EXPECT_TRUE(pause->activeInHierarchy()) << "turning back, second " << i;
    }
}

}  // namespace
}  // namespace combat_test

namespace combat_test {
namespace {

// In the big form one blow fells a street enemy: the punch reaches it from where the larger figure
// stands.
TEST_F(GameplayTest, BigFormFellsAPolicemanWithOneBlow) {
    Play();
    ASSERT_FALSE(HasFatalFailure());
    auto* power = Obj("/Level/Hero")->GetComponent<game::HulkTransformManager>();
    power->player_transformbar->SetFillAmount(1.f);
    power->playertransformbighulk();
    Seconds(3.f);
    ASSERT_TRUE(game::HulkTransformManager::isHulk);
    engine::GameObject* police = Obj("/Level/Enemies/Enemyplayer0/Police1");
    game::HealthManager* health = police->GetComponent<game::HealthManager>();
    ASSERT_NE(health, nullptr);
    auto* hero = Obj("/Level/Hero")->GetComponent<game::BasicBehaviour>();
    const glm::vec3 p = police->transform()->position();
    for (int i = 0; i < 6 && !health->deathReported(); ++i) {
        Obj("/Level/Hero")->transform()->SetPosition(p - glm::vec3(0, 0, 1.4f));
        hero->onpunchbtn();
        Seconds(0.8f);
    }
    EXPECT_TRUE(health->deathReported()) << "hp " << health->hp;
}

}  // namespace
}  // namespace combat_test
