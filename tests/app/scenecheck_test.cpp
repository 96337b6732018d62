// scenecheck over the game's assets and over a fixture with one of each kind of fault.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ProcessResult;

class SceneCheckTest : public ::testing::Test {
  protected:
    ProcessResult Check(const std::string& args) {
        return testing_support::RunProgram(SCENECHECK_BIN, args, dir);
    }
    testing_support::TempDir temp;
    const std::string dir = temp.path();
};

TEST_F(SceneCheckTest, GameAssetsAreClean) {
    const ProcessResult r = Check("--assets " + std::string(BRAWLER_ASSET_DIR));
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("files checked, no errors"), std::string::npos) << r.out;
}

TEST_F(SceneCheckTest, ReportsEveryFaultWithFileAndPath) {
    const std::string assets = std::string(TEST_FIXTURES) + "/broken_assets";
    const ProcessResult r = Check("--assets " + assets);
    EXPECT_EQ(r.code, 1);
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);

    const std::string scene = assets + "/scenes/Broken.json";
    const std::string crate = assets + "/templates/BrokenCrate.json";
    struct Fault {
        std::string file, path, what;
    };
    const Fault faults[] = {
        {crate, "/BrokenCrate", "Text: unknown field \"txt\""},
        {scene, "/Canvas/Thing", "unknown type \"Nonexistent\""},
        {scene, "/Canvas/PlayButton", "LoadSceneButton: unknown field \"scen\""},
        {scene, "/ScreenFlow", "SceneLoadTimer: field \"delay\": expected"},
        {scene, "/Canvas/PlayButton",
         "field \"onClick[0].target\": broken reference \"/Canvas/Missing\""},
        {scene, "/Canvas/Crate", "broken reference: template \"NoSuchTemplate\""},
        {scene, "/Canvas/PlayButton",
         "Button.onClick[1]: no operation \"Lod\" on /Canvas/PlayButton"},
        {scene, "/Canvas/PlayButton",
         "Button.onClick[2]: SetFillAmount does not take the argument \"full\""},
    };
    for (const Fault& f : faults) {
        bool found = false;
        for (const std::string& l : lines)
            found = found || (l.rfind(f.file + ": " + f.path + ": ", 0) == 0 &&
                              l.find(f.what) != std::string::npos);
        EXPECT_TRUE(found) << "no line for " << f.file << ": " << f.path << ": " << f.what << "\n"
                           << r.out;
    }
    EXPECT_NE(r.out.find("in 2 of 2 files"), std::string::npos) << r.out;
}

TEST_F(SceneCheckTest, GivenFilesOnlyAndMissingOnesAreErrors) {
    const std::string good = std::string(BRAWLER_ASSET_DIR) + "/scenes/Consent.json";
    EXPECT_EQ(Check(good).code, 0);
    const ProcessResult r = Check(good + " " + dir + "/Nope.json");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("cannot open " + dir + "/Nope.json"), std::string::npos) << r.out;
}

}  // namespace
