// The arena fighters on the real physics and animator: the player's strike windows, layers,
// reactions and health fractions; the gangster's sensing ray, attack pace, slow motion, death and
// the player's defeat; the car kick, the demonstration driver and the struck props.

#include <gtest/gtest.h>

#include <cmath>

#include "game/combat/combat_links.h"
#include "game/combat/fighter.h"
#include "game/combat/fighter_enemy.h"
#include "game/mission/mission_fixture.h"
#include "platform/anim/animator.h"
#include "platform/core/reflect.h"
#include "platform/physics/physics.h"
#include "platform/ui/widgets.h"

namespace combat_test {

// Stands in for the gang-fight controller: counts the fallen gangsters.
class GangCounter : public engine::Behaviour {
  public:
    int counted = 0;
    void Counter_enemy() { ++counted; }
};
REFLECT(GangCounter, methods(Counter_enemy))

namespace {

using engine::GameObject;
using game::CombatLinks;
using game::Fighter;
using game::FighterEnemy;

bool chaseCanMove = true;

// Limbs strike and are kept out of rays ("Ignore Raycast"); heads and bodies are what strikes
// look for. The player stands 3.2 in front of the gangster, out of its sensing ray.
std::string Limbs() {
    auto limb = [&](const char* name, const char* pos) {
        return fmt::format(
            R"({{"name": "{}", "layer": "Ignore Raycast", "position": {}, "components": [
                 {{"type": "SphereCollider", "radius": 0.08, "isTrigger": true}}]}},)",
            name, pos);
    };
    return limb("RightHand", "[0.3, 1.5, 0.6]") + limb("LeftHand", "[-0.3, 1.5, 0.6]") +
           limb("LeftUpperHand", "[-0.3, 1.2, 0.4]") + limb("RightLeg", "[0.2, 0.8, 0.6]") +
           fmt::format(R"(
      {{"name": "Head", "layer": "Head", "position": [0, 1.6, 0], "components": [
        {{"type": "SphereCollider", "radius": 0.15, "isTrigger": true}}]}},
      {{"name": "Body", "layer": "Body", "position": [0, 0.9, 0], "components": [
        {{"type": "BoxCollider", "size": [0.5, 0.8, 0.3], "isTrigger": true}}]}})");
}

std::string LimbFields(const std::string& root) {
    return fmt::format(
        R"("hitBoxRightHand": "{0}/RightHand", "hitBoxLeftHand": "{0}/LeftHand",
           "hitBoxLeftUpperHand": "{0}/LeftUpperHand", "hitBoxRightLeg": "{0}/RightLeg")",
        root);
}

std::string Arena() {
    return fmt::format(R"json({{"name": "Arena", "objects": [
  {{"name": "Fighter", "tag": "Player", "position": [0, 0, 3.2], "rotation": [0, 180, 0],
   "components": [
    {{"type": "Animator", "controller": "Fighter"}},
    {{"type": "AudioSource", "clip": "punch", "playOnAwake": false}},
    {{"type": "Fighter", {}}}],
   "children": [{}]}},
  {{"name": "Player1Life (1)", "components": [{{"type": "Image"}}]}},
  {{"name": "Gangster", "tag": "Enemy", "components": [
    {{"type": "Animator", "controller": "FighterEnemy"}},
    {{"type": "AudioSource", "clip": "hit", "playOnAwake": false}},
    {{"type": "FighterEnemy", "playerHealth": "/Player1Life (1)",
     "enemyHealth": "/Gangster/Frame/Bar", {}}}],
   "children": [{}, {{"name": "Frame", "active": false, "children": [
      {{"name": "Bar", "components": [{{"type": "Image"}}]}}]}}]}}]}})json",
                       LimbFields("/Fighter"), Limbs(), LimbFields("/Gangster"), Limbs());
}

class ArenaTest : public mission_test::MissionTest {
  protected:
    ArenaTest() {
        chaseCanMove = true;
        CombatLinks::chaseCanMove = &chaseCanMove;
    }
    ~ArenaTest() override { CombatLinks::chaseCanMove = nullptr; }

    void SetUp() override {
        StartPlaying(mission_test::Checkpoints({"/Level/CP1"}));
        AddScene("Arena", Arena());
        ASSERT_NE(world.LoadScene("Arena", engine::LoadSceneMode::Additive), nullptr);
        Frames(1);
    }

    Fighter* Player() { return Obj("/Fighter")->GetComponent<Fighter>(); }
    FighterEnemy* Enemy() { return Obj("/Gangster")->GetComponent<FighterEnemy>(); }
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
    float PlayerBar() {
        return Obj("/Player1Life (1)")->GetComponent<engine::Image>()->fillAmount();
    }
    float EnemyBar() {
        return Obj("/Gangster/Frame/Bar")->GetComponent<engine::Image>()->fillAmount();
    }
    // Puts the collider at `target` on the centre of the collider at `limb` (world space).
    void Touch(const std::string& target, const std::string& limb) {
        Obj(target)->transform()->SetPosition(Obj(limb)->transform()->position());
    }
    // One frame holding exactly one physics step.
    void Step() { world.Step(0.02f); }
    // Steps until the animator at `path` plays `state`, cross-fade done (at most 1 s).
    void StepUntilIn(const std::string& path, const std::string& state) {
        for (int i = 0; i < 50; ++i) {
            engine::Animator* a = Anim(path);
            if (!a->IsInTransition(0) && a->GetCurrentAnimatorStateInfo(0).IsName(state)) return;
            Step();
        }
        ADD_FAILURE() << path << " never reached " << state;
    }
    // The gangster stands still (no sensing, no attacks, no death of its own).
    void HoldGangster() { Enemy()->SetEnabled(false); }
};

// ---- the player's fighter ----

TEST_F(ArenaTest, EachButtonArmsItsStrikeAndHurtsOnlyThroughItsLayer) {
    HoldGangster();
    const struct {
        void (Fighter::*press)();
        int hitNumber;
        const char* limb;
        const char* layer;
        const char* otherLayer;
        int reaction;
        float window;
        const char* state;
    } kAttacks[] = {
        {&Fighter::PunchButton1, 1, "/Fighter/RightHand", "Head", "Body", 1, 0.5f, "Punch 1"},
        {&Fighter::PunchButton3, 3, "/Fighter/LeftUpperHand", "Body", "Head", 3, 0.3f, "Punch 3"},
        {&Fighter::KickButton1, 4, "/Fighter/RightLeg", "Body", "Head", 4, 0.4f, "Kick 1"},
        {&Fighter::KickButton2, 5, "/Fighter/RightLeg", "Head", "Body", 5, 0.4f, "Kick 2"},
        {&Fighter::KickButton3, 6, "/Fighter/RightLeg", "Body", "Head", 6, 0.5f, "Kick 3"},
    };
    for (const auto& a : kAttacks) {
        SCOPED_TRACE(a.state);
        FighterEnemy* e = Enemy();
        e->enemyHealthAmount = 1.f;
        // The other layer's collider touches the limb first: nothing happens.
        Touch(std::string("/Gangster/") + a.otherLayer, a.limb);
        (Player()->*a.press)();
        EXPECT_EQ(Anim("/Fighter")->GetInteger("HitNumber"), a.hitNumber);
        EXPECT_EQ(Player()->otherRef.get(), Obj(a.limb)->GetComponent<engine::Collider>());
        EXPECT_EQ(Player()->layerMaskNameRef, a.layer);
        EXPECT_EQ(Player()->reactionNumberRef, a.reaction);
        EXPECT_FLOAT_EQ(Player()->hitBoxCollisionActiveTime, a.window);
        Step();
        EXPECT_FLOAT_EQ(e->enemyHealthAmount, 1.f);

        Touch(std::string("/Gangster/") + a.layer, a.limb);
        Step();
        EXPECT_NEAR(e->enemyHealthAmount, 0.85f, 1e-5f);
        EXPECT_NEAR(EnemyBar(), 0.85f, 1e-5f);
        EXPECT_EQ(e->hideEnemyHealthAmount, 5.f);
        EXPECT_EQ(Anim("/Gangster")->GetInteger("ReactionNumber"), a.reaction);
        Step();  // one blow, one reaction, one bite: reacting, it is not hurt again
        EXPECT_NEAR(e->enemyHealthAmount, 0.85f, 1e-5f);
        EXPECT_EQ(State("/Gangster"), fmt::format("Reaction {}", a.reaction));
        EXPECT_EQ(State("/Fighter"), a.state);
        Seconds(0.3f);
        EXPECT_EQ(Anim("/Fighter")->GetInteger("HitNumber"), 0);  // reset after 0.1 s
        EXPECT_EQ(Anim("/Gangster")->GetInteger("ReactionNumber"), 0);

        // Back to "Movement" (after the attack), the strike is disarmed.
        Seconds(2.5f);
        EXPECT_EQ(Player()->otherRef.get(), nullptr);
        EXPECT_EQ(Player()->layerMaskNameRef, "");
        EXPECT_EQ(Player()->reactionNumberRef, 0);
        Seconds(0.6f);
        EXPECT_EQ(State("/Fighter"), "Idle");
        Obj("/Gangster/Head")->transform()->SetLocalPosition({0, 1.6f, 0});
        Obj("/Gangster/Body")->transform()->SetLocalPosition({0, 0.9f, 0});
    }
}

TEST_F(ArenaTest, TheWindowClosesTheStrikeEvenBeforeMovement) {
    HoldGangster();
    Player()->PunchButton3();  // 0.3 s
    Touch("/Gangster/Body", "/Fighter/LeftUpperHand");
    int hurtSteps = 0;
    for (int i = 0; i < 30; ++i) {
        const float before = Enemy()->enemyHealthAmount;
        Anim("/Gangster")->ResetTrigger("ReactionTrigger");  // no reaction: always hurtable
        Anim("/Gangster")->Play("Movement");
        Step();
        hurtSteps += Enemy()->enemyHealthAmount < before;
    }
    // 0.3 s of 0.02 s steps (the last one with a float residue left)
    EXPECT_GE(hurtSteps, 14);
    EXPECT_LE(hurtSteps, 15);
}

TEST_F(ArenaTest, TheTwoHandedPunchHurtsOncePerHandAndNamesEachHit) {
    HoldGangster();
    // The body between both hands, within 0.2 of each.
    const glm::vec3 r = Obj("/Fighter/RightHand")->transform()->position();
    const glm::vec3 l = Obj("/Fighter/LeftHand")->transform()->position();
    Obj("/Gangster/Body")->transform()->SetPosition((r + l) * 0.5f);
    Obj("/Fighter/RightHand")->GetComponent<engine::SphereCollider>()->SetRadius(0.08f);
    Obj("/Fighter/RightHand")->transform()->SetPosition((r + l) * 0.5f + glm::vec3(0.15f, 0, 0));
    Obj("/Fighter/LeftHand")->transform()->SetPosition((r + l) * 0.5f - glm::vec3(0.15f, 0, 0));
    Player()->PunchButton2();
    EXPECT_EQ(Player()->otherRef2.get(),
              Obj("/Fighter/LeftHand")->GetComponent<engine::Collider>());
    Step();
    EXPECT_NEAR(Enemy()->enemyHealthAmount, 1.f - 2 * 0.08f, 1e-5f);
    int lines = 0;
    for (const auto& t : LogTexts()) lines += t == "Body Gangster";
    EXPECT_EQ(lines, 2);
}

TEST_F(ArenaTest, APunchBeforeMovementStillStrikesWithTheLeftHandOfTheTwoHandedOne) {
    HoldGangster();
    Player()->PunchButton2();
    Player()->PunchButton3();  // still "Idle": re-arms, keeps otherRef2
    EXPECT_EQ(Player()->otherRef.get(),
              Obj("/Fighter/LeftUpperHand")->GetComponent<engine::Collider>());
    EXPECT_EQ(Player()->otherRef2.get(),
              Obj("/Fighter/LeftHand")->GetComponent<engine::Collider>());
    Obj("/Fighter/LeftUpperHand")->transform()->SetLocalPosition({-0.3f, 0.2f, 0.4f});
    Touch("/Gangster/Body", "/Fighter/LeftHand");  // only the kept hand touches
    Step();
    EXPECT_NEAR(Enemy()->enemyHealthAmount, 1.f - 0.08f, 1e-5f);
    EXPECT_EQ(Anim("/Gangster")->GetInteger("ReactionNumber"), 3);
}

TEST_F(ArenaTest, OnlyAGangsterInMovementOrAnAttackIsHurt) {
    HoldGangster();
    const struct {
        const char* state;
        bool hurt;
        bool actionToReaction;
    } kCases[] = {
        {"Movement", true, false},
        {"Punch 1", true, true},  // tagged "HitTag"
        {"Reaction 2", false, false},
        {"Death", false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.state);
        Enemy()->enemyHealthAmount = 1.f;
        Anim("/Fighter")->Play("Idle");
        Player()->PunchButton1();
        Touch("/Gangster/Head", "/Fighter/RightHand");
        Anim("/Gangster")->Play(c.state);
        Step();
        EXPECT_EQ(Enemy()->enemyHealthAmount < 1.f, c.hurt);
        EXPECT_EQ(Anim("/Gangster")->GetTrigger("ActionToReaction"), c.actionToReaction);
        Anim("/Gangster")->ResetTrigger("ActionToReaction");
        Anim("/Gangster")->ResetTrigger("ReactionTrigger");
    }
}

TEST_F(ArenaTest, AButtonOutsideIdleDoesNothingAndMovementRestoresTheClock) {
    HoldGangster();
    Anim("/Fighter")->Play("Punch 1");
    Player()->KickButton1();
    EXPECT_EQ(Anim("/Fighter")->GetInteger("HitNumber"), 0);
    EXPECT_EQ(Player()->otherRef.get(), nullptr);
    EXPECT_FLOAT_EQ(Player()->hitBoxCollisionActiveTime, 1.f - 0.02f);  // one step since start

    world.SetTimeScale(0.3f);
    Anim("/Fighter")->Play("Movement");
    world.Step(0.02f / 0.3f);
    EXPECT_FLOAT_EQ(world.clock.timeScale, 1.f);
}

TEST_F(ArenaTest, LookAtEnemyTurnsToTheNearest) {
    HoldGangster();
    GameObject* far = GameObject::Create("Far");
    far->tag = "Enemy";
    far->transform()->SetPosition({-10, 0, 3.2f});
    GameObject* near = GameObject::Create("Near");
    near->tag = "Enemy";
    near->transform()->SetPosition({3, 0, 3.2f});
    Player()->LookAtEnemy();
    const glm::vec3 f = Obj("/Fighter")->transform()->forward();
    EXPECT_NEAR(f.x, 1.f, 1e-4f);
    EXPECT_NEAR(f.z, 0.f, 1e-4f);
}

// ---- the gangster ----

TEST_F(ArenaTest, TheSensingRayReachesTwoPointEightAtWaistHeight) {
    const struct {
        float distance;  // to the player's feet; its body's front is 0.15 nearer
        bool attacks;
    } kCases[] = {{2.5f, true}, {2.9f, true}, {3.0f, false}, {3.2f, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.distance);
        Obj("/Fighter")->transform()->SetPosition({0, 0, c.distance});
        Step();
        EXPECT_EQ(Enemy()->hitNearCheck, c.attacks);
        EXPECT_EQ(Enemy()->slowMoCount, c.attacks ? 1 : 0);
        EXPECT_EQ(Enemy()->reactionNumberRef == 1 || Enemy()->reactionNumberRef == 4, c.attacks);
        Obj("/Fighter")->transform()->SetPosition({0, 0, 3.2f});
        Seconds(2.5f);  // the attack, if any, is over
        Enemy()->slowMoCount = 0;
    }
}

TEST_F(ArenaTest, TheGangsterAttacksOnceInTwoSecondsAndStopsTheChaseMeanwhile) {
    Obj("/Fighter")->transform()->SetPosition({0, 0, 2.5f});
    Step();
    EXPECT_EQ(Enemy()->slowMoCount, 1);
    EXPECT_TRUE(chaseCanMove);  // until the attack leaves "Movement"
    Step();
    StepUntilIn("/Gangster", State("/Gangster"));
    Step();
    EXPECT_FALSE(chaseCanMove);
    Seconds(1.2f);
    EXPECT_TRUE(chaseCanMove);  // window over
    EXPECT_EQ(State("/Gangster"), "Movement");
    EXPECT_TRUE(Enemy()->hitNearCheck);
    Seconds(0.7f);  // 1.9 s: the player still in the ray, no second attack
    EXPECT_EQ(Enemy()->slowMoCount, 1);
    Seconds(0.2f);
    EXPECT_EQ(Enemy()->slowMoCount, 2);
}

TEST_F(ArenaTest, NearAttacksPunchOrKickAtEvenOdds) {
    HoldGangster();
    int punches = 0;
    const int n = 400;
    for (int i = 0; i < n; ++i) {
        Enemy()->attackCheck = true;
        Enemy()->StopAllCoroutines();
        Enemy()->StartCoroutine("AttackCallsNear");
        punches += Enemy()->reactionNumberRef == 1;
        EXPECT_FALSE(Enemy()->attackCheck);
    }
    EXPECT_GT(punches, n / 2 - 50);
    EXPECT_LT(punches, n / 2 + 50);
}

TEST_F(ArenaTest, TheThirdNearAttackPlaysSlowThenEveryOtherOne) {
    Obj("/Fighter")->transform()->SetPosition({0, 0, 2.5f});
    std::vector<bool> slow;  // per attack: whether it played at 0.3
    std::vector<float> after;
    bool expired = true;
    for (int frame = 0; frame < 2000 && after.size() < 5; ++frame) {
        Step();
        FighterEnemy* e = Enemy();
        if (e->reactionNumberRef != 0 && expired) {
            expired = false;
            slow.push_back(false);
        }
        if (!slow.empty() && world.clock.timeScale == 0.3f) slow.back() = true;
        if (e->reactionNumberRef == 0 && !expired) {
            expired = true;
            after.push_back(world.clock.timeScale);
        }
    }
    EXPECT_EQ(slow, (std::vector<bool>{false, false, true, false, true}));
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[0], 1.f);
    EXPECT_EQ(after[2], 0.5f);  // then back to 1 at the next step
    EXPECT_EQ(after[4], 0.5f);
    EXPECT_EQ(Enemy()->slowMoCount, 1);  // dropped back after the slow one
}

// A pause (or the play button's hold, or a result dialog) comes in during a frame whose game
// time is already counted, so one physics step still runs at time scale 0: neither side's end
// of an attack may start the game again there.
TEST_F(ArenaTest, AHoldThatComesInBeforeAStepStaysHeld) {
    Anim("/Fighter")->Play("Movement");  // back from an attack: the fighter's step restores 1
    ASSERT_LE(Enemy()->hitBoxCollisionActiveTime, 0.f);  // the gangster's idle step too
    bool hold = true;
    auto hook = world.AddFrameBeginHook([&] {
        if (hold) world.SetTimeScale(0.f);
    });
    Step();
    EXPECT_EQ(world.clock.timeScale, 0.f);
    Step();
    EXPECT_EQ(world.clock.timeScale, 0.f);
    // Playing again, the same steps end the slow motion as before.
    hold = false;
    world.SetTimeScale(0.3f);
    for (int i = 0; i < 10 && world.clock.timeScale != 1.f; ++i) Step();  // the next step
    EXPECT_EQ(world.clock.timeScale, 1.f);
}

// On a slow machine a frame holds several physics steps, and a struck side starts its reaction
// only at its animator's next advance, once a frame: the strikes of the later steps must not
// bite it again, on either side.
TEST_F(ArenaTest, ABlowBitesOnceHoweverManyStepsAFrameHolds) {
    Touch("/Fighter/RightHand", "/Gangster/Head");
    Player()->PunchButton1();
    world.Step(0.1f);  // five steps, all within the punch's window
    EXPECT_NEAR(Enemy()->enemyHealthAmount, 0.85f, 1e-6f);
    world.Step(0.02f);
    EXPECT_EQ(State("/Gangster"), "Reaction 1");

    Anim("/Fighter")->Play("Idle");
    Enemy()->hitBoxCollisionActiveTime = 0.f;
    Anim("/Gangster")->Play("Movement");
    world.Step(0.02f);
    Enemy()->PunchButton1();
    Touch("/Gangster/RightHand", "/Fighter/Head");
    world.Step(0.1f);  // the cross-fade into the punch
    world.Step(0.1f);  // five steps of the punch on a fighter standing ready
    EXPECT_NEAR(PlayerBar(), 0.9f, 1e-6f);
}

TEST_F(ArenaTest, TheEnemysStrikeEmptiesThePlayersBarAndAsksForTheFailureOnce) {
    Obj("/Player1Life (1)")->GetComponent<engine::Image>()->SetFillAmount(0.2f);
    Enemy()->PunchButton1();
    Touch("/Gangster/RightHand", "/Fighter/Head");
    StepUntilIn("/Gangster", "Punch 1");  // the strike starts once out of "Movement"
    EXPECT_NEAR(PlayerBar(), 0.1f, 1e-6f);
    EXPECT_EQ(Anim("/Fighter")->GetInteger("ReactionNumber"), 1);
    Step();  // reacting: no second bite from the same blow
    EXPECT_NEAR(PlayerBar(), 0.1f, 1e-6f);
    EXPECT_EQ(State("/Fighter"), "Reaction 1");
    EXPECT_FALSE(Active("/UI/Failed"));
    Anim("/Fighter")->Play("Idle");  // ready again while the window is open
    Step();
    EXPECT_EQ(PlayerBar(), 0.f);
    EXPECT_TRUE(Active("/UI/Failed"));
    EXPECT_FALSE(Enemy()->lostgamecheck);
    const int stops = Stops("/Main Camera");  // every failure request stops the music

    // The game held behind the dialog is let run on: further strikes ask for nothing more.
    for (int i = 0; i < 10; ++i) {
        world.SetTimeScale(1.f);
        Anim("/Fighter")->ResetTrigger("ReactionTrigger");
        Anim("/Fighter")->Play("Idle");
        Step();
    }
    EXPECT_EQ(Stops("/Main Camera"), stops);
}

TEST_F(ArenaTest, TheLastStrikeKillsTheGangsterOnceAndItIsCountedFiveSecondsLater) {
    auto* counter = Obj("/GameController")->AddComponent<GangCounter>();
    Enemy()->enemyHealthAmount = 0.1f;
    Player()->PunchButton1();
    Touch("/Gangster/Head", "/Fighter/RightHand");
    Step();
    EXPECT_LT(Enemy()->enemyHealthAmount, 0.f);
    EXPECT_TRUE(Active("/Gangster/Frame"));  // shown by the strike
    Step();
    EXPECT_EQ(Enemy()->enemyHealthAmount, -0.2f - 0.15f);  // the window still open
    Step();
    EXPECT_EQ(State("/Gangster"), "Death");
    Seconds(4.8f);
    EXPECT_TRUE(Active("/Gangster"));
    EXPECT_EQ(counter->counted, 0);
    Seconds(0.3f);
    EXPECT_FALSE(Active("/Gangster"));
    EXPECT_EQ(counter->counted, 1);
}

TEST_F(ArenaTest, AGangsterDrivenFarPastEmptyInOneStepStillDies) {
    auto* counter = Obj("/GameController")->AddComponent<GangCounter>();
    Enemy()->enemyHealthAmount = -0.6f;  // two strikes of several colliders in one step
    Step();
    Step();
    EXPECT_EQ(State("/Gangster"), "Death");
    EXPECT_EQ(Enemy()->enemyHealthAmount, -0.2f);
    Seconds(5.2f);
    EXPECT_EQ(counter->counted, 1);
}

// A whole fight at 60 frames a second: the fighter jabs whenever it is ready, face to face with
// the gangster, who fights back. Each landed blow takes one bite of the bar; the gangster falls
// after seven and is counted once.
TEST_F(ArenaTest, AFightToTheEnd) {
    auto* counter = Obj("/GameController")->AddComponent<GangCounter>();
    Obj("/Fighter")->transform()->SetPosition({0.3f, 0, 0.9f});  // its right hand at the head
    int presses = 0, bites = 0;
    float last = 1.f;
    for (int frame = 0; frame < 60 * 30 && Obj("/Gangster")->activeSelf(); ++frame) {
        if (Anim("/Fighter")->GetCurrentAnimatorStateInfo(0).IsName("Idle") &&
            !Anim("/Fighter")->IsInTransition(0)) {
            Player()->PunchButton1();
            ++presses;
        }
        Frames(1);
        if (last > 0.f && Enemy()->enemyHealthAmount < last) ++bites;  // on a standing gangster
        last = Enemy()->enemyHealthAmount;
    }
    EXPECT_FALSE(Obj("/Gangster")->activeSelf());
    EXPECT_EQ(counter->counted, 1);
    EXPECT_EQ(bites, 7);
    EXPECT_GE(presses, 7);
    EXPECT_GT(PlayerBar(), 0.f);
    EXPECT_FALSE(Active("/UI/Failed"));
}

TEST_F(ArenaTest, TheBarShowsForFiftyStepsAfterAStrike) {
    Enemy()->hideEnemyHealthAmount = 5.f;
    int shown = 0;
    for (int i = 0; i < 60; ++i) {
        Step();
        shown += Active("/Gangster/Frame");
    }
    EXPECT_GE(shown, 50);
    EXPECT_LE(shown, 51);
    EXPECT_FALSE(Active("/Gangster/Frame"));
}

}  // namespace
}  // namespace combat_test
