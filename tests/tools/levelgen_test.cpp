// levelgen over small level descriptions: a good one becomes a scene the game's checks pass, and
// each fault is one line naming the description's line, with nothing written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ProcessResult;

// Each test gets its own folder, and the members are built in order: `dir` needs `temp`, and `out`
// needs `dir`. Because `out` does not exist when a test begins, finding it later means that
// levelgen wrote it.
class Levelgen : public ::testing::Test {
  protected:
    testing_support::TempDir temp;
    const std::string dir = temp.path();
    const std::string fixtures = std::string(TEST_FIXTURES) + "/levels/";
    const std::string out = dir + "/Yard.json";

    // Runs levelgen on the shared base scene plus one description. `level` goes into the shell
    // text unquoted, so its path must hold no spaces or shell characters.
    ProcessResult Gen(const std::string& level) {
        return testing_support::RunProgram(LEVELGEN_BIN,
                                           "--assets " + std::string(BRAWLER_ASSET_DIR) + " -o " +
                                               out + " " + fixtures + "base.json " + level,
                                           dir);
    }
    // The description with its line `from` replaced by `to` (appended when `from` is empty).
    std::string Edited(const std::string& from, const std::string& to) {
        // Only the first match is replaced, and `from` must occur in good.level: otherwise find
        // gives npos and replace throws. With `place Yard` and `plaec Yard`, one word changes and
        // the line numbers stay as they were.
        std::string text = testing_support::ReadFile(fixtures + "good.level");
        if (from.empty())
            text += to + "\n";
        else
            text.replace(text.find(from), from.size(), to);
        return temp.Write("edited.level", text);
    }
};

TEST_F(Levelgen, AGoodDescriptionBecomesASceneThatPassesScenecheck) {
    const ProcessResult r = Gen(fixtures + "good.level");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const auto scene = nlohmann::json::parse(testing_support::ReadFile(out));
    const auto& objectives = scene["objects"][0]["components"][0]["AllObjectives"];
    // Must be an ASSERT: the lines below index element 0, which a const JSON array does not check
    // for.
    ASSERT_EQ(objectives.size(), 1u);
    EXPECT_EQ(objectives[0]["All"][1]["AsociatedObjects"][1]["AObject"], "/Level/Props/ShedDoor");
    EXPECT_EQ(objectives[0]["All"][0]["type"], "Kill");

    // This run overwrites the captured output files in `dir`; `r` already holds its own copy of
    // the first run's text.
    const ProcessResult check = testing_support::RunProgram(
        SCENECHECK_BIN, "--assets " + std::string(BRAWLER_ASSET_DIR) + " " + out, dir);
    EXPECT_EQ(check.code, 0) << check.out;
}

// The three faults a mission cannot be played through with, from their fixtures.
TEST_F(Levelgen, MissingUnreachableAndShutInObjectivesAreOneLineEach) {
    struct Case {
        const char* fixture;
        std::string line;
    };
    // Each text is what follows the description's path in the output, beginning with the line
    // number.
    const Case cases[] = {
        {"missing_object.level", ":25: mission 0: no object named \"Kee\""},
        {"unreachable.level",
         ":26: mission 0, objective 2 (Secure): /Level/Checkpoints/Shed at (6.5, 0.0, 6.5) is not "
         "reachable on the navigation mesh from the start point (0.0, 0.0, -6.0)"},
        {"key_behind_door.level",
         ":25: mission 0, objective 1 (Secure): /Level/Checkpoints/Key lies behind "
         "/Level/Props/ShedDoor, the door it opens"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string level = fixtures + c.fixture;
        const ProcessResult r = Gen(level);
        EXPECT_EQ(r.code, 1);
        // The path in front and the line break behind pin the message down to its end, so extra
        // words after it would fail.
        EXPECT_NE(r.out.find(level + c.line + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("levelgen: 1 fault, " + out + " not written"), std::string::npos)
            << r.out;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// What the description itself gets wrong, said at its line.
TEST_F(Levelgen, DescriptionFaultsNameTheirLine) {
    struct Case {
        std::string from, to, line;
    };
    const Case cases[] = {
        {"place Yard", "plaec Yard", ":6: unknown statement \"plaec\""},
        {"floor -10 -10 10 10 gravel", "floor -10 -10 10 10 granite",
         ":7: no material \"granite\" (add a material line)"},
        {"wall 4 4 4 9 brick", "wall 4 4 5 9 brick", ":14: wall: runs only along x or z"},
        {"gap=6.5:2", "gap=12:2", ":13: wall: the gap 12:2 does not lie on it"},
        {"enemy 0 Police1 Police 0 0", "enemy 0 Police1 Robot 0 0",
         ":22: no enemytype line for the template \"Robot\""},
        {"secure Shed", "secure Key",
         ":26: mission 0: the checkpoint \"Key\" already completes "
         "the objective on line 25"},
        {"start 0 0 -6", "start 1 0 -6", ":23: mission 0 has no start line"},
        {"", "enemy 1 Police2 Police 1 1", "enemies of group 1 belong to no mission"},
        {"kill Police1", "kill Police2", ":24: mission 0: no enemy named \"Police2\""},
        {"secure Key ShedDoor", "secure ShedDoor Key",
         ":25: mission 0: secure \"ShedDoor\": the first object must be a checkpoint"},
        {"secure Shed", "secure Shed off=Key", ":26: secure: off= is for kill objectives"},
        {"", "with Spawner {\"TimeSpawn\": 4",
         "with Spawner: \"{\"TimeSpawn\": 4\" is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const std::string level = Edited(c.from, c.to);
        const ProcessResult r = Gen(level);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        // The cases share one output path, so a file written by one of them would fail those after
        // it as well.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
