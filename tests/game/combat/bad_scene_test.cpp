// A fight scene with faults in its combat fields loads, says what is wrong once per fault, and
// plays on: hits land where they still can, nothing crashes.

#include <gtest/gtest.h>

#include "game/combat/fighter_enemy.h"
#include "game/combat/health.h"
#include "support/world_fixture.h"

namespace combat_test {
namespace {

// Faults: a hit box whose parent path names nothing, a bar path that names nothing, a layer
// name that names no layer, an enemy whose animator lacks "Bodyhit" and "type", and a gangster
// whose player bar is no image.
constexpr const char* kBroken = R"json({"name": "Broken", "objects": [
  {"name": "Thug", "tag": "Enemy", "components": [
    {"type": "Rigidbody", "isKinematic": true},
    {"type": "Animator", "controller": "Shooter"},
    {"type": "HealthManager", "HP": 20, "HealthBar": "/Missing/Bar"}],
   "children": [
    {"name": "HitBox", "layer": "Hed", "position": [0, 1, 0], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [0.6, 0.6, 0.6]},
      {"type": "HitBoxEnemy", "parentobj": "/Thug"}]},
    {"name": "Stray", "position": [3, 1, 0], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [0.6, 0.6, 0.6]},
      {"type": "HitBoxEnemy", "parentobj": "/Nobody"}]}]},
  {"name": "Gangster", "tag": "Enemy", "position": [20, 0, 0], "components": [
    {"type": "Animator", "controller": "FighterEnemy"},
    {"type": "FighterEnemy", "playerHealth": "/Thug", "hitBoxRightHand": "/Nowhere/Hand"}]},
  {"name": "Fist", "tag": "Hit", "position": [0, 30, 0], "components": [
    {"type": "Rigidbody", "isKinematic": true},
    {"type": "SphereCollider", "radius": 0.1, "isTrigger": true},
    {"type": "damageGiver", "DamageToGive": 10}]}]})json";

class BadSceneTest : public testing_support::WorldTest {};

TEST_F(BadSceneTest, EachFaultIsSaidOnceAndTheFightPlaysOn) {
    ASSERT_NE(LoadSceneJson("Broken", kBroken), nullptr);
    Frames(2);
    auto* gangster = Obj("/Gangster")->GetComponent<game::FighterEnemy>();
    for (int i = 0; i < 4; ++i) {
        for (const char* box : {"/Thug/HitBox", "/Thug/Stray"}) {
            Obj("/Fist")->transform()->SetPosition(Obj(box)->transform()->position());
            Frames(3);
            Obj("/Fist")->transform()->SetPosition({0, 30, 0});
            Frames(3);
        }
        gangster->PunchButton1();  // a strike with no hand
        Seconds(1.6f);
    }
    // The thug was struck four times through its good hit box: emptied, then dead.
    EXPECT_LE(Obj("/Thug")->GetComponent<game::HealthManager>()->hp, 0);
    Seconds(4.f);
    EXPECT_FALSE(Obj("/Thug")->activeSelf());

    const struct {
        const char* fault;
    } kFaults[] = {
        {"/Missing/Bar"},
        {"\"Hed\""},
        {"/Nobody"},
        {"/Nowhere/Hand"},
        {"'Bodyhit' does not exist"},
        {"'type' does not exist"},
        {"playerHealth '/Thug' has no Image"},
    };
    const std::vector<std::string> lines = LogTexts();
    for (const auto& f : kFaults) {
        int n = 0;
        for (const std::string& l : lines) n += l.find(f.fault) != std::string::npos;
        EXPECT_EQ(n, 1) << f.fault;
    }
}

}  // namespace
}  // namespace combat_test
