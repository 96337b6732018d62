// The gang-fight controller on a small scene over the mission fixture: each fight's number and
// statement, the arrow following the current gangster, the win with its unlock, the index
// beyond the table, and gangster lists that fall short of the fight.

#include "game/arena/ironman_controler.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/mission/mission_fixture.h"
#include "platform/prefs/pref_store.h"
#include "props/motion.h"

namespace arena_test {
namespace {

using frontend::GlobalScripts;
using game::Ironman_Controler;

// The controller, three gangsters (the first in the ring, the others waiting), the arrow and
// the statement. `list` is the controller's Enemyplayer.
std::string FightScene(const std::string& list = R"("/G0", "/G1", "/G2")") {
    return fmt::format(R"({{"name": "Fight", "objects": [
      {{"name": "Fights", "components": [{{"type": "Ironman_Controler", "Enemyplayer": [{}],
        "Arrow": "/Arrow", "missionstatement": "/Statement"}}]}},
      {{"name": "G0"}}, {{"name": "G1", "active": false}}, {{"name": "G2", "active": false}},
      {{"name": "Arrow", "components": [{{"type": "TargetPod"}}]}},
      {{"name": "Statement", "components": [{{"type": "Text", "text": "from the scene"}}]}}]}})",
                       list);
}

class GangFight : public mission_test::MissionTest {
  protected:
    void Play(int fight, const std::string& list = R"("/G0", "/G1", "/G2")") {
        GlobalScripts::CurrLevelIndex = fight;
        engine::PlayerPrefs::SetInt("LevelOpen", 1);
        StartPlaying(mission_test::EveryMission(mission_test::Checkpoints({"/Level/CP1"})), 9);
        AddScene("Fight", FightScene(list));
        ASSERT_NE(world.LoadScene("Fight", engine::LoadSceneMode::Additive), nullptr);
        Frames(1);
    }
    Ironman_Controler* Fights() { return Obj("/Fights")->GetComponent<Ironman_Controler>(); }
    std::string ArrowAt() {
        const engine::GameObject* t =
            Obj("/Arrow")->GetComponent<props::TargetPod>()->arrowTarget.get();
        return t ? t->name : "(nothing)";
    }
};

TEST_F(GangFight, EachFightBringsInTheNextGangsterUntilItsNumberWins) {
    const struct {
        int totalenemy;
        const char* statement;
    } kFights[] = {{1, "Go Fight with Gangster."},
                   {2, "Go Fight with two Gangsters."},
                   {3, "Go Fight with three Gangsters."}};
    for (int fight = 0; fight < 3; ++fight) {
        SCOPED_TRACE(fight);
        Play(fight);
        const auto& f = kFights[fight];
        EXPECT_EQ(Fights()->totalenemy, f.totalenemy);
        EXPECT_EQ(Fights()->enemycount, 0);
        EXPECT_EQ(TextOf("/Statement"), f.statement);
        EXPECT_EQ(ArrowAt(), "G0");
        for (int kill = 1; kill < f.totalenemy; ++kill) {
            Fights()->Counter_enemy();
            const std::string next = fmt::format("G{}", kill);
            EXPECT_TRUE(Active("/" + next)) << "after kill " << kill;
            EXPECT_EQ(ArrowAt(), next) << "after kill " << kill;
            EXPECT_FALSE(Active("/UI/Success"));
        }
        EXPECT_EQ(engine::PlayerPrefs::GetInt("LevelOpen"), 1);
        Fights()->Counter_enemy();
        // The success dialog at once, with no rating step, and the arena's build index open.
        EXPECT_TRUE(Active("/UI/Success"));
        EXPECT_FALSE(Active("/UI/Rate"));
        EXPECT_EQ(engine::PlayerPrefs::GetInt("LevelOpen"), 9);
        // The gangsters after the fight's number stay out.
        for (int g = f.totalenemy; g < 3; ++g) EXPECT_FALSE(Active(fmt::format("/G{}", g)));
    }
}

TEST_F(GangFight, AnIndexBeyondTheTableOnlyAimsTheArrowAndNeverWins) {
    Play(3);
    EXPECT_EQ(Fights()->totalenemy, 0);
    EXPECT_EQ(TextOf("/Statement"), "from the scene");
    EXPECT_EQ(ArrowAt(), "G0");
    for (int kill = 1; kill <= 5; ++kill) Fights()->Counter_enemy();
    EXPECT_TRUE(Active("/G1"));
    EXPECT_TRUE(Active("/G2"));
    EXPECT_EQ(ArrowAt(), "G2");  // the list ran out: later kills changed nothing
    Seconds(1.5f);
    EXPECT_FALSE(Active("/UI/Success"));
}

TEST_F(GangFight, AShortOrBrokenListIsOneLineAndTheFightGoesOn) {
    const struct {
        int fight;
        const char* list;
        const char* says;
        int falls;  // the gangsters that come in and can be beaten
    } kCases[] = {
        {2, R"("/G0", "/G1")", "Enemyplayer holds 2 gangsters; fight 2 needs 3", 2},
        {1, R"("/G0", null, "/G2")", "gangster 1 of Enemyplayer is missing", 1},
        {0, "", "Enemyplayer holds 0 gangsters; fight 0 needs 1", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.list);
        const size_t before = LogTexts().size();
        Play(c.fight, c.list);
        std::vector<std::string> said;
        const std::vector<std::string> log = LogTexts();
        for (size_t i = before; i < log.size(); ++i)
            if (log[i].find("Ironman_Controler") != std::string::npos) said.push_back(log[i]);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
        // Each gangster that comes in falls: nobody more to bring in, no win, no crash.
        for (int kill = 0; kill < c.falls; ++kill) Fights()->Counter_enemy();
        Frames(2);
        EXPECT_FALSE(Active("/UI/Success"));
    }
    // A whole list says nothing; the scene check asks for the largest fight.
    Play(0);
    EXPECT_TRUE(Fights()->Faults(0).empty());
    EXPECT_TRUE(Fights()->Faults(-1).empty());
    Play(0, R"("/G0")");
    EXPECT_TRUE(Fights()->Faults(0).empty());
    EXPECT_EQ(Fights()->Faults(-1),
              std::vector<std::string>{"Enemyplayer holds 1 gangster; fight 2 needs 3"});
}

}  // namespace
}  // namespace arena_test
