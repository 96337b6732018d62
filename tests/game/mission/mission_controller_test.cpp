// The story mission setup on a small scene: the per-mission table, the index beyond it, the
// hero's hit points whichever starts first, the enemy counter, and the fail condition with the
// burning building.

#include "game/mission/mission_controller.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/combat/health.h"
#include "game/mission/mission_fixture.h"
#include "platform/core/scene.h"

namespace mission_setup_test {
namespace {

using frontend::GlobalScripts;
using game::MissionController_LS3;

constexpr int kGroups = 13;  // one more than the table, for the index beyond it

// The controller, the hero with its weapons (knife shown in the scene), enemy groups and start
// points 0 … 12, a hidden clock, the statement, a smooth camera, and a building of two parts.
std::string SetupScene(bool heroFirst) {
    // The four strings are JSON fragments built in step, so element i of the group and start lists
    // refers to the objects named G and S with that same number.
    std::string groups, starts, groupRefs, startRefs;
    for (int i = 0; i < kGroups; ++i) {
        const char* sep = i ? ", " : "";
        groups += fmt::format(R"({}{{"name": "G{}", "active": false}})", sep, i);
        // Start point i lies at (i, 0, 2i), turned 10i degrees about y: mission 4 starts at (4, 0,
        // 8) facing 40 degrees. ExpectAtStart repeats this formula, so the two must change
        // together.
        starts +=
            fmt::format(R"({}{{"name": "S{}", "position": [{}, 0, {}], "rotation": [0, {}, 0]}})",
                        sep, i, i, 2 * i, 10 * i);
        groupRefs += fmt::format(R"({}"/Groups/G{}")", sep, i);
        startRefs += fmt::format(R"({}"/Starts/S{}")", sep, i);
    }
    // This text goes through fmt::format, which is why its literal braces are doubled. The hero
    // below is inserted as an argument and not formatted, so its braces stay single.
    const std::string controller = fmt::format(
        R"({{"name": "Controller", "components": [{{"type": "MissionController_LS3",
          "Enemyplayer": [{}], "playerpos": [{}], "player": "/Hero", "timetext": "/Clock",
          "missionstatement": "/Statement", "smoothcamera": "/SmoothCamera",
          "building": "/Building", "fire": "/Building/Fire", "firesound": "fire",
          "mat": {{"color": [0.1, 0.08, 0.05, 1]}}, "hammer": "/Hero/Hammer",
          "knife": "/Hero/Knife"}}]}})",
        groupRefs, startRefs);
    // The hero begins at (50, 0, 50), which is none of the start points, so a test can tell
    // whether it was moved. Its 100 hit points and visible knife are likewise the values left when
    // no table row applies.
    const std::string hero = R"({"name": "Hero", "tag": "Player", "position": [50, 0, 50],
      "components": [{"type": "HealthManager", "HP": 100}],
      "children": [{"name": "Hammer", "active": false}, {"name": "Knife"}]})";
    // The order of the first two objects is what heroFirst changes; it decides whether the hero or
    // the controller comes first in the scene.
    return fmt::format(
        R"({{"name": "Setup", "objects": [{}, {},
      {{"name": "Groups", "children": [{}]}}, {{"name": "Starts", "children": [{}]}},
      {{"name": "Clock", "active": false}},
      {{"name": "Statement", "components": [{{"type": "Text", "text": "from the scene"}}]}},
      {{"name": "SmoothCamera", "active": false}},
      {{"name": "Building", "components": [{{"type": "MeshRenderer",
          "material": {{"color": [0.8, 0.8, 0.8, 1]}}}}], "children": [
        {{"name": "Roof", "components": [{{"type": "MeshRenderer",
            "material": {{"color": [0.5, 0, 0, 1]}}}}]}},
        {{"name": "Fire", "active": false}}]}}]}})",
        heroFirst ? hero : controller, heroFirst ? controller : hero, groups, starts);
}

class MissionSetup : public mission_test::MissionTest {
  protected:
    // The mission `index` playing, with the setup scene loaded over it and started.
    void Play(int index, bool heroFirst = false) {
        // Set before anything is loaded, so components that read the index as they start see this
        // mission.
        GlobalScripts::CurrLevelIndex = index;
        StartPlaying(mission_test::EveryMission(mission_test::Checkpoints({"/Level/CP1"})));
        AddScene("Setup", SetupScene(heroFirst));
        // Additive, so the game manager, dialogs and UI loaded by StartPlaying stay beside the
        // setup objects. A failed assertion here leaves Play but not the test that called it.
        ASSERT_NE(world.LoadScene("Setup", engine::LoadSceneMode::Additive), nullptr);
        Frames(1);
    }
    // Looked up by path on each call and not stored, because a test may call Play several times
    // and load the scenes again.
    MissionController_LS3* Controller() {
        return Obj("/Controller")->GetComponent<MissionController_LS3>();
    }
    game::HealthManager* Health() { return Obj("/Hero")->GetComponent<game::HealthManager>(); }
    glm::vec4 Colour(const std::string& path) {
        return Obj(path)->GetComponent<engine::MeshRenderer>()->material.color;
    }
    // Checks the whole list, so a group left on by mistake fails as well as a missing one. An
    // index of -1 matches no group and so expects them all to be off.
    void ExpectOnlyGroup(int index) {
        for (int g = 0; g < kGroups; ++g)
            EXPECT_EQ(Active(fmt::format("/Groups/G{}", g)), g == index) << "group " << g;
    }
    void ExpectAtStart(int index) {
        const engine::Transform* hero = Obj("/Hero")->transform();
        EXPECT_NEAR(glm::distance(hero->position(), glm::vec3(index, 0, 2 * index)), 0.f, 1e-4f);
        EXPECT_NEAR(hero->eulerAngles().y, 10.f * index, 1e-3f);
    }
};

TEST_F(MissionSetup, EachMissionGetsItsRowOfTheTable) {
    struct Case {
        int index;
        int totalenemy;
        const char* weapon;
        bool clockShown;
        int hp;
        const char* statement;
    } cases[] = {
        {0, 1, "hammer", false, 130, "大门是开着的，走出监狱，击倒警察，拿到逃跑的钥匙"},
        {1, 2, "knife", false, 100, "你得赶紧逃走！去击倒五个警察，找到逃离监狱的钥匙"},
        {2, 3, "hammer", false, 200,
         "在这个层次上，你希望一个想法一个接一个地击倒他们。击倒八名警察来安排逃跑。"},
        {3, 3, "knife", false, 250,
         "增援部队回来了，他们知道你在这里，所以要保护好，及时找到剩下的11名警察"},
        {4, 4, "hammer", true, 300,
         "自由终于临近了！现在快击倒剩下的七名警察，找到了大门的钥匙&amp;从这个监狱里出来！！！"},
        {5, 3, "knife", false, 250,
         "增援部队正在返回，他们认识到你在这里，因此要保持安全，及时找到剩下的11名警察。"},
        {6, 3, "hammer", true, 200,
         "在这个层次上，你希望得到一个灵感，一个接一个地击倒他们。击倒八名警察，为你的逃跑做准备"
         "。"},
        {7, 4, "knife", true, 300,
         "你的自由就要到了！现在快击倒剩下的七名警察，从这个监狱里出来！！！"},
        {8, 1, "hammer", false, 130, "监狱的大门是开着的，走出监狱，击倒警察，找到逃跑的钥匙"},
        {9, 2, "knife", false, 100, "你没有足够的时间！去击倒五个警察，拿到逃狱的钥匙"},
        {10, 15, "hammer", false, 250, "一波巨大的僵尸和外星人包围了小镇，方便池英雄！！"},
        {11, 15, "knife", false, 250, "一波巨大的僵尸和外星人包围了小镇，方便池英雄！！ "},
    };
    // Each row loads its scenes anew, so the hidden clock, the visible knife and the 100 hit
    // points are back before the next mission is applied.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Play(c.index);
        ExpectOnlyGroup(c.index);
        ExpectAtStart(c.index);
        EXPECT_EQ(Controller()->totalenemy, c.totalenemy);
        EXPECT_EQ(Controller()->enemycount, 0);
        EXPECT_EQ(Active("/Hero/Hammer"), std::string(c.weapon) == "hammer");
        EXPECT_EQ(Active("/Hero/Knife"), std::string(c.weapon) == "knife");
        EXPECT_EQ(Active("/Clock"), c.clockShown) << "unchanged keeps the scene's hidden clock";
        EXPECT_EQ(TextOf("/Statement"), c.statement);
        // Two separate fields are compared: HP and hp must both hold the mission's value, so
        // raising one without the other fails.
        EXPECT_EQ(Health()->HP, c.hp);
        EXPECT_EQ(Health()->hp, c.hp);
    }
}

TEST_F(MissionSetup, TheBurningBuildingMissionAndTheLastMissionsText) {
    Play(4);
    EXPECT_TRUE(Active("/Hero/Hammer"));
    EXPECT_FALSE(Active("/Hero/Knife"));
    EXPECT_TRUE(Active("/Clock"));
    EXPECT_EQ(Health()->HP, 300);
    EXPECT_NE(TextOf("/Statement").find("钥匙&amp;从"), std::string::npos) << "kept, not decoded";

    // The last mission's text differs from mission 10's by a trailing space, which is checked
    // apart from the rest so that trimming would be noticed.
    Play(11);
    const std::string text = TextOf("/Statement");
    // An assertion that ends the test, because back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), ' ');
    EXPECT_EQ(text.substr(0, text.size() - 1), "一波巨大的僵尸和外星人包围了小镇，方便池英雄！！");
}

TEST_F(MissionSetup, BeyondTheTableOnlyTheGroupAndTheStartPoint) {
    // The table's rows are 0 to 11 while the scene's lists reach 12, so this index finds a group
    // and a start point but no row. Weapon, clock, statement and hit points must then stay as the
    // scene has them, and the enemy target stays 0.
    Play(12);
    ExpectOnlyGroup(12);
    ExpectAtStart(12);
    EXPECT_EQ(Controller()->totalenemy, 0);
    EXPECT_FALSE(Active("/Hero/Hammer"));
    EXPECT_TRUE(Active("/Hero/Knife"));
    EXPECT_FALSE(Active("/Clock"));
    EXPECT_EQ(TextOf("/Statement"), "from the scene");
    EXPECT_EQ(Health()->HP, 100);

    // Beyond the scene's lists too: said, and the hero stays where the scene put it.
    Play(kGroups);
    // Index 13 is past the end of both 13-element lists: no group may be switched on, and each
    // missing entry gets its own log line naming the object and the mission.
    ExpectOnlyGroup(-1);
    EXPECT_EQ(Obj("/Hero")->transform()->position(), glm::vec3(50, 0, 50));
    EXPECT_TRUE(LogHas("'/Controller': MissionController_LS3 has no enemy group for mission 13"));
    EXPECT_TRUE(LogHas("'/Controller': MissionController_LS3 has no start point for mission 13"));
}

// The controller sets the hit points on another object, which may or may not have started yet.
// Either way both fields must end at mission 2's 200, not at the 100 from the scene.
TEST_F(MissionSetup, TheHeroHasItsFullHitPointsWhicheverStartsFirst) {
    for (bool heroFirst : {false, true}) {
        SCOPED_TRACE(heroFirst ? "hero first" : "controller first");
        Play(2, heroFirst);
        EXPECT_EQ(Health()->HP, 200);
        EXPECT_EQ(Health()->hp, 200);
    }
}

TEST_F(MissionSetup, TheCounterWinsTheFirstEightMissionsAtTheirTarget) {
    for (int index = 0; index < 12; ++index) {
        SCOPED_TRACE(index);
        Play(index);
        const int target = Controller()->totalenemy;
        for (int kill = 1; kill <= 20; ++kill) {
            Controller()->Counter_enemy();
            EXPECT_EQ(Controller()->enemycount, kill);
            // Missions 0 to 7 are won once the count reaches the target and stay won beyond it:
            // mission 4, with a target of 4, is not won at kill 3 but is from kill 4 to 20. From
            // mission 8 on, the count goes up without winning.
            const bool won = index <= 7 && kill >= target;
            // Asserted and not just expected, so one wrong kill ends the test instead of reporting
            // the remaining kills too.
            ASSERT_EQ(GM()->missionWon, won) << "after kill " << kill;
        }
        // The panel is looked for after a wait of 1.5 s. Either the success panel or the rating
        // panel counts as the winning dialog.
        Seconds(1.5f);
        EXPECT_EQ(Active("/UI/Success") || Active("/UI/Rate"), index <= 7);
    }
}

TEST_F(MissionSetup, TheBuildingBurnsBeforeMissionFoursFailureDialog) {
    Play(4);
    Controller()->onfailcondition();
    EXPECT_TRUE(Active("/SmoothCamera"));
    EXPECT_FALSE(Active("/UI/Pause"));
    EXPECT_FALSE(Active("/UI/Controls/Touch"));
    EXPECT_FALSE(Active("/UI/Controls/Game"));
    // Taken before any time passes, as the reference for showing later that the building's own
    // colour changes and the roof's does not.
    const glm::vec4 walls = Colour("/Building"), roof = Colour("/Building/Roof");

    // Each event is caught between two checks measured from the failure: fire and sound between
    // 1.95 and 2.05 s, the burnt colour between 2.55 and 2.65 s, the failed panel between 5.95 and
    // 6.05 s.
    Seconds(1.95f);
    EXPECT_FALSE(Active("/Building/Fire"));
    EXPECT_EQ(Count("/Main Camera", "PlayOneShot fire"), 0);
    Seconds(0.1f);
    EXPECT_TRUE(Active("/Building/Fire"));
    EXPECT_EQ(Count("/Main Camera", "PlayOneShot fire"), 1);

    Seconds(0.5f);  // 2.55 s
    EXPECT_EQ(Colour("/Building"), walls);
    Seconds(0.1f);
    EXPECT_EQ(Colour("/Building"), glm::vec4(0.1f, 0.08f, 0.05f, 1.f));
    EXPECT_EQ(Colour("/Building/Roof"), roof) << "the building's other parts keep theirs";

    Seconds(3.3f);  // 5.95 s
    EXPECT_FALSE(Active("/UI/Failed"));
    Seconds(0.1f);
    EXPECT_TRUE(Active("/UI/Failed"));
    // Counted again at the end, so a sound repeated while the building burns would show.
    EXPECT_EQ(Count("/Main Camera", "PlayOneShot fire"), 1);
}

TEST_F(MissionSetup, EveryOtherMissionFailsAtOnce) {
    // A sample on both sides of mission 4, with the table's last row and index 12, which has no
    // row.
    for (int index : {0, 3, 5, 11, 12}) {
        SCOPED_TRACE(index);
        Play(index);
        Controller()->onfailcondition();
        // No frame is stepped between the call and this check, so the panel has to open inside
        // onfailcondition itself.
        EXPECT_TRUE(Active("/UI/Failed"));
        EXPECT_FALSE(Active("/SmoothCamera"));
        // Longer than mission 4 needs to light the fire and change the colour, so a burning
        // sequence started here by mistake would be seen.
        Seconds(3.f);
        EXPECT_FALSE(Active("/Building/Fire"));
        EXPECT_EQ(Colour("/Building"), glm::vec4(0.8f, 0.8f, 0.8f, 1.f));
    }
}

}  // namespace
}  // namespace mission_setup_test
