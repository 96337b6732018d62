/*
 * Drives animators through state machines read from JSON and checks which state they are in, how
 * far along it is, and what is logged when a name, type or file is wrong. Most tests write a
 * controller to a temporary file, load a scene whose one object uses it, set parameters and then
 * advance frames, because a parameter has its effect on the state when the next frame runs. The
 * closing tests use the shipped controllers instead: one looks up the names the game needs, the
 * other plays a punch and an interrupted attack.
 */
#include "platform/anim/animator.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "support/world_fixture.h"

using namespace engine;
using testing::HasSubstr;

namespace anim_test {

// Idle (looping) → "Punch" (tag "HitTag", 0.5 s) on the trigger with HitNumber 1, back on its
// exit time; "Dead" from any state.
const char* kFighter = R"({
  "parameters": [
    {"name": "HitNumber", "type": "int"}, {"name": "HitTrigger", "type": "trigger"},
    {"name": "Dead", "type": "trigger"}, {"name": "Run", "type": "bool"},
    {"name": "Speed", "type": "float", "default": 0.5}, {"name": "Rate", "type": "float",
     "default": 1}],
  "layers": [{"name": "Base Layer", "default": "Idle", "states": [
    {"name": "Idle", "length": 1, "loop": true, "transitions": [
      {"to": "Punch", "conditions": [{"parameter": "HitTrigger", "mode": "If"},
                                     {"parameter": "HitNumber", "mode": "Equals", "threshold": 1}]},
      {"to": "Run", "duration": 0.2, "conditions": [{"parameter": "Run", "mode": "If"}]},
      {"to": "Turn", "exitTime": 0.5, "conditions": [{"parameter": "Speed", "mode": "Greater",
                                                      "threshold": 5}]}]},
    {"name": "Punch", "tag": "HitTag", "length": 0.5, "transitions": [{"to": "Idle", "exitTime": 1}]},
    {"name": "Run", "length": 2, "loop": true, "speedParameter": "Rate", "transitions": [
      {"to": "Idle", "conditions": [{"parameter": "Run", "mode": "IfNot"}]}]},
    {"name": "Turn", "length": 1, "transitions": [{"to": "Idle", "exitTime": 1}]},
    {"name": "Dead", "length": 2}],
  "anyState": [{"to": "Dead", "conditions": [{"parameter": "Dead", "mode": "If"}]}]}]})";

class Anim : public testing_support::WorldTest {
  protected:
    // The stream is a temporary, closed at the end of its statement, so the controller is fully on
    // disk before the scene that names it loads. Tests that build several controllers pass a new
    // file name for each, which keeps their paths apart. If the file can't be written, the scene
    // still loads and the animator has no controller.
    Animator* Make(const std::string& controllerJson, const std::string& file = "c.json") {
        const std::string path = tempDir + "/" + file;
        std::ofstream(path) << controllerJson;
        LoadSceneJson("A", R"({"name": "A", "objects": [{"name": "Hero", "components": [
            {"type": "Animator", "controller": ")" +
                               path + R"("}]}]})");
        return Obj("/Hero")->GetComponent<Animator>();
    }
    // The current state of the first layer. During a cross-fade this is still the state being
    // left, so tests of a fade also ask for the next state.
    std::string State(Animator* a) { return a->GetCurrentAnimatorStateInfo(0).name(); }
};

TEST_F(Anim, TriggerPlaysTheAttackForItsLengthAndReturnsToIdle) {
    Animator* a = Make(kFighter);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // The transition needs both conditions. HitNumber starts at 0, so the trigger alone would
    // leave the animator in Idle.
    a->SetInteger("HitNumber", 1);
    a->SetTrigger("HitTrigger");
    EXPECT_EQ(State(a), "Idle") << "the animator moves on at the next frame";
    Frames(1);
    AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Punch"));
    EXPECT_TRUE(info.IsName("Base Layer.Punch"));
    EXPECT_TRUE(info.IsTag("HitTag"));
    EXPECT_FALSE(info.IsTag(""));
    EXPECT_FLOAT_EQ(info.length, 0.5f);
    EXPECT_FALSE(a->GetTrigger("HitTrigger")) << "consumed by the transition";
    Seconds(0.25f);
    // A quarter second of a 0.5 s state is half of it. One frame at 60 a second is about 0.033 of
    // the state, which the tolerance covers.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 0.04f);
    // This makes 0.48 s, just short of the exit at 0.5 s; the next 0.04 s passes it.
    Seconds(0.23f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Punch"));
    Seconds(0.04f);
    info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Idle"));
    EXPECT_FALSE(info.IsTag("HitTag"));
    // Idle starts again from its beginning instead of resuming where the punch interrupted it, so
    // only a frame or two of its one second has passed.
    EXPECT_LT(info.normalizedTime, 0.05f);
}

TEST_F(Anim, ATriggerSetTwiceFiresOnceAndOneSetDuringTheAttackWaitsForIdle) {
    Animator* a = Make(kFighter);
    a->SetInteger("HitNumber", 1);
    // Counts entries into Punch by comparing the state before and after each frame. A punch
    // already under way when the count starts is not included.
    auto punches = [&](float seconds) {
        int entered = 0;
        std::string last = State(a);
        for (float t = 0; t < seconds; t += delta) {
            Frames(1);
            if (State(a) == "Punch" && last != "Punch") ++entered;
            last = State(a);
        }
        return entered;
    };
    // A trigger is a flag, not a counter: setting it again before it is used changes nothing. Two
    // seconds would leave room for a second 0.5 s punch if there were one.
    a->SetTrigger("HitTrigger");
    a->SetTrigger("HitTrigger");
    EXPECT_EQ(punches(2.f), 1);

    a->SetTrigger("HitTrigger");
    Frames(2);
    ASSERT_EQ(State(a), "Punch");
    a->SetTrigger("HitTrigger");  // nothing in "Punch" uses it
    // The count begins inside the first punch, so the one entry found is the second. Its trigger
    // stayed set until Idle, whose transition used it.
    EXPECT_EQ(punches(2.f), 1) << "the second punch follows the first, then no more";
    EXPECT_FALSE(a->GetTrigger("HitTrigger"));

    a->SetTrigger("HitTrigger");
    // Both calls come before a frame runs, so the request is withdrawn before any transition can
    // see it.
    a->ResetTrigger("HitTrigger");
    EXPECT_EQ(punches(1.f), 0);
}

// One row of the table below. Threshold and value are floats for all three parameter types; the
// test converts the value before setting it.
struct ConditionCase {
    const char* type;
    const char* mode;
    float threshold;
    float value;  // bools: 0 or 1
    bool fires;
};

// Greater and Less are strict: a value equal to the threshold, such as 0.5 against 0.5, fires
// neither. If and IfNot look at the bool alone, so their threshold of 0 has no effect.
TEST_F(Anim, ConditionModes) {
    const ConditionCase cases[] = {
        {"bool", "If", 0, 1, true},
        {"bool", "If", 0, 0, false},
        {"bool", "IfNot", 0, 0, true},
        {"bool", "IfNot", 0, 1, false},
        {"float", "Greater", 0.5f, 0.6f, true},
        {"float", "Greater", 0.5f, 0.5f, false},
        {"float", "Less", 0.5f, 0.4f, true},
        {"float", "Less", 0.5f, 0.5f, false},
        {"int", "Greater", 2, 3, true},
        {"int", "Less", 2, 2, false},
        {"int", "Equals", 2, 2, true},
        {"int", "Equals", 2, 3, false},
        {"int", "NotEqual", 2, 3, true},
        {"int", "NotEqual", 2, 2, false},
    };
    int n = 0;
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} {} with {}", c.type, c.mode, c.threshold, c.value));
        // Two states joined by a single condition, so being in B after one frame means that it
        // held. No default state is named; the cases that must not fire rely on starting in A, the
        // first one. Braces are doubled because fmt reads single ones as placeholders.
        const std::string json = fmt::format(R"({{
          "parameters": [{{"name": "p", "type": "{}"}}],
          "layers": [{{"states": [
            {{"name": "A", "loop": true, "transitions": [{{"to": "B", "conditions": [
              {{"parameter": "p", "mode": "{}", "threshold": {}}}]}}]}},
            {{"name": "B"}}]}}]}})",
                                             c.type, c.mode, c.threshold);
        Animator* a = Make(json, fmt::format("c{}.json", n++));
        // The setter has to match the declared type. A mismatched one would warn and leave the
        // parameter as it was, and the case would test the starting value.
        if (std::string(c.type) == "bool") a->SetBool("p", c.value != 0);
        if (std::string(c.type) == "float") a->SetFloat("p", c.value);
        if (std::string(c.type) == "int") a->SetInteger("p", static_cast<int>(c.value));
        Frames(1);
        EXPECT_EQ(State(a), c.fires ? "B" : "A");
    }
}

// The sections share one animator, and each begins in the state the previous one left, so their
// order matters: Idle to Turn and back, then Run, then Dead, and Idle again through Play.
TEST_F(Anim, ExitTimesCrossFadesAnyStateAndSpeeds) {
    Animator* a = Make(kFighter);
    // A looping state's exit time is a point in every loop, passed once each time round.
    a->SetFloat("Speed", 9);
    // Speed is already above 5, but the transition also has an exit time of 0.5, so at 0.4 s it
    // has to wait; at 0.55 s it has been taken.
    Seconds(0.4f);
    EXPECT_EQ(State(a), "Idle");
    Seconds(0.15f);
    EXPECT_EQ(State(a), "Turn");
    // Turn lasts 1 s from about 0.5 s, so at 1.6 s it is over and Idle has run for only about 0.1
    // s.
    Seconds(1.05f);
    EXPECT_EQ(State(a), "Idle");
    // Cleared before Idle reaches its half-way point again, or the animator would leave for Turn
    // during the next section.
    a->SetFloat("Speed", 0);

    // Cross-fade: the source stays current for the duration, the destination is next.
    a->SetBool("Run", true);
    Frames(1);
    EXPECT_TRUE(a->IsInTransition(0));
    EXPECT_EQ(State(a), "Idle");
    EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Run"));
    // With the frame that started it, this is longer than the 0.2 s fade, so Run has become the
    // current state.
    Seconds(0.2f);
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_EQ(State(a), "Run");

    // The state's speed parameter and the animator's speed scale the clock.
    float t0 = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
    a->SetFloat("Rate", 2);
    a->speed = 0.5f;
    Seconds(1.f);
    // The two factors multiply: 2 times 0.5 is normal speed, so one second covers half of the 2 s
    // state. Ignoring either factor would give 0.25 or 1.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime - t0, 0.5f, 0.02f);
    a->speed = 1;

    // Time scale 0: no time passes and nothing fires.
    world.SetTimeScale(0);
    t0 = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
    // Set while time stands still, the trigger is kept and not lost: the first frame after time
    // resumes takes it.
    a->SetTrigger("Dead");
    Frames(10);
    EXPECT_EQ(State(a), "Run");
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, t0);
    world.SetTimeScale(1);
    Frames(1);
    EXPECT_EQ(State(a), "Dead");
    // Any state does not lead back into the state it is in.
    a->SetTrigger("Dead");
    Seconds(0.5f);
    EXPECT_GT(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f);
    // Triggers are used up by a transition that is taken. None was taken here, so this one stays
    // set.
    EXPECT_TRUE(a->GetTrigger("Dead"));

    // Unlike a parameter, Play changes the state at once, without a frame, and starts it at 0. It
    // is also the way out of Dead, which has no transitions of its own.
    a->Play("Idle");
    EXPECT_EQ(State(a), "Idle");
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
}

TEST_F(Anim, DampedFloatsEaseTowardsTheTargetWithoutOvershoot) {
    Animator* a = Make(kFighter);
    a->SetFloat("Speed", 0);
    float last = 0;
    for (int i = 0; i < 30; ++i) {  // 0.5 s at 60 frames a second
        // The last two arguments are the damping time and the time step. The caller supplies the
        // step, so the value moves on with each call although no frame runs in this test.
        a->SetFloat("Speed", 1, 0.1f, 1.f / 60.f);
        const float v = a->GetFloat("Speed");
        EXPECT_GE(v, last);
        EXPECT_LE(v, 1.f);
        last = v;
        // Six steps make 0.1 s, a single damping time, by which the value must still be clearly
        // short of 1. The full 30 steps make five damping times, enough to come within 0.01.
        if (i == 5) {
            EXPECT_LT(v, 0.9f) << "not there at once";
        }
    }
    EXPECT_GT(last, 0.99f);

    // By id: the same parameter.
    const int speed = Animator::StringToHash("Speed");
    a->SetFloat(speed, 0.25f);
    EXPECT_EQ(a->GetFloat("Speed"), 0.25f);
    a->SetFloat(speed, 1, 0.1f, 1.f / 60.f);
    EXPECT_GT(a->GetFloat(speed), 0.25f);
    EXPECT_LT(a->GetFloat(speed), 1.f);
}

TEST_F(Anim, UnknownParametersAndWrongTypesWarnOncePerName) {
    Animator* a = Make(kFighter);
    // Repeated on purpose: code that sets a parameter each frame must not fill the log, so three
    // rounds still give one line per name.
    for (int i = 0; i < 3; ++i) {
        a->SetFloat("Nope", 1);
        a->SetTrigger("HitNumber");
    }
    const auto lines = LogTexts();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Animator on '/Hero': parameter 'Nope' does not exist"),
              1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Animator on '/Hero': parameter 'HitNumber' is a int, not a trigger"),
              1);
    // A setter of the wrong type leaves the value alone; it does not convert.
    EXPECT_EQ(a->GetInteger("HitNumber"), 0);
}

TEST_F(Anim, ABrokenControllerLogsTheFileAndFieldAndLeavesAnInertAnimator) {
    struct Case {
        const char* json;
        const char* says;
    };
    // Errors give the path to the field with indexes counted from 0. Some rows check only the end
    // of that path. A layer without a name is reported as "Base Layer". The last row is wrong
    // twice, with an unknown type and no layers, and expects the type first, so parameters are
    // checked before layers.
    const Case cases[] = {
        {"{not json", "couldn't be read"},
        {R"({"layers": []})", "layers: no layer"},
        {R"({"layers": [{"states": [{"name": "A", "length": "long"}]}]})",
         "layers[0].states[0].length: expected number, got text"},
        {R"({"layers": [{"states": [{"name": "A", "length": 0}]}]})",
         "layers[0].states[0].length: must be above 0"},
        {R"({"parameters": [{"name": "p", "type": "bool"}], "layers": [{"states": [
             {"name": "A", "transitions": [{"to": "A", "conditions": [
               {"parameter": "q", "mode": "If"}]}]}]}]})",
         R"(layers[0].states[0].transitions[0].conditions[0].parameter: no parameter "q")"},
        {R"({"parameters": [{"name": "p", "type": "float"}], "layers": [{"states": [
             {"name": "A", "transitions": [{"to": "A", "conditions": [
               {"parameter": "p", "mode": "Equals"}]}]}]}]})",
         R"(conditions[0].mode: "Equals" does not apply to the float parameter "p")"},
        {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "B", "exitTime": 1}]}]}]})",
         R"(layers[0].states[0].transitions[0].to: no state "B" in layer "Base Layer")"},
        {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "A"}]}]}]})",
         "transitions[0]: a transition needs conditions or an exit time"},
        {R"({"parameters": [{"name": "p", "type": "colour"}], "layers": []})",
         R"(parameters[0].type: unknown type "colour")"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // The checks read the first line of the log, which must come from this load and not from
        // the case before.
        engine::Log::Clear();
        const std::string file = fmt::format("bad{}.json", n++);
        Animator* a = Make(c.json, file);
        const std::string path = tempDir + "/" + file;
        const auto lines = LogTexts();
        ASSERT_FALSE(lines.empty());
        EXPECT_THAT(lines[0], HasSubstr("Animator controller '" + path + "'"));
        EXPECT_THAT(lines[0], HasSubstr(c.says));
        // One error rejects the whole controller. Several rows contain a usable state A, yet it is
        // not entered: setting a parameter and running frames have to be harmless without a
        // controller.
        EXPECT_EQ(a->runtimeController(), nullptr);
        a->SetTrigger("x");
        Frames(2);
        EXPECT_FALSE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
    }
    engine::Log::Clear();
    // The stream can't create the folder, so Make writes nothing and the scene names a file that
    // isn't there.
    Make(kFighter, "missing/none.json");  // a folder that does not exist
    EXPECT_TRUE(LogHas("missing/none.json' couldn't be read"));
}

// The names the game's behaviours use on each role's controller.
TEST(AnimatorAssets, ShippedControllersHoldTheNamesTheGameUses) {
    // The names one shipped controller must have. A list may be empty: LoadingBar is checked for
    // its parameter alone.
    struct Role {
        const char* file;
        std::vector<const char*> states;
        std::vector<const char*> parameters;
    };
    const Role roles[] = {
        {"Hero",
         {"Idle", "Idle 0", "Idle 1", "KB_p_MidKickStraight_R"},
         {"H", "V", "Speed", "Jump", "Grounded", "Fly", "flymode", "Hulk", "carrystate", "Punch",
          "Kick", "Bodyhit", "Dead", "Firethrow", "Paint"}},
        {"Fighter",
         {"Idle", "Movement"},
         {"HitNumber", "HitTrigger", "ReactionNumber", "ReactionTrigger", "ActionToReaction"}},
        {"FighterEnemy",
         {"Movement"},
         {"HitNumber", "HitTrigger", "ReactionNumber", "ReactionTrigger", "ActionToReaction",
          "Death", "horizontal"}},
        {"FightingPed",
         {"Firststate"},
         {"speed", "canPunch", "yaw", "hitnumber", "type", "Bodyhit", "Dead", "horizontal"}},
        {"Shooter", {"OfficerGun"}, {"Shoot", "Dead", "Hit", "Fire", "speed", "canPunch", "yaw"}},
        {"RescueNPC",
         {"Idle"},
         {"Idle", "staticidle", "boyanim", "hanganim", "Fireanim", "playanim"}},
        {"LoadingBar", {}, {"Barspeed"}},
    };
    World world;
    AnimatorClock& clock = *AnimatorClock::Of(world);
    for (const Role& r : roles) {
        SCOPED_TRACE(r.file);
        // Loaded straight through the world's clock, without a scene or an Animator. The lookups
        // return an index, so 0 is a hit and a negative number means the name is absent. States
        // are searched in the first layer.
        auto c = clock.Load(AnimatorController::PathOf(r.file));
        ASSERT_NE(c, nullptr);
        for (const char* s : r.states) EXPECT_GE(c->layers[0].Find(s), 0) << s;
        for (const char* p : r.parameters) EXPECT_GE(c->FindParameter(p), 0) << p;
    }
    // The variable holds the Fighter controller, not the one called Hero. One state with the tag
    // is enough, whichever it is.
    auto hero = clock.Load(AnimatorController::PathOf("Fighter"));
    ASSERT_NE(hero, nullptr);
    bool tagged = false;
    for (auto& s : hero->layers[0].states) tagged = tagged || s.tag == "HitTag";
    EXPECT_TRUE(tagged);
}

// The hero's punch as the controller drives it: "Punch" held for 0.7 s, the attack state a
// little longer, so the hero is back in "Idle" once and does not punch again.
TEST_F(Anim, TheHeroPunchesOnceFromIdleAndAnArenaEnemyReactsToAStrike) {
    LoadSceneJson("A", R"({"name": "A", "objects": [
        {"name": "Hero", "components": [{"type": "Animator", "controller": "Hero"}]},
        {"name": "Gangster", "components": [{"type": "Animator", "controller": "FighterEnemy"}]}]})");
    Animator* hero = Obj("/Hero")->GetComponent<Animator>();
    hero->SetInteger("Punch", 1);
    std::vector<std::string> seen{State(hero)};
    for (float t = 0; t < 2.f; t += delta) {
        // Punch is an int here, not a trigger, so no transition uses it up. It has to be back at 0
        // before the hero returns to Idle, or the attack would start again.
        if (t >= 0.7f) hero->SetInteger("Punch", 0);
        Frames(1);
        // Adds a state when it differs from the last one seen, so a second punch would lengthen
        // the list and fail the comparison below.
        if (State(hero) != seen.back()) seen.push_back(State(hero));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Idle", "Punch 1", "Idle"}));

    Animator* enemy = Obj("/Gangster")->GetComponent<Animator>();
    EXPECT_TRUE(enemy->GetCurrentAnimatorStateInfo(0).IsName("Movement"));
    enemy->SetInteger("HitNumber", 4);
    enemy->SetTrigger("HitTrigger");
    Frames(1);
    EXPECT_TRUE(enemy->IsInTransition(0)) << "a short cross-fade into the kick";
    // Longer than the cross-fade, so the kick has become the current state and its tag can be
    // read.
    Seconds(0.1f);
    EXPECT_EQ(State(enemy), "Kick 1");
    EXPECT_TRUE(enemy->GetCurrentAnimatorStateInfo(0).IsTag("HitTag"));
    // Struck while attacking: the reaction cuts the attack short at once and uses up both
    // triggers.
    enemy->SetInteger("ReactionNumber", 2);
    enemy->SetTrigger("ActionToReaction");
    enemy->SetTrigger("ReactionTrigger");
    // One frame is enough because this transition has no fade: the reaction is current at once,
    // and the kick is not blended out.
    Frames(1);
    EXPECT_EQ(State(enemy), "Reaction 2");
    EXPECT_FALSE(enemy->IsInTransition(0));
    EXPECT_FALSE(enemy->GetTrigger("ActionToReaction"));
    EXPECT_FALSE(enemy->GetTrigger("ReactionTrigger"));
    Seconds(0.15f);
    EXPECT_EQ(State(enemy), "Reaction 2");
    // By about 1.15 s the reaction has ended and the enemy is back in Movement, without any
    // further parameter being set.
    Seconds(1.f);
    EXPECT_EQ(State(enemy), "Movement");
}

}  // namespace anim_test
