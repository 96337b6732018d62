// The brawler binary end to end: command line, exit codes, the headless road, the store.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ProcessResult;

class AppTest : public ::testing::Test {
  protected:
    // Every run keeps its store in this test's folder.
    ProcessResult Brawler(const std::string& args) {
        return testing_support::RunProgram(BRAWLER_BIN, "--data-dir " + dir + "/data " + args, dir);
    }
    std::string Fixture(const std::string& name) {
        return std::string(TEST_FIXTURES) + "/scripts/" + name;
    }
    std::string WriteScript(const std::string& name, const std::string& text) {
        return temp.Write(name, text);
    }
    testing_support::TempDir temp;
    const std::string dir = temp.path();
};

TEST_F(AppTest, ScriptThatPassesExitsZero) {
    const ProcessResult r = Brawler("--headless --delta 0.1 --script " + Fixture("pass.script"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Scene loaded: Splash"), std::string::npos) << r.out;  // print-log
}

TEST_F(AppTest, FailingExpectationExitsOneNamingFileAndLine) {
    const ProcessResult r = Brawler("--headless --script " + Fixture("fail.script"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(Fixture("fail.script") +
                         ":4: /Canvas/Fallback/Title showing \"MainMenu_LS3\", found \"BRAWLER\""),
              std::string::npos)
        << r.err;
}

// From scene 0, with consent given in an earlier run, the consent screen and the splash move on
// by themselves to the main menu, which waits there for the player (the splash clock's 25 s, or
// its short cut when the promotion server is not there).
TEST_F(AppTest, HeadlessRoadStopsAtTheMainMenu) {
    ASSERT_EQ(
        Brawler("--headless --script " + WriteScript("consent.script", "pref-int ConsentAd 1\n"))
            .code,
        0);
    const ProcessResult r = Brawler("--headless --frames 400 --delta 0.1 --seed 7");
    ASSERT_EQ(r.code, 0) << r.err;
    size_t at = 0;
    for (const char* scene : {"Consent", "Splash", "MainMenu_LS3"}) {
        at = r.err.find(std::string("Scene loaded: ") + scene + "\n", at);
        ASSERT_NE(at, std::string::npos) << "no load of " << scene << " in order:\n" << r.err;
    }
    EXPECT_EQ(r.err.find("Scene loaded: PlayerSelection_LS3"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
}

TEST_F(AppTest, SampleRoadScriptPasses) {
    const ProcessResult r =
        Brawler("--headless --script " + std::string(BRAWLER_ASSET_DIR) + "/scripts/road.script");
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(AppTest, StoreSurvivesBetweenRuns) {
    const ProcessResult first =
        Brawler("--headless --script " + WriteScript("write.script",
                                                     "pref-int Coins 12\n"
                                                     "pref-str Hero \"Rex \\\"Two\\\"\"\n"));
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_TRUE(std::filesystem::exists(dir + "/data/prefs.sqlite"));
    const ProcessResult second =
        Brawler("--headless --script " +
                WriteScript("read.script",
                            "expect-pref Coins 12\nexpect-pref Hero \"Rex \\\"Two\\\"\"\n"
                            "expect-pref Gems 0\n"));
    EXPECT_EQ(second.code, 1);
    EXPECT_NE(second.err.find("read.script:3: pref Gems = 0, found no value"), std::string::npos)
        << second.err;
}

}  // namespace
