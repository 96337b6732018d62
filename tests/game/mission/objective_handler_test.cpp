// The objective tracker: kills and checkpoints, the banner's fade and hand-over, the hints.

#include "game/mission/objective_handler.h"

#include <gtest/gtest.h>

#include "game/mission/level_flow.h"
#include "game/mission/mission_fixture.h"
#include "platform/ui/widgets.h"

namespace mission_test {
namespace {

using frontend::GlobalScripts;

// Drives the objective tracker through whole missions described as JSON and reads the outcome from
// the UI objects and the tracker's state. Small builders compose objectives into a mission; the
// fixture then starts it, and the tests report kills and checkpoints directly instead of playing
// them out. Most effects come in steps, as completing an objective advances Progress at once while
// the next objective's objects wait for the banner's fade-in. Hence the tests place their checks
// just before and just after each delay.
std::string Kill(const std::vector<std::string>& enemies) {
    std::string out = R"({"type": "Kill", "AsociatedObjects": [)";
    for (size_t i = 0; i < enemies.size(); ++i)
        out += (i ? ", " : "") + std::string(R"({"DisableOnNext": true, "AObject": ")") +
               enemies[i] + "\"}";
    return out + "]}";
}
// The extra text lands inside the object list right after the checkpoint, so it has to begin with
// a comma.
std::string Secure(const std::string& checkpoint, const std::string& extra = "") {
    return R"({"type": "Secure", "AsociatedObjects": [{"DisableOnNext": true, "AObject": ")" +
           checkpoint + "\"}" + extra + "]}";
}
std::string Mission(const std::vector<std::string>& objectives) {
    std::string out = R"({"All": [)";
    for (size_t i = 0; i < objectives.size(); ++i) out += (i ? ", " : "") + objectives[i];
    // The same mission sits at each index, so changing CurrLevelIndex changes the hints but not
    // the objectives.
    return EveryMission(out + "]}");
}

class ObjectivesTest : public MissionTest {
  protected:
    void Reach(const std::string& checkpoint) {
        // Goes straight to the checkpoint's completion, without a collider or a check of who
        // entered.
        Obj(checkpoint)->GetComponent<game::CheckPoint>()->PlayerReached();
    }
    void Kills(int n) {
        // Only reports the kills to the tracker; the enemy objects themselves stay as they are.
        for (int i = 0; i < n; ++i) Tracker()->EnemyKilled();
    }
    // Not a pure query: it lets 1.1 s pass for the success dialog to appear, which counts towards
    // the timings of later checks.
    bool Won() {
        Seconds(1.1f);
        return Active("/UI/Success");
    }
    float BannerAlpha() { return Obj("/UI/Banner")->GetComponent<engine::Image>()->color.a; }
};

TEST_F(ObjectivesTest, FirstKillObjectiveCountsItsEnemiesDown) {
    StartPlaying(Mission({Kill({"/Level/E1", "/Level/E2", "/Level/E3"})}));
    EXPECT_EQ(TextOf("/UI/Enemies"), "3");
    for (const char* e : {"/Level/E1", "/Level/E2", "/Level/E3"}) EXPECT_TRUE(Active(e));
    Kills(2);
    EXPECT_EQ(TextOf("/UI/Enemies"), "1");
    EXPECT_FALSE(Won());
    Kills(1);
    EXPECT_TRUE(Won());
    EXPECT_FALSE(Active("/UI/Banner"));  // the last objective starts no banner
}

TEST_F(ObjectivesTest, BannerFadesInHandsOverToTheNextObjectiveAndFadesOut) {
    StartPlaying(
        Mission({Secure("/Level/CP1", R"(, {"DisableOnNext": true, "AObject": "/Level/Door"})"),
                 Kill({"/Level/E1", "/Level/E2"})}));
    EXPECT_TRUE(Active("/Level/CP1"));
    Reach("/Level/CP1");
    EXPECT_FALSE(Active("/Level/CP1"));
    EXPECT_TRUE(Active("/UI/Banner"));
    EXPECT_TRUE(Tracker()->fadeIn);

    // The alpha rises from 0 to 1 in about 1 s, so half a second gives about 0.5; the tolerance
    // absorbs frame steps.
    Seconds(0.5f);
    EXPECT_NEAR(BannerAlpha(), 0.5f, 0.05f);
    EXPECT_FALSE(Active("/Level/E1"));  // not before the banner is fully shown
    EXPECT_TRUE(Active("/Level/Door"));
    // 1.1 s after the checkpoint the fade-in is complete, and the hand-over has switched the
    // enemies on and the old objects off.
    Seconds(0.6f);
    EXPECT_TRUE(Tracker()->fadeOut);
    EXPECT_TRUE(Active("/Level/E1"));
    EXPECT_TRUE(Active("/Level/E2"));
    EXPECT_FALSE(Active("/Level/Door"));  // the previous objective's object goes
    EXPECT_EQ(TextOf("/UI/Enemies"), "2");

    // At 2.2 s in total the fade-out has ended as well.
    Seconds(1.1f);
    EXPECT_FALSE(Active("/UI/Banner"));
    EXPECT_FALSE(Tracker()->fading);
    EXPECT_FLOAT_EQ(BannerAlpha(), 0.f);

    Kills(2);
    EXPECT_TRUE(Won());
}

TEST_F(ObjectivesTest, KillsOutsideKillObjectivesChangeNothing) {
    StartPlaying(Mission({Secure("/Level/CP1"), Secure("/Level/CP2")}));
    Kills(3);
    EXPECT_EQ(Tracker()->Progress, 0);
    EXPECT_EQ(TextOf("/UI/Enemies"), "");
    Reach("/Level/CP1");
    // The fade-in is enough here: CP2 is handed over while the banner is still fading out.
    Seconds(1.1f);
    Reach("/Level/CP2");
    EXPECT_TRUE(Won());
    Kills(2);  // after the last objective
    // Progress equals the number of objectives once all are done, and further kills must not push
    // it past that.
    EXPECT_EQ(Tracker()->Progress, 2);
}

// Before the hand-over has set the new count, a kill finds none left and completes the new
// kill objective at once.
TEST_F(ObjectivesTest, KillDuringFadeInCompletesTheNewKillObjective) {
    StartPlaying(
        Mission({Secure("/Level/CP1"), Kill({"/Level/E1", "/Level/E2"}), Secure("/Level/CP2")}));
    Reach("/Level/CP1");
    // Less than the fade-in, so the enemies of the new objective are not counted yet. Progress
    // went to 1 at the checkpoint, and the single kill takes it to 2 although two enemies are
    // listed.
    Seconds(0.3f);
    Kills(1);
    EXPECT_EQ(Tracker()->Progress, 2);
}

TEST_F(ObjectivesTest, CheckpointCountsOnceAndOnlyForThePlayer) {
    StartPlaying(Mission({Secure("/Level/CP1"), Secure("/Level/CP2"), Secure("/Level/CP3")}));
    auto* cp = Obj("/Level/CP1")->GetComponent<game::CheckPoint>();
    engine::GameObject* stranger = engine::GameObject::Create("Stranger");
    // An object without the Player tag must neither advance the mission nor switch the checkpoint
    // off.
    cp->Reach(stranger);
    EXPECT_EQ(Tracker()->Progress, 0);
    EXPECT_TRUE(Active("/Level/CP1"));

    engine::GameObject* hero = engine::GameObject::Create("Hero");
    hero->tag = "Player";
    cp->Reach(hero);
    // Three reports follow each other here, by either entry point, and together they may add only
    // 1 to Progress.
    cp->Reach(hero);
    cp->PlayerReached();
    EXPECT_EQ(Tracker()->Progress, 1);
    EXPECT_FALSE(Active("/Level/CP1"));
}

TEST_F(ObjectivesTest, MissionHintsAndTheLastObjectiveHint) {
    // Two mission lengths separate the hints. After one checkpoint in mission 2, four objectives
    // leave three to go and give the mission's own hint, while two leave only the last, whose hint
    // takes precedence.
    const std::string four = Mission(
        {Secure("/Level/CP1"), Secure("/Level/CP2"), Secure("/Level/CP3"), Secure("/Level/CP4")});
    const std::string two = Mission({Secure("/Level/CP1"), Secure("/Level/CP2")});
    const std::string kLast = "Go and get the Key to Unlock Next Door";
    struct Case {
        int mission;
        const std::string* objectives;
        int checkpoints;
        std::string hint;
    } cases[] = {
        {2, &four, 1, "Get Key from Ground to Unlock the Door"},
        {2, &four, 2, "Go and Unlock the Door"},
        {2, &four, 3, kLast},
        {2, &two, 1, kLast},
        {4, &four, 1, "Get Key from Office to Unlock Main Gate"},
        {4, &two, 1, kLast},
        {0, &four, 1, ""},
        {0, &four, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "mission " << c.mission << " checkpoints " << c.checkpoints);
        // Set before the start, since the mission is chosen from this index when the objectives
        // begin.
        GlobalScripts::CurrLevelIndex = c.mission;
        StartPlaying(*c.objectives);
        for (int i = 1; i <= c.checkpoints; ++i) {
            Reach("/Level/CP" + std::to_string(i));
            // No wait after the last checkpoint, because the text is written at once even though
            // its box appears later.
            if (i < c.checkpoints) Seconds(2.2f);
        }
        EXPECT_EQ(TextOf("/UI/Hint/Text"), c.hint);
    }
}

TEST_F(ObjectivesTest, HintBoxTimings) {
    // A mission hint shows after 0.1 s for 5 s.
    GlobalScripts::CurrLevelIndex = 2;
    StartPlaying(Mission({Secure("/Level/CP1"), Secure("/Level/CP2"), Secure("/Level/CP3")}));
    Reach("/Level/CP1");
    EXPECT_FALSE(Active("/UI/Hint"));
    Seconds(0.15f);
    EXPECT_TRUE(Active("/UI/Hint"));
    // Counted from the checkpoint, the checks fall at 0.15 s (shown), 4.95 s (still shown) and
    // 5.05 s (gone). The 5 s therefore include the 0.1 s before the box appears.
    Seconds(4.8f);
    EXPECT_TRUE(Active("/UI/Hint"));
    Seconds(0.1f);
    EXPECT_FALSE(Active("/UI/Hint"));

    // The last-objective hint shows after 2 s until 6 s.
    GlobalScripts::CurrLevelIndex = 0;
    StartPlaying(Mission({Secure("/Level/CP1"), Secure("/Level/CP2")}));
    Reach("/Level/CP1");
    // The checks fall at 1.9, 2.1, 5.9 and 6.1 s after the checkpoint. Mission 0 has no hint of
    // its own that could show earlier.
    Seconds(1.9f);
    EXPECT_FALSE(Active("/UI/Hint"));
    Seconds(0.2f);
    EXPECT_TRUE(Active("/UI/Hint"));
    Seconds(3.8f);
    EXPECT_TRUE(Active("/UI/Hint"));
    Seconds(0.2f);
    EXPECT_FALSE(Active("/UI/Hint"));
}

// The objective being played stays on screen in words, and goes when a result is up.
TEST_F(ObjectivesTest, TheCurrentObjectiveIsReadableUntilTheResult) {
    StartPlaying(
        Mission({Secure("/Level/CP1"), Kill({"/Level/E1", "/Level/E2"}), Secure("/Level/CP2")}));
    // The number shown is one more than Progress, which starts at 0.
    EXPECT_EQ(TextOf("/UI/Objective"), "Objective 1/3: Reach the yellow marker");
    GM()->OnTapPause();  // not under the pause panel's title
    EXPECT_FALSE(Active("/UI/Objective"));
    GM()->OnTapResume();
    EXPECT_TRUE(Active("/UI/Objective"));
    Reach("/Level/CP1");
    Seconds(1.1f);  // the banner's fade-in hands over
    EXPECT_EQ(TextOf("/UI/Objective"), "Objective 2/3: Defeat the enemies (2 left)");
    Kills(1);
    EXPECT_EQ(TextOf("/UI/Objective"), "Objective 2/3: Defeat the enemies (1 left)");
    Kills(1);
    Seconds(1.1f);
    EXPECT_EQ(TextOf("/UI/Objective"), "Objective 3/3: Reach the yellow marker");
    // The last-objective hint shows 2 s after the last hand-over, just before the success.
    Reach("/Level/CP2");
    // With the 1.1 s above, this is 2.05 s after the second kill, so the hint is just up; success
    // is still to come because CP2 was reached only 0.95 s ago.
    Seconds(0.95f);
    EXPECT_TRUE(Active("/UI/Hint"));
    EXPECT_TRUE(Won());
    EXPECT_FALSE(Active("/UI/Hint"));
    EXPECT_EQ(TextOf("/UI/Objective"), "");
    // Runs beyond the 6 s at which the hint would have ended, so a late timer would be noticed.
    Seconds(3.f);
    EXPECT_FALSE(Active("/UI/Hint")) << "no hint under the success dialog";
}

// A loss while a hint is up takes the hint away with it.
TEST_F(ObjectivesTest, NoHintIsLeftUnderTheFailureDialog) {
    GlobalScripts::CurrLevelIndex = 2;
    StartPlaying(Mission({Secure("/Level/CP1"), Secure("/Level/CP2"), Secure("/Level/CP3")}));
    Reach("/Level/CP1");
    Seconds(0.2f);
    ASSERT_TRUE(Active("/UI/Hint"));
    // No time passes before the checks: the loss itself has to hide the hint.
    GM()->OnFail();
    EXPECT_TRUE(Active("/UI/Failed"));
    EXPECT_FALSE(Active("/UI/Hint"));
}

TEST_F(ObjectivesTest, EnablingTheIntroAgainRestartsTheObjectivesAndHoldsTheGame) {
    StartPlaying(Mission({Secure("/Level/CP1"), Secure("/Level/CP2")}));
    Reach("/Level/CP1");
    Seconds(2.2f);
    EXPECT_EQ(Tracker()->Progress, 1);
    // The intro is already active, so it must go off first for the next call to enable it again.
    // No frame runs before the checks, so the restart has to happen within that call.
    Obj("/Intro")->SetActive(false);
    Obj("/Intro")->SetActive(true);
    EXPECT_EQ(Tracker()->Progress, 0);
    EXPECT_TRUE(Active("/Level/CP1"));
    EXPECT_EQ(world.clock.timeScale, 0.f);
    EXPECT_TRUE(Active("/UI/PlayButton"));
}

// An intro active in the scene file starts the objectives before the tracker's first frame;
// the tracker must still run the mission being played, with its banner.
TEST_F(ObjectivesTest, IntroActiveAtLoadStartsTheMissionBeingPlayed) {
    GlobalScripts::CurrLevelIndex = 1;
    // Two missions of different content: the first has CP1 alone, the second CP2 and CP3. With
    // index 1, CP1 must stay off, which shows that mission 0 was not started.
    std::string all = R"({"All": [)" + Secure("/Level/CP1") + "]}, " + R"({"All": [)" +
                      Secure("/Level/CP2") + ", " + Secure("/Level/CP3") + "]}";
    LoadMission("[" + all + "]", 2, true);
    Frames(1);
    EXPECT_EQ(Tracker()->currentLevel, 1);
    EXPECT_FALSE(Active("/Level/CP1"));
    EXPECT_TRUE(Active("/Level/CP2"));
    Reach("/Level/CP2");
    // Time is held until the game starts, so the banner can hand over to CP3 only after this call.
    GM()->StartGame();
    Seconds(1.1f);
    EXPECT_TRUE(Active("/Level/CP3"));
}

TEST_F(ObjectivesTest, MissionWithoutObjectivesIsLoggedNotCrashed) {
    GlobalScripts::CurrLevelIndex = 7;
    // The list holds a single mission, so index 7 lies beyond its end.
    StartPlaying(R"([{"All": []}])");
    EXPECT_TRUE(LogHas("ObjectiveHandler_LS3: no objectives for mission 7"));
    // With no objective to finish, neither call may lead to a success.
    Tracker()->Progressed();
    Tracker()->EnemyKilled();
    EXPECT_FALSE(Won());
}

}  // namespace
}  // namespace mission_test
