// The built-in pilot in the real binary: it wins every story mission and every gang fight
// through the controls and the buttons alone, with the unlocks the success dialog raises in the
// store; a loss and a bad option give their exit codes; and alone it walks the whole road of a
// run to its result.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::RunProgram;

// The sanitizer build plays each mission with one seed; the normal build with five, so no win
// rests on a lucky seed.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSeeds = 1;
#else
constexpr int kSeeds = 5;
#endif

std::string LastLine(const std::string& text) {
    std::string last, line;
    std::istringstream in(text);
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

// What the store holds after a run, through a script run on the same data folder.
bool StoreHas(const std::string& dataDir, const std::string& dir, const std::string& expects) {
    const std::string script = dir + "/check.script";
    std::ofstream(script) << expects;
    return RunProgram(BRAWLER_BIN, "--headless --data-dir " + dataDir + " --script " + script, dir)
               .code == 0;
}

std::string MissionArgs(const std::string& data, int mission, int seed) {
    return "--headless --autoplay --data-dir " + data + " --mission " + std::to_string(mission) +
           " --seed " + std::to_string(seed);
}

class PilotMission : public testing::TestWithParam<int> {};

TEST_P(PilotMission, WinsUnderTheClockWithTheSuccessDialogAndTheUnlocks) {
    const int mission = GetParam();
    for (int seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        testing_support::TempDir temp;
        const std::string data = temp.path() + "/data";
        const ProcessResult r =
            RunProgram(BRAWLER_BIN, MissionArgs(data, mission, seed), temp.path());
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(LastLine(r.out).rfind(
                      "pilot: result: won mission " + std::to_string(mission) + " in ", 0),
                  0u)
            << r.out;
        // The success dialog asked the host for its native ad, and the time's-up line never came.
        EXPECT_NE(r.err.find("ADShowNativeCall"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Time's Up"), std::string::npos);
        // A fresh store: the next mission unlocked, the gameplay scene's build index open.
        EXPECT_TRUE(StoreHas(
            data, temp.path(),
            "expect-pref Tank1 " + std::to_string(mission + 2) + "\nexpect-pref LevelOpen 7\n"))
            << r.out;
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Story, PilotMission, testing::Range(0, 12),
                         [](const testing::TestParamInfo<int>& i) {
                             return "Mission" + std::to_string(i.param);
                         });

std::string ArenaArgs(const std::string& data, int fight, int seed) {
    return "--headless --autoplay --data-dir " + data + " --arena " + std::to_string(fight) +
           " --seed " + std::to_string(seed);
}

class PilotArena : public testing::TestWithParam<int> {};

// Each gang fight won through the arena's keys and buttons, with the success dialog raising
// "LevelOpen" to the arena's build index; the fight selection its Next button opens reads that
// as all three fights open and keeps it at its cap, 3.
TEST_P(PilotArena, WinsTheFightWithTheSuccessDialogAndTheUnlock) {
    const int fight = GetParam();
    for (int seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        testing_support::TempDir temp;
        const std::string data = temp.path() + "/data";
        const ProcessResult r = RunProgram(BRAWLER_BIN, ArenaArgs(data, fight, seed), temp.path());
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(LastLine(r.out).rfind(
                      "pilot: result: won gang fight " + std::to_string(fight) + " in ", 0),
                  0u)
            << r.out;
        // One gangster after another, each beaten, as many as the fight's number.
        size_t kills = 0;
        for (size_t at = r.out.find("pilot: kill Gangster"); at != std::string::npos;
             at = r.out.find("pilot: kill Gangster", at + 1))
            ++kills;
        EXPECT_EQ(kills, static_cast<size_t>(fight + 1)) << r.out;
        EXPECT_NE(r.err.find("ADShowNativeCall"), std::string::npos) << r.err;
        EXPECT_TRUE(StoreHas(data, temp.path(), "expect-pref LevelOpen 3\n")) << r.out;
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(GangFights, PilotArena, testing::Range(0, 3),
                         [](const testing::TestParamInfo<int>& i) {
                             return "Fight" + std::to_string(i.param);
                         });

// An asset folder like the build's, with the policeman's fists dealing `damage` a blow.
std::string AssetsWithPoliceBlows(const std::string& dir, int damage) {
    const fs::path from = BRAWLER_ASSET_DIR, to = fs::path(dir) / "assets";
    fs::create_directories(to / "templates");
    for (const auto& e : fs::directory_iterator(from))
        if (e.path().filename() != "templates")
            fs::create_symlink(fs::canonical(e.path()), to / e.path().filename());
    for (const auto& e : fs::directory_iterator(from / "templates"))
        if (e.path().filename() != "Police.json")
            fs::create_symlink(fs::canonical(e.path()), to / "templates" / e.path().filename());
    std::ifstream in(from / "templates" / "Police.json");
    nlohmann::json police = nlohmann::json::parse(in);
    int changed = 0;
    auto walk = [&](auto& self, nlohmann::json& obj) -> void {
        if (obj.contains("components"))
            for (auto& c : obj["components"])
                if (c.value("type", "") == "damageGiver") c["DamageToGive"] = damage, ++changed;
        if (obj.contains("children"))
            for (auto& child : obj["children"]) self(self, child);
    };
    walk(walk, police);
    EXPECT_GT(changed, 0) << "the policeman's fists";
    std::ofstream(to / "templates" / "Police.json") << police.dump();
    return to.string();
}

// The transcript says what happened as it happened, and its last line the result; a hero felled
// by the first policeman's first blow loses, and the pilot exits 1.
TEST(Pilot, TranscriptAndTheExitCodeOfALoss) {
    testing_support::TempDir temp;
    const ProcessResult won =
        RunProgram(BRAWLER_BIN, MissionArgs(temp.path() + "/won", 0, 1), temp.path());
    ASSERT_EQ(won.code, 0) << won.out << won.err;
    for (const char* line :
         {"pilot: mission 0\n", "pilot: play pressed", "pilot: kill Police1 at ",
          "pilot: objective 1 done at ", "pilot: hero hit points ", "pilot: time left "})
        EXPECT_NE(won.out.find(line), std::string::npos) << line << "\n" << won.out;

    const std::string assets = AssetsWithPoliceBlows(temp.path(), 1000);
    const ProcessResult lost = RunProgram(
        BRAWLER_BIN, MissionArgs(temp.path() + "/lost", 0, 1) + " --assets " + assets, temp.path());
    EXPECT_EQ(lost.code, 1) << lost.out << lost.err;
    EXPECT_EQ(LastLine(lost.out).rfind("pilot: result: lost mission 0 in ", 0), 0u) << lost.out;
    EXPECT_NE(lost.out.find("pilot: hero hit points -"), std::string::npos) << lost.out;
    // A lost mission unlocks nothing.
    std::ofstream(temp.path() + "/prefs.script") << "print-prefs\n";
    const ProcessResult prefs = RunProgram(
        BRAWLER_BIN,
        "--headless --data-dir " + temp.path() + "/lost --script " + temp.path() + "/prefs.script",
        temp.path());
    EXPECT_EQ(prefs.out.find("Tank1"), std::string::npos) << prefs.out;
    EXPECT_EQ(prefs.out.find("LevelOpen"), std::string::npos) << prefs.out;
}

// `--autoplay` alone walks the road from the first scene, button by button, and plays the first
// unlocked mission to its result.
TEST(Pilot, AloneItWalksTheRoadOfARunToTheResult) {
    testing_support::TempDir temp;
    const std::string data = temp.path() + "/data";
    const ProcessResult r =
        RunProgram(BRAWLER_BIN, "--headless --autoplay --seed 3 --data-dir " + data, temp.path());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    size_t at = 0;
    for (const char* scene : {"Consent", "Splash", "MainMenu_LS3", "PlayerSelection_LS3",
                              "LevelSelection_LS3", "Scene_LS3"}) {
        at = r.err.find(std::string("Scene loaded: ") + scene + "\n", at);
        ASSERT_NE(at, std::string::npos) << "no load of " << scene << " in order:\n" << r.err;
    }
    EXPECT_EQ(LastLine(r.out).rfind("pilot: result: won mission 0 in ", 0), 0u) << r.out;
    EXPECT_TRUE(StoreHas(data, temp.path(), "expect-pref ConsentAd 1\nexpect-pref Tank1 2\n"));
}

TEST(Pilot, BadOptionsAreUsageErrors) {
    testing_support::TempDir temp;
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"--headless --mission 3", "goes with --autoplay"},
        {"--headless --autoplay --mission 12", "--mission: expected a mission index from 0 to 11"},
        {"--headless --autoplay --mission x", "--mission: expected a mission index"},
        {"--headless --autoplay --script x.script", "cannot be given --script"},
        {"--headless --arena 1", "goes with --autoplay"},
        {"--headless --autoplay --mission 1 --arena 1", "without --mission"},
        {"--headless --autoplay --arena 3", "--arena: expected a gang fight index from 0 to 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ProcessResult r = RunProgram(BRAWLER_BIN, c.args, temp.path());
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
