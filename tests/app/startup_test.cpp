/*
 * Checks two steps of startup by their effects: ConnectLayers, which lets one layer of the game
 * ask another through shared hooks, and OpenRunLog, which starts a log file for the run and thins
 * out the old ones. Both work on process-wide state, so the tests set up the hook or folder before
 * the call and clear it afterwards.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/combat/combat_links.h"
#include "game/enemies/hero_form.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/player_settings.h"
#include "platform/render/components.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"

namespace {

class StartupTest : public testing_support::WorldTest {};

// The shooters' health learns the hero's big form from the power modes, once, however often the
// layers are connected.
TEST_F(StartupTest, TheShootersAskThePowerModesWhetherTheHeroIsBig) {
    // Static, so the lambda can read it without a capture and the test can change the answer
    // later.
    static bool big = false;
    game::CombatLinks::heroInBigForm = [] { return big; };
    app::ConnectLayers();
    app::ConnectLayers();
    EXPECT_EQ(game::HeroForm::askTransformed.size(), 1u);
    EXPECT_FALSE(game::HeroForm::Transformed());
    // Changed after connecting: the form is asked for at each call, not stored.
    big = true;
    EXPECT_TRUE(game::HeroForm::Transformed());
    game::CombatLinks::heroInBigForm = nullptr;
}

}  // namespace

namespace {

// Each run logs to a file of its own in the state folder; the five newest are kept.
TEST(RunLog, EveryLineGoesToThisRunsFileAndFiveAreKept) {
    testing_support::TempDir dir;
    // Must come before OpenRunLog, which puts its file under this folder.
    engine::PlayerFolders::UseDataFolder(dir.path());
    const std::string logs = dir.path() + "/logs";
    std::filesystem::create_directories(logs);
    for (const char* old :
         {"brawler-2020-01-01_00-00-01-5.log", "brawler-2020-01-01_00-00-02-5.log",
          "brawler-2020-01-01_00-00-03-5.log", "brawler-2020-01-01_00-00-04-5.log",
          "brawler-2020-01-01_00-00-05-5.log", "notes.txt"})
        testing_support::WriteFile(logs + "/" + old, "old\n");
    app::OpenRunLog();
    engine::Debug::LogWarning("a line for the report");
    (void)engine::Log::OpenFile("");
    engine::PlayerFolders::UseDataFolder("");

    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(logs))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Four old logs, the new one and notes.txt. Names sort by date and the new log is later than
    // 2020, so it is names[4].
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "brawler-2020-01-01_00-00-02-5.log") << "the oldest went";
    EXPECT_EQ(names[5], "notes.txt") << "only the game's own logs go";
    const std::string mine = testing_support::ReadFile(logs + "/" + names[4]);
    EXPECT_NE(mine.find("Log file: " + logs + "/" + names[4] + "\n"), std::string::npos) << mine;
    EXPECT_NE(mine.find("Warning: a line for the report\n"), std::string::npos) << mine;
}

}  // namespace
