// The game flow: held start, play, pause, the rating step, results, unlocks, restarts.

#include "game/mission/game_manager.h"

#include <gtest/gtest.h>

#include <limits>

#include "ads/config/agame_utils.h"
#include "game/mission/mission_fixture.h"
#include "platform/core/scene.h"

namespace mission_test {
namespace {

using engine::PlayerPrefs;
using frontend::GlobalScripts;

// One mission setup shared by every test here. No test ever reaches its single checkpoint, so each
// result comes from a direct call such as OnSuccess, OnFail or Dia_Success and not from play.
const std::string kOneCheckpoint = EveryMission(Checkpoints({"/Level/CP1"}));

class GameFlowTest : public MissionTest {
  protected:
    // The time scale is how these tests tell a held game from a running one: 0 while the play
    // button, the pause, the rating panel or a result holds it, 1 otherwise.
    float Scale() const { return world.clock.timeScale; }
};

TEST_F(GameFlowTest, MissionStartsHeldBehindThePlayButtonAndPlaysOnTap) {
    // LoadMission stops short of the play button, whereas StartPlaying goes past it, so only this
    // test can look at the held state.
    LoadMission(kOneCheckpoint);
    EXPECT_EQ(Scale(), 1.f);  // the controller's creation
    Frames(1);
    Obj("/Intro")->SetActive(true);
    // Loading alone leaves the scale at 1; the hold is expected only once a frame has run and the
    // intro object is on.
    EXPECT_EQ(Scale(), 0.f);
    EXPECT_TRUE(Active("/UI/PlayButton"));
    EXPECT_EQ(Stops("/Main Camera"), 1);  // the music is off while held
    EXPECT_TRUE(Plays("/Main Camera").empty());
    EXPECT_TRUE(Active("/Level/CP1"));  // objectives started
    EXPECT_FALSE(Active("/UI/Pause"));

    GM()->StartGame();
    // The whole list is compared, so this also shows that loading and holding the mission made no
    // host call before the tap.
    EXPECT_EQ(host->Methods(), std::vector<std::string>{"ADShowNative"});
    EXPECT_EQ(Scale(), 1.f);
    for (const char* p : {"/UI/Pause", "/UI/Controls/Game", "/UI/Controls/Touch"})
        EXPECT_TRUE(Active(p)) << p;
    EXPECT_EQ(Plays("/Main Camera"), std::vector<std::string>{"Play music"});
    EXPECT_TRUE(Audio("/Main Camera")->isPlaying());
}

TEST_F(GameFlowTest, PauseHoldsEverythingAndResumeBringsTheInterfaceBack) {
    StartPlaying(kOneCheckpoint);
    GM()->OnTapPause();
    EXPECT_EQ(Scale(), 0.f);
    EXPECT_FALSE(Active("/UI/Controls"));
    EXPECT_TRUE(Active("/UI/Paused"));
    EXPECT_FALSE(Active("/UI/Pause"));
    EXPECT_EQ(Plays("/Dialogs"), std::vector<std::string>{"PlayOneShot button"});
    EXPECT_EQ(Stops("/Dialogs"), 1);

    GM()->OnTapResume();
    EXPECT_EQ(Scale(), 1.f);
    EXPECT_FALSE(Active("/UI/Paused"));
    for (const char* p : {"/UI/Pause", "/UI/Controls/Game", "/UI/Controls/Touch"})
        EXPECT_TRUE(Active(p)) << p;
    // The first entry comes from the start inside StartPlaying; the pause adds ADShowTable and the
    // resume adds the second ADShowNative.
    EXPECT_EQ(host->Methods(),
              (std::vector<std::string>{"ADShowNative", "ADShowTable", "ADShowNative"}));
}

TEST_F(GameFlowTest, ClosingTheOverlayShowsTouchControlsWhenTheMarkerIsActive) {
    StartPlaying(kOneCheckpoint);
    Obj("/UI/Controls/Touch")->SetActive(false);
    Obj("/UI/Pause")->SetActive(false);
    Obj("/UI/CAdd")->SetActive(true);
    // Everything closeCAdds is to change is first put in the opposite state, so the expectations
    // below show its work and not what StartPlaying left behind.
    world.SetTimeScale(0.f);
    GM()->closeCAdds();
    EXPECT_TRUE(Active("/UI/Controls/Touch"));
    EXPECT_FALSE(Active("/UI/CAdd"));
    EXPECT_TRUE(Active("/UI/Pause"));
    EXPECT_EQ(Scale(), 1.f);

    Obj("/UI/Controls")->SetActive(false);  // the marker
    Obj("/UI/Controls/Touch")->SetActive(false);
    GM()->closeCAdds();
    EXPECT_FALSE(Active("/UI/Controls/Touch"));
}

TEST_F(GameFlowTest, RatingStepFollowsOnlyTheThirdAndSixthMissionsWhileNotDeclinedOrRated) {
    // The index counts from zero, so 2 and 5 are the third and sixth missions. The panel needs one
    // of these, RateSeen below 2 and Rated at 0: {5, 1, 0} shows it, {5, 2, 0} has been put off
    // too often, and {5, 1, 1} is already rated.
    struct Case {
        int index, rateSeen, rated;
        bool rating;
    } cases[] = {
        {2, 0, 0, true},  {2, 1, 0, true},  {2, 2, 0, false},  {2, 0, 1, false},
        {5, 0, 0, true},  {5, 1, 0, true},  {5, 2, 0, false},  {5, 1, 1, false},
        {0, 0, 0, false}, {3, 0, 0, false}, {11, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "index " << c.index << " RateSeen " << c.rateSeen << " Rated " << c.rated);
        // The log and the opened links are emptied for each case. A rateShow left from index 2
        // would otherwise fail the cases at index 5, and the link count would grow past 1.
        engine::Log::Clear();
        links->opened.clear();
        PlayerPrefs::SetInt("RateSeen", c.rateSeen);
        PlayerPrefs::SetInt("Rated", c.rated);
        GlobalScripts::CurrLevelIndex = c.index;
        StartPlaying(kOneCheckpoint);

        GM()->OnSuccessAfter();
        EXPECT_FALSE(Active("/UI/Controls"));
        // The step after a win comes one second later: at 0.9 s neither panel is up, at 1.1 s
        // exactly one of them is.
        Seconds(0.9f);
        EXPECT_FALSE(Active("/UI/Rate"));
        EXPECT_FALSE(Active("/UI/Success"));
        Seconds(0.2f);
        EXPECT_EQ(Active("/UI/Rate"), c.rating);
        EXPECT_EQ(Active("/UI/Success"), !c.rating);
        // Showing the rating panel opens a link by itself, before any button is pressed. The log
        // line is written only for the third mission, not for the sixth.
        EXPECT_EQ(links->opened.size(), c.rating ? 1u : 0u);
        EXPECT_EQ(LogHas("rateShow"), c.rating && c.index == 2);
    }
}

// Both buttons of the rating panel lead on to the success dialog and the unlock.
TEST_F(GameFlowTest, RateAndLaterButtonsBothReachTheSuccessDialogAndUnlock) {
    // RateSeen starts at 1 and Rated at 0. OnLater raises RateSeen to 2, the value at which the
    // panel no longer appears; OnRated leaves it at 1 and sets Rated instead. The panel has
    // already opened one link, so OnRated's own link makes two.
    struct Case {
        const char* button;
        int rateSeenAfter, ratedAfter;
        size_t linksOpened;
    } cases[] = {{"OnLater", 2, 0, 1}, {"OnRated", 1, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        links->opened.clear();
        PlayerPrefs::SetInt("RateSeen", 1);
        PlayerPrefs::SetInt("Rated", 0);
        PlayerPrefs::SetInt("Tank1", 1);
        GlobalScripts::CurrLevelIndex = 2;
        StartPlaying(kOneCheckpoint);
        GM()->OnSuccessAfter();
        Seconds(1.1f);
        ASSERT_TRUE(Active("/UI/Rate"));

        ASSERT_TRUE(engine::CallByName(Obj("/GameController"), c.button));
        EXPECT_FALSE(Active("/UI/Rate"));
        EXPECT_TRUE(Active("/UI/Success"));
        // The button, not the win, moves the index on from 2 to 3, and Tank1 rises from 1 to 4,
        // the old index plus 2.
        EXPECT_EQ(GlobalScripts::CurrLevelIndex, 3);
        EXPECT_EQ(PlayerPrefs::GetInt("Tank1"), 4);
        EXPECT_EQ(PlayerPrefs::GetInt("RateSeen"), c.rateSeenAfter);
        EXPECT_EQ(PlayerPrefs::GetInt("Rated"), c.ratedAfter);
        // This has to be an assertion that stops the test, because back() on an empty list is
        // undefined.
        ASSERT_EQ(links->opened.size(), c.linksOpened);
        EXPECT_EQ(links->opened.back(),
                  ads::AGameUtils::AppDetailsUrl(ads::AGameUtils::PACKAGE_NAME));
        EXPECT_EQ(Scale(), 0.f);
    }
}

// From the win on nothing loses the mission: not a death after it, not one scheduled before it,
// not the clock; the rating panel holds the game and leads on to the success and the unlock.
TEST_F(GameFlowTest, AWonMissionStaysWon) {
    struct Case {
        const char* name;
        int index;             // 2: the rating path
        float deathBeforeWin;  // < 0: none; else OnFailAfter(2) this long before the win
        bool deathAfterWin, timeUp;
    };
    const Case cases[] = {
        {"blow on the rating panel", 2, -1.f, true, false},
        {"death just before the win", 2, 0.5f, false, false},
        {"clock runs out on the panel", 2, -1.f, false, true},
        {"blow before the success dialog", 0, -1.f, true, false},
        {"death just before a plain win", 0, 1.f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerPrefs::SetInt("RateSeen", 0);
        PlayerPrefs::SetInt("Rated", 0);
        PlayerPrefs::SetInt("Tank1", 1);
        GlobalScripts::CurrLevelIndex = c.index;
        StartPlaying(kOneCheckpoint);
        // The wait puts the loss a chosen time after the win. With 0.5, 1.5 s of the 2 s delay
        // pass first, so the loss falls due 0.5 s after the win, ahead of the one-second step;
        // with 1.0 it falls due together with that step.
        if (c.deathBeforeWin >= 0.f) {
            GM()->OnFailAfter(2.f);
            Seconds(2.f - c.deathBeforeWin);
        }
        GM()->OnSuccessAfter();
        if (c.deathAfterWin) GM()->OnFailAfter(2.f);
        Seconds(1.1f);
        if (c.index == 2) {
            ASSERT_TRUE(Active("/UI/Rate"));
            EXPECT_EQ(Scale(), 0.f) << "held behind the rating panel";
            EXPECT_FALSE(Active("/UI/Pause"));
        }
        // Time is held by now, so a scheduled loss would merely wait. The direct call is what
        // brings a loss at this very moment.
        if (c.deathAfterWin) GM()->OnFail();
        if (c.timeUp) Dialogs()->Dia_TimesUp();
        Seconds(3.f);
        EXPECT_FALSE(Active("/UI/Failed"));
        EXPECT_EQ(Count("/Dialogs", "PlayOneShot fail"), 0);
        // On the rating path the success dialog and the unlock wait for a button; at index 0 the
        // dialog is already up.
        if (c.index == 2) {
            ASSERT_TRUE(engine::CallByName(Obj("/GameController"), "OnLater"));
        }
        EXPECT_TRUE(Active("/UI/Success"));
        EXPECT_FALSE(Active("/UI/Failed"));
        EXPECT_EQ(GlobalScripts::CurrLevelIndex, c.index + 1);
        // Tank1 started at 1, so index 0 gives 2 and index 2 gives 4.
        EXPECT_EQ(PlayerPrefs::GetInt("Tank1"), c.index + 2);
        // The recorded sounds are dropped so that a failure jingle in one case cannot be counted
        // again in the next.
        engine::AudioMixer::Of(world)->ClearPlayed();
    }
}

TEST_F(GameFlowTest, OnlyTheFirstResultOfARunIsShown) {
    // Success first: a later failure adds no dialog, no jingle and leaves time held.
    GlobalScripts::CurrLevelIndex = 0;
    StartPlaying(kOneCheckpoint);
    GM()->OnSuccess();
    EXPECT_TRUE(Active("/UI/Success"));
    GM()->OnFail();
    EXPECT_FALSE(Active("/UI/Failed"));
    EXPECT_EQ(Count("/Dialogs", "PlayOneShot fail"), 0);
    EXPECT_EQ(Count("/Dialogs", "PlayOneShot success"), 1);
    EXPECT_EQ(Scale(), 0.f);
    // The refused failure makes no host call either; the one counted here belongs to the success.
    EXPECT_EQ(HostCalls("ADShowNativeCall"), 1);

    // Failure first: a later success neither advances the index nor unlocks.
    host->calls.clear();
    // With both records emptied, the counts below belong to the second run alone.
    engine::AudioMixer::Of(world)->ClearPlayed();
    // A success at index 0 would raise Tank1 to 2, so a value still at 1 proves that nothing was
    // unlocked.
    PlayerPrefs::SetInt("Tank1", 1);
    GlobalScripts::CurrLevelIndex = 0;
    StartPlaying(kOneCheckpoint);
    GM()->OnFail();
    GM()->OnSuccess();
    EXPECT_TRUE(Active("/UI/Failed"));
    EXPECT_FALSE(Active("/UI/Success"));
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, 0);
    EXPECT_EQ(PlayerPrefs::GetInt("Tank1"), 1);
    EXPECT_EQ(HostCalls("ADShowNativeCall"), 1);
    // Each loss still stops the music.
    EXPECT_EQ(Stops("/Main Camera"), 2);
}

TEST_F(GameFlowTest, SuccessAdvancesTheIndexAndRaisesTank1ButNeverLowersIt) {
    // The result is the larger of the stored value and the index plus 2: index 2 turns 3 into 4
    // but leaves 5 alone, and index 0 turns an unset 0 into 2.
    struct Case {
        int index, tankBefore, tankAfter;
    } cases[] = {{2, 3, 4}, {2, 5, 5}, {11, 12, 13}, {0, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "index " << c.index << " Tank1 " << c.tankBefore);
        PlayerPrefs::SetInt("Tank1", c.tankBefore);
        GlobalScripts::CurrLevelIndex = c.index;
        StartPlaying(kOneCheckpoint);
        // The dialog is called without going through the manager, which shows that advancing the
        // index and unlocking happen in this call.
        Dialogs()->Dia_Success();
        EXPECT_EQ(GlobalScripts::CurrLevelIndex, c.index + 1);
        EXPECT_EQ(PlayerPrefs::GetInt("Tank1"), c.tankAfter);
        EXPECT_FALSE(Active("/UI/Pause"));
    }
}

// Values at the int limits (a script's index, a stored counter) stay there instead of
// overflowing into the other sign.
TEST_F(GameFlowTest, CountersAtTheIntLimitsStayThere) {
    constexpr int kMax = std::numeric_limits<int>::max();
    PlayerPrefs::SetInt("Tank1", 1);
    // The success adds 1 to the index and stores the index plus 2 in Tank1; from the largest int
    // both sums would overflow, so both must stop at the limit.
    GlobalScripts::CurrLevelIndex = kMax;
    StartPlaying(kOneCheckpoint);
    Dialogs()->Dia_Success();
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, kMax);
    EXPECT_EQ(PlayerPrefs::GetInt("Tank1"), kMax);

    PlayerPrefs::SetInt("RateSeen", kMax);
    ASSERT_TRUE(engine::CallByName(Obj("/GameController"), "OnLater"));
    EXPECT_EQ(PlayerPrefs::GetInt("RateSeen"), kMax);

    // Restarting after a success takes 1 off the index, so the lowest int is the limit that
    // matters here.
    GlobalScripts::CurrLevelIndex = std::numeric_limits<int>::min();
    ASSERT_TRUE(engine::CallByName(Obj("/GameController"), "OnTapRestartOnSuccess"));
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, std::numeric_limits<int>::min());
}

TEST_F(GameFlowTest, LevelOpenRisesToTheWonScenesBuildIndexOnly) {
    // LevelOpen becomes the larger of its old value and the build index itself, with nothing
    // added: 1 and 0 rise to 3, while 4 stays.
    struct Case {
        int buildIndex, before, after;
    } cases[] = {{3, 1, 3}, {3, 4, 4}, {3, 3, 3}, {3, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "build index " << c.buildIndex << " LevelOpen " << c.before);
        PlayerPrefs::SetInt("LevelOpen", c.before);
        StartPlaying(kOneCheckpoint, c.buildIndex);
        // Checked first, so that a scene loaded under another index is not mistaken for a wrong
        // LevelOpen.
        ASSERT_EQ(engine::SceneManager::GetActiveScene()->buildIndex(), c.buildIndex);
        GM()->OnSuccess();
        EXPECT_EQ(PlayerPrefs::GetInt("LevelOpen"), c.after);
    }
}

TEST_F(GameFlowTest, RestartFromSuccessReplaysTheSameMissionAndNextGoesToSelection) {
    GlobalScripts::CurrLevelIndex = 3;
    StartPlaying(kOneCheckpoint);
    GM()->OnSuccess();
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, 4);
    // This reference outlives the reload on purpose: it reads as null once the old scene's manager
    // is destroyed, which tells a real reload from a reset in place.
    engine::Ref<game::GameManager_LS3> old = GM();

    // The win has already moved the index to 4, so this restart must step it back to 3 or the next
    // mission would load.
    GM()->OnTapRestartOnSuccess();
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, 3);
    EXPECT_EQ(Scale(), 1.f);
    Frames(3);
    ASSERT_NE(GM(), nullptr);
    EXPECT_EQ(old.get(), nullptr);  // a fresh scene
    EXPECT_FALSE(Dialogs()->diaCalled);
    EXPECT_FALSE(Active("/UI/Success"));
    EXPECT_EQ(Tracker()->currentLevel, 3);

    GM()->OnSuccess();
    GM()->OnTapNext();
    Frames(1);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "PlayerSelection_LS3");
    EXPECT_EQ(Scale(), 1.f);
}

TEST_F(GameFlowTest, PlainRestartAndMainMenu) {
    GlobalScripts::CurrLevelIndex = 6;
    StartPlaying(kOneCheckpoint);
    // Restarting from the pause starts at time scale 0, so the 1 below is the restart's doing.
    GM()->OnTapPause();
    GM()->OnTapRestart();
    EXPECT_EQ(Scale(), 1.f);
    Frames(3);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Mission");
    // There was no win to undo, so unlike OnTapRestartOnSuccess this restart leaves the index
    // alone.
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, 6);
    EXPECT_FALSE(Active("/UI/Paused"));

    GM()->OnTapMain();
    Frames(1);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "MainMenu_LS3");
    EXPECT_EQ(host->Methods().back(), "ADShowNative");
}

TEST_F(GameFlowTest, ScheduledLossWaitsThroughAPause) {
    StartPlaying(kOneCheckpoint);
    GM()->OnFailAfter(2.f);
    Seconds(1.f);
    GM()->OnTapPause();
    // The delay runs on game time. One of its two seconds has passed, these ten count for nothing,
    // and after the resume 0.9 s brings it to 1.9 with no dialog and 0.2 s more to 2.1 with one.
    Seconds(10.f);
    EXPECT_FALSE(Active("/UI/Failed"));
    GM()->OnTapResume();
    Seconds(0.9f);
    EXPECT_FALSE(Active("/UI/Failed"));
    Seconds(0.2f);
    EXPECT_TRUE(Active("/UI/Failed"));
    EXPECT_EQ(Scale(), 0.f);
}

TEST_F(GameFlowTest, DeathThenTimeRunningOutGivesOneFailureDialog) {
    StartPlaying(kOneCheckpoint);
    GM()->OnFailAfter(2.f);
    Seconds(1.f);
    GM()->OnFail();  // the clock
    EXPECT_TRUE(Active("/UI/Failed"));
    // The failure holds time, which would keep the scheduled loss from ever falling due. Letting
    // time run for 1.5 s more takes it from 1 s past its 2 s mark, so it really comes and must add
    // nothing.
    world.SetTimeScale(1.f);  // as if something let time run on
    Seconds(1.5f);
    EXPECT_EQ(Count("/Dialogs", "PlayOneShot fail"), 1);
    EXPECT_EQ(HostCalls("ADShowNativeCall"), 1);
}

TEST_F(GameFlowTest, HostActivityIsCalledAtEachMomentOfTheRun) {
    // Each list is the complete set of host calls for that operation; an empty one means the host
    // must not be called at all.
    struct Case {
        const char* operation;
        std::vector<std::string> calls;
    } cases[] = {
        {"StartGame", {"ADShowNative"}},
        {"OnTapPause", {"ADShowTable"}},
        {"OnTapResume", {"ADShowNative"}},
        {"OnTapRestart", {"ADShowNative"}},
        {"OnTapRestartOnSuccess", {}},
        {"OnTapMain", {"ADShowNative"}},
        {"OnTapNext", {}},
        {"OnSuccess", {"ADShowNativeCall"}},
        {"OnFail", {"ADShowNativeCall"}},
        {"closeCAdds", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        StartPlaying(kOneCheckpoint);
        // Starting the mission makes a host call of its own, so the record is emptied after it and
        // not before.
        host->calls.clear();
        ASSERT_TRUE(engine::CallByName(Obj("/GameController"), c.operation));
        EXPECT_EQ(host->Methods(), c.calls);
        Frames(3);  // let a scene change happen before the next case
    }
}

TEST_F(GameFlowTest, ResumeButtonOfTheSceneBringsBackInterfaceTimeAndMusic) {
    StartPlaying(kOneCheckpoint);
    GM()->OnTapPause();
    // Without this the music started by the play button would stand in the list beside the one the
    // resume starts.
    engine::AudioMixer::Of(world)->ClearPlayed();
    Dialogs()->Btn_Resume();
    EXPECT_EQ(Scale(), 1.f);
    for (const char* p : {"/UI/Pause", "/UI/Controls/Game", "/UI/Controls/Touch"})
        EXPECT_TRUE(Active(p)) << p;
    EXPECT_EQ(Plays("/Main Camera"), std::vector<std::string>{"Play music"});
    EXPECT_EQ(Plays("/Dialogs").back(), "PlayOneShot button");

    // A camera without an audio source is skipped.
    Obj("/Main Camera")->SetActive(false);
    Dialogs()->Btn_Resume();
    EXPECT_EQ(Scale(), 1.f);
}

TEST_F(GameFlowTest, TimesUpDialogBypassesTheOneResultRule) {
    StartPlaying(kOneCheckpoint);
    GM()->OnSuccess();
    host->calls.clear();
    // Called directly, this dialog shows the failure even after a success is up. While a win still
    // waits on the rating panel it does not, as AWonMissionStaysWon checks.
    Dialogs()->Dia_TimesUp();
    EXPECT_TRUE(Active("/UI/Failed"));
    EXPECT_EQ(host->Methods(), std::vector<std::string>{"ADShowNativeCall"});
    // The dialog makes the host call of a loss but does not play the failure jingle.
    EXPECT_EQ(Count("/Dialogs", "PlayOneShot fail"), 0);
}

}  // namespace
}  // namespace mission_test
