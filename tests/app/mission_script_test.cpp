// The sample mission script plays mission 1 to its success dialog in the real binary, and the
// unlock it earns is in the store for the next run; the hero walks and fights under the player's
// inputs.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

TEST(MissionScript, PlaysTheFirstMissionToItsSuccessDialog) {
    testing_support::TempDir temp;
    const std::string data = "--headless --data-dir " + temp.path() + "/data ";
    const testing_support::ProcessResult r = testing_support::RunProgram(
        BRAWLER_BIN,
        data + "--script " + std::string(BRAWLER_ASSET_DIR) + "/scripts/mission.script",
        temp.path());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
    // The desktop has no host activity: its ad calls are log lines and the game goes on.
    EXPECT_NE(r.err.find("Host activity (none on the desktop): ADShowNativeCall()"),
              std::string::npos)
        << r.err;

    const std::string check = temp.path() + "/check.script";
    std::ofstream(check) << "expect-pref Tank1 2\nexpect-pref LevelOpen 7\n";
    EXPECT_EQ(
        testing_support::RunProgram(BRAWLER_BIN, data + "--script " + check, temp.path()).code, 0);
}

// The fights of the first mission, played by the keys' axis and button alone (the scripts hold
// the positions and times): the hero walks up to the policeman and punches him down, and the
// kill objective moves on; a policeman left to fight knocks the hero down, and the failure
// dialog follows 2 s later.
TEST(MissionScript, TheHeroPunchesAPolicemanDownAndOneLeftToFightKnocksTheHeroDown) {
    for (const char* script : {"punch_down.script", "knocked_down.script"}) {
        SCOPED_TRACE(script);
        testing_support::TempDir temp;
        const testing_support::ProcessResult r =
            testing_support::RunProgram(BRAWLER_BIN,
                                        "--headless --data-dir " + temp.path() + "/data --script " +
                                            std::string(BRAWLER_ASSET_DIR) + "/scripts/" + script,
                                        temp.path());
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("has no"), std::string::npos) << r.err;
    }
}

// The hero walks, runs and turns under axes and buttons alone, and crossing the first pad counts.
TEST(MissionScript, HeroWalksUnderTheAxesAndButtons) {
    testing_support::TempDir temp;
    const testing_support::ProcessResult r = testing_support::RunProgram(
        BRAWLER_BIN,
        "--headless --data-dir " + temp.path() + "/data --script " +
            std::string(BRAWLER_ASSET_DIR) + "/scripts/hero_walk.script",
        temp.path());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
}

}  // namespace
