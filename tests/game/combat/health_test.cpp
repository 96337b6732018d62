// Health and damage on the real physics and animator: the hit sequence, big-form kills, the hit
// box and collision cooldowns, bullet names, the hero's death and one report per death.

#include "game/combat/health.h"

#include <gtest/gtest.h>

#include <limits>

#include "game/combat/hit_feel.h"
#include "game/mission/mission_fixture.h"
#include "platform/anim/animator.h"
#include "platform/core/hit_stop.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "platform/ui/widgets.h"

namespace combat_test {
namespace {

using engine::GameObject;
using game::CombatLinks;
using game::HealthManager;

bool bigForm = false;

// A policeman (trigger hit box, a knock-back point, a bar in its frame), a fist, a bullet
// prototype, a car (the enemy's `EnemyTag`), a hit spark and the hero with a hit box. Things
// that strike start far away and are moved in.
constexpr const char* kFight = R"({"name": "Fight", "objects": [
  {"name": "Police", "tag": "Enemy", "components": [
    {"type": "Rigidbody", "isKinematic": true},
    {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8},
    {"type": "Animator", "controller": "FightingPed"},
    {"type": "HealthManager", "HP": 30, "EnemyTag": "Car", "HealthBar": "/Police/Frame/Bar",
     "clips": ["punch"], "gunhitclips": ["gunhit"]}],
   "children": [
    {"name": "HitBox", "position": [0, 1, 0], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [0.6, 0.6, 0.6]},
      {"type": "HitBoxEnemy", "parentobj": "/Police"}]},
    {"name": "Hittransform", "position": [0, 0, -0.5]},
    {"name": "Frame", "active": false, "children": [
      {"name": "Bar", "components": [{"type": "Image"}]}]}]},
  {"name": "Hero", "tag": "Player", "position": [10, 0, 0], "components": [
    {"type": "Rigidbody", "isKinematic": true},
    {"type": "Animator", "controller": "Hero"},
    {"type": "HealthManager", "HP": 10, "gunhitclips": ["death"]}],
   "children": [
    {"name": "HitBox", "position": [0, 1, 0], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [0.6, 0.6, 0.6]},
      {"type": "HitBoxEnemy", "parentobj": "/Hero"}]}]},
  {"name": "Fist", "tag": "Hit", "position": [0, 30, 0], "components": [
    {"type": "Rigidbody", "isKinematic": true},
    {"type": "SphereCollider", "radius": 0.1, "isTrigger": true},
    {"type": "damageGiver", "DamageToGive": 10}]},
  {"name": "Fist2", "tag": "Hit", "position": [0, 40, 0], "components": [
    {"type": "Rigidbody", "isKinematic": true},
    {"type": "SphereCollider", "radius": 0.1, "isTrigger": true},
    {"type": "damageGiver", "DamageToGive": 10}]},
  {"name": "bullet_normal", "tag": "Hit", "position": [0, 50, 0], "components": [
    {"type": "Rigidbody", "useGravity": false},
    {"type": "SphereCollider", "radius": 0.1},
    {"type": "damageGiver", "DamageToGive": 10, "HitFx": "/Spark"}]},
  {"name": "Car", "tag": "Car", "position": [0, 60, 0], "components": [
    {"type": "Rigidbody", "useGravity": false},
    {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]},
    {"type": "damageGiver", "DamageToGive": 5, "HitFx": "/Spark"}]},
  {"name": "Spark", "position": [0, 70, 0]}]})";

class HealthTest : public mission_test::MissionTest {
  protected:
    HealthTest() {
        bigForm = false;
        CombatLinks::heroInBigForm = [] { return bigForm; };
    }
    ~HealthTest() override { CombatLinks::heroInBigForm = nullptr; }

    void SetUp() override {
        StartPlaying(mission_test::EveryMission(
            R"({"All": [{"type": "Kill", "AsociatedObjects": [{"AObject": "/Level/E1"},
                {"AObject": "/Level/E2"}, {"AObject": "/Level/E3"}]}]})"));
        AddScene("Fight", kFight);
        ASSERT_NE(world.LoadScene("Fight", engine::LoadSceneMode::Additive), nullptr);
        Frames(2);
    }

    HealthManager* Health(const std::string& path) {
        return Obj(path)->GetComponent<HealthManager>();
    }
    engine::Animator* Anim(const std::string& path) {
        return Obj(path)->GetComponent<engine::Animator>();
    }
    // The state playing or being faded into.
    std::string State(const std::string& path) {
        engine::Animator* a = Anim(path);
        return (a->IsInTransition(0) ? a->GetNextAnimatorStateInfo(0)
                                     : a->GetCurrentAnimatorStateInfo(0))
            .name();
    }
    float Fill() { return Obj("/Police/Frame/Bar")->GetComponent<engine::Image>()->fillAmount(); }
    int Kills() { return 3 - Tracker()->Enemies; }

    // Moves `what` onto the hit box of `target` for a few physics steps, then away again.
    void Strike(const std::string& what, const std::string& target = "/Police") {
        GameObject* g = Obj(what);
        const glm::vec3 home = g->transform()->position();
        g->transform()->SetPosition(Obj(target + "/HitBox")->transform()->position());
        Frames(3);
        g->transform()->SetPosition(home);
        if (auto* rb = g->GetComponent<engine::Rigidbody>(); rb && !rb->isKinematic)
            rb->SetVelocity(glm::vec3(0.f));
        Frames(3);
    }
    // A fresh bullet copy ("bullet_normal(Clone)") fired into the police's hit box, made solid.
    void Shoot(const std::string& name = "") {
        Obj("/Police/HitBox")->GetComponent<engine::BoxCollider>()->SetIsTrigger(false);
        GameObject* b =
            engine::Instantiate(Obj("/bullet_normal"), glm::vec3(0, 50, 0), glm::quat(1, 0, 0, 0));
        if (!name.empty()) b->name = name;
        b->transform()->SetPosition(Obj("/Police/HitBox")->transform()->position());
        Frames(3);
        engine::Destroy(b);
        Frames(1);
    }
};

TEST_F(HealthTest, TheBlowThatEmptiesTheBarDoesNotKillTheNextOneDoes) {
    HealthManager* h = Health("/Police");
    EXPECT_EQ(h->hp, 30);
    EXPECT_FLOAT_EQ(Fill(), 1.f);
    const struct {
        int hp;
        float fill;
    } kSteps[] = {{20, 2.f / 3.f}, {10, 1.f / 3.f}, {0, 0.f}};
    for (const auto& step : kSteps) {
        Strike("/Fist");
        EXPECT_EQ(h->hp, step.hp);
        EXPECT_NEAR(Fill(), step.fill, 1e-6f);
        EXPECT_EQ(State("/Police"), "Bodyhit");
        EXPECT_TRUE(Active("/Police/Frame"));  // the bar shows while hit
        EXPECT_EQ(Kills(), 0);
        Seconds(1.6f);  // past the hit box's cooldown
    }
    Strike("/Fist");
    EXPECT_EQ(State("/Police"), "Dead 2");  // "type" 2 out of big form
    EXPECT_EQ(Anim("/Police")->GetInteger("type"), 2);
    EXPECT_EQ(Kills(), 1);
    EXPECT_EQ(h->hp, -10);  // the hit after death still subtracts
    Seconds(1.6f);

    // Hits on the fallen body run the death again but count no second kill.
    Strike("/Fist");
    EXPECT_EQ(Kills(), 1);
    EXPECT_TRUE(h->deathReported());
    Seconds(3.f);
    EXPECT_FALSE(Active("/Police"));  // 4 s after the first death
    EXPECT_FALSE(Active("/Police/Frame"));
}

// Hit points and damage from a scene lie in a range (outside: an error naming the field, the
// default kept), and damage never overflows the hit points into a living character.
TEST_F(HealthTest, HitPointsAndDamageStayInRange) {
    AddScene("Extremes", R"({"name": "Extremes", "objects": [
      {"name": "Huge", "components": [
        {"type": "HealthManager", "HP": 2147483647, "hp": -2147483648},
        {"type": "damageGiver", "DamageToGive": 2147483647}]}]})");
    ASSERT_NE(world.LoadScene("Extremes", engine::LoadSceneMode::Additive), nullptr);
    for (const char* line : {"HealthManager: field \"HP\": 2147483647 is out of range",
                             "HealthManager: field \"hp\": -2147483648 is out of range",
                             "damageGiver: field \"DamageToGive\": 2147483647 is out of range"})
        EXPECT_TRUE(LogHas(line)) << line;
    HealthManager* huge = Health("/Huge");
    EXPECT_EQ(huge->HP, 100);
    EXPECT_EQ(Obj("/Huge")->GetComponent<game::damageGiver>()->DamageToGive, 0);

    huge->hp = std::numeric_limits<int>::min() + 5;
    huge->OnHit(100);
    EXPECT_EQ(huge->hp, std::numeric_limits<int>::min());
    huge->OnHit(-100);  // a heal from below the limit
    EXPECT_EQ(huge->hp, std::numeric_limits<int>::min() + 100);
}

TEST_F(HealthTest, InBigFormAHitBoxKillsAtTheFirstHit) {
    bigForm = true;
    Strike("/Fist");
    EXPECT_EQ(Health("/Police")->hp, 0);
    EXPECT_EQ(Anim("/Police")->GetInteger("type"), 1);
    EXPECT_EQ(State("/Police"), "Dead 1");
    EXPECT_EQ(Kills(), 1);
}

TEST_F(HealthTest, AHitBoxTakesOneStrikeInEachSecondAndAHalf) {
    HealthManager* h = Health("/Police");
    Strike("/Fist");
    Strike("/Fist2");  // 0.1 s later
    EXPECT_EQ(h->hp, 20);
    Seconds(1.2f);
    Strike("/Fist2");  // about 1.4 s after the first
    EXPECT_EQ(h->hp, 20);
    Seconds(0.2f);
    Strike("/Fist2");
    EXPECT_EQ(h->hp, 10);
}

TEST_F(HealthTest, OnlyBulletCopiesCountThroughTheCollisionForm) {
    const struct {
        const char* name;
        bool counts;
    } kCases[] = {
        {"", true},  // the copy's own name, "bullet_normal(Clone)"
        {"bullet_normal spider(Clone)", true},
        {"bullet_normal 1(Clone)", true},
        {"bullet_normal", false},
        {"Fist(Clone)", false},
    };
    HealthManager* h = Health("/Police");
    for (const auto& c : kCases) {
        const int before = h->hp;
        Shoot(c.name);
        EXPECT_EQ(h->hp, before - (c.counts ? 10 : 0)) << c.name;
        Seconds(1.6f);
    }
    // A bullet that is not tagged "Hit" does nothing either.
    Obj("/bullet_normal")->tag = "Untagged";
    const int before = h->hp;
    Shoot();
    EXPECT_EQ(h->hp, before);
}

TEST_F(HealthTest, EnemyTagCollisionsHurtOncePerSecondKnockBackAndSpark) {
    HealthManager* h = Health("/Police");
    const glm::vec3 start = Obj("/Police")->transform()->position();
    GameObject* car = Obj("/Car");
    car->transform()->SetPosition(start + glm::vec3(0, 0.5f, 0));
    Frames(2);
    EXPECT_EQ(h->hp, 25);
    EXPECT_TRUE(h->Took);
    EXPECT_NEAR(Obj("/Police")->transform()->position().z, start.z - 0.5f, 1e-4f);
    EXPECT_NE(GameObject::Find("Spark(Clone)"), nullptr);
    Seconds(0.55f);
    EXPECT_EQ(GameObject::Find("Spark(Clone)"), nullptr);  // removed after 0.5 s

    // Out and in again within the second: no second hurt.
    car->transform()->SetPosition({0, 60, 0});
    Frames(2);
    car->transform()->SetPosition(Obj("/Police")->transform()->position() + glm::vec3(0, 0.5f, 0));
    Frames(2);
    EXPECT_EQ(h->hp, 25);
    car->transform()->SetPosition({0, 60, 0});
    Seconds(0.5f);
    EXPECT_FALSE(h->Took);
    car->transform()->SetPosition(Obj("/Police")->transform()->position() + glm::vec3(0, 0.5f, 0));
    Frames(2);
    EXPECT_EQ(h->hp, 20);
}

TEST_F(HealthTest, TheHerosDeathAsksForTheFailureDialogOnceTwoSecondsLater) {
    HealthManager* h = Health("/Hero");
    Strike("/Fist", "/Hero");
    EXPECT_EQ(h->hp, 0);
    EXPECT_EQ(State("/Hero"), "Bodyhit");
    Seconds(1.6f);
    Strike("/Fist", "/Hero");
    EXPECT_EQ(State("/Hero"), "Dead");
    Seconds(1.6f);
    Strike("/Fist", "/Hero");  // a blow on the fallen hero asks for nothing more
    EXPECT_EQ(GM()->IsInvoking("OnFail") ? 1 : 0, 1);
    EXPECT_FALSE(Active("/UI/Failed"));
    Seconds(0.5f);  // 2 s after the death
    EXPECT_TRUE(Active("/UI/Failed"));
    EXPECT_FALSE(GM()->IsInvoking("OnFail"));
    EXPECT_EQ(Kills(), 0);
}

// Each blow shows where it lands and shakes the picture, the hero's own blows less than the ones
// the hero takes; only the blow that fells (not one on the fallen body) holds the game a few
// frames, and the game runs on at its speed afterwards.
TEST_F(HealthTest, BlowsSparkWhereTheyLandShakeAndTheFellingOneHoldsTheGame) {
    auto* fx = engine::WorldEffects::Of(world);
    auto* stop = engine::HitStop::Of(world);
    auto strikeAndLook = [&](const std::string& target) {
        Obj("/Fist")->transform()->SetPosition(Obj(target + "/HitBox")->transform()->position());
        Frames(2);
    };
    auto away = [&] {
        Obj("/Fist")->transform()->SetPosition({0, 30, 0});
        Seconds(1.6f);
    };
    for (int blow = 0; blow < 3; ++blow) {
        SCOPED_TRACE(blow);
        strikeAndLook("/Police");
        ASSERT_EQ(fx->Sparks().size(), 1u);
        EXPECT_LT(glm::distance(fx->Sparks()[0].at, Obj("/Police/HitBox")->transform()->position()),
                  0.01f);
        EXPECT_GT(fx->shakeReach(), 0.f);
        EXPECT_LE(fx->shakeReach(), game::HitFeel::kLandShake);
        EXPECT_FALSE(stop->active());
        away();
        EXPECT_TRUE(fx->Sparks().empty()) << "a spark is over in a moment";
        EXPECT_EQ(fx->shakeReach(), 0.f);
    }
    strikeAndLook("/Police");  // the felling blow
    EXPECT_TRUE(stop->active());
    EXPECT_EQ(world.clock.timeScale, engine::kHitStopScale);
    Frames(game::HitFeel::kKnockDownFrames);
    EXPECT_EQ(world.clock.timeScale, 1.f);
    away();
    strikeAndLook("/Police");  // on the fallen body
    EXPECT_FALSE(stop->active());
    away();

    strikeAndLook("/Hero");
    EXPECT_GT(fx->shakeReach(), game::HitFeel::kLandShake);
}

TEST_F(HealthTest, AHitBoxOfAnOrphanConsumesTheHitAndDoesNothing) {
    Obj("/Police")->tag = "Untagged";
    HealthManager* h = Health("/Police");
    auto* box = Obj("/Police/HitBox")->GetComponent<game::HitBoxEnemy>();
    Strike("/Fist");
    EXPECT_FALSE(box->resetanim);
    EXPECT_EQ(h->hp, 30);
    EXPECT_EQ(State("/Police"), "Locomotion");
}

}  // namespace
}  // namespace combat_test
