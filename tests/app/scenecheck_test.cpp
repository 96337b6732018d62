// scenecheck over the game's assets and over a fixture with one of each kind of fault.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ProcessResult;

// Runs the built scenecheck program as a process of its own and judges it by its exit code and
// printed text: 0 when nothing is wrong, 1 when something is reported. A crash of the checker
// therefore shows up as a wrong code and does not take the tests down with it.
class SceneCheckTest : public ::testing::Test {
  protected:
    ProcessResult Check(const std::string& args) {
        return testing_support::RunProgram(SCENECHECK_BIN, args, dir);
    }
    testing_support::TempDir temp;
    // Initialised from temp, so it must stay declared after it: members are constructed in the
    // order of their declaration.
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
    // The order of the rows does not matter, since each is looked up among all lines.
    // /Canvas/PlayButton has four rows, which holds the checker to reporting more than the first
    // problem of an object.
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
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // The first row needs a line that begins with the crate file and ": /BrokenCrate: " and
        // that also holds the Text message.
        for (const std::string& l : lines)
            found = found || (l.rfind(f.file + ": " + f.path + ": ", 0) == 0 &&
                              l.find(f.what) != std::string::npos);
        EXPECT_TRUE(found) << "no line for " << f.file << ": " << f.path << ": " << f.what << "\n"
                           << r.out;
    }
    EXPECT_NE(r.out.find("in 2 of 2 files"), std::string::npos) << r.out;
}

// Files that crashed the loader or the game: each is one clear line, and the check goes on.
TEST_F(SceneCheckTest, HostileFilesAreReportedNotFatal) {
    const std::string assets = dir + "/assets";
    std::filesystem::create_directories(assets + "/templates");
    std::filesystem::create_directories(assets + "/scenes");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the checker reads it. An ofstream makes no folders, which is why the two are created
    // first.
    const auto write = [&](const std::string& file, const std::string& text) {
        std::ofstream(assets + "/" + file) << text;
    };
    write("templates/Loop.json", R"({"name": "Loop", "children": [{"template": "Loop"}]})");
    // The ring closes through two kinds of link: Ping holds Pong as a child, while Pong refers
    // back to Ping only as the target of a button.
    write("templates/Ping.json", R"({"name": "Ping", "children": [{"template": "Pong"}]})");
    write(
        "templates/Pong.json",
        R"({"name": "Pong", "components": [{"type": "Button", "onClick": [{"target": {"template": "Ping"}, "method": "Press"}]}]})");
    // Wraps 50000 objects around an empty one with all brackets balanced, so the text is
    // well-formed JSON and only its depth is out of the ordinary.
    std::string deep;
    for (int i = 0; i < 50000; ++i) deep += R"({"name": "d", "children": [)";
    deep += "{}";
    for (int i = 0; i < 50000; ++i) deep += "]}";
    write("scenes/Deep.json", R"({"objects": [)" + deep + "]}");
    write("scenes/Buttons.json", R"({"objects": [
        {"name": "A", "components": [{"type": "Button", "onClick": [
            {"target": "/B", "method": "Press"}]}]},
        {"name": "B", "components": [{"type": "Button", "onClick": [
            {"target": "/A", "method": "Press"}]}]},
        {"name": "Self", "components": [{"type": "Button", "onClick": [
            {"target": "/Self", "method": "Press"}]}]}]})");
    // One asset name climbs by relative steps and the other is absolute. The two numbers are the
    // largest and the smallest a 32-bit int holds, so they fit the type and are refused for their
    // size, not for an overflow.
    write("scenes/Values.json", R"({"objects": [{"name": "V", "layer": )" +
                                    std::string(100000, '[') + std::string(100000, ']') +
                                    R"(, "components": [
        {"type": "AudioSource", "clip": "../../../../etc/hostname"},
        {"type": "Animator", "controller": "/etc/passwd"}]},
        {"name": "Hurt", "components": [{"type": "HealthManager", "hp": 2147483647},
                                        {"type": "damageGiver", "DamageToGive": -2147483648}]}]})");

    const ProcessResult r = Check("--assets " + assets);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    const std::string scenes = assets + "/scenes/";
    const std::string templates = assets + "/templates/";
    // The shortened path of Deep.json still adds up: 3 levels shown, 247 left out and 6 shown make
    // the limit of 256.
    const std::string lines[] = {
        "Template 'Loop' contains itself: Loop -> Loop",
        "Template 'Ping' contains itself: Ping -> Pong -> Ping",
        scenes +
            "Deep.json: /d/d/d/...247 levels.../d/d/d/d/d/d: children: objects nest deeper "
            "than 256 levels",
        scenes + "Buttons.json: /A: Button.onClick: the press presses itself again: /A -> /B -> /A",
        scenes +
            "Buttons.json: /Self: Button.onClick: the press presses itself again: /Self -> "
            "/Self",
        scenes + "Values.json: /V: layer: unknown layer [[[[[[[[",
        scenes +
            "Values.json: /V: AudioSource: field \"clip\": the asset name "
            "\"../../../../etc/hostname\" climbs out",
        scenes +
            "Values.json: /V: Animator: field \"controller\": the asset name \"/etc/passwd\" "
            "is an absolute path",
        scenes + "Values.json: /Hurt: HealthManager: field \"hp\": 2147483647 is out of range",
        scenes +
            "Values.json: /Hurt: damageGiver: field \"DamageToGive\": -2147483648 is out of range",
    };
    for (const std::string& line : lines)
        EXPECT_NE(r.out.find(line), std::string::npos) << "no line " << line << "\n" << r.out;
    // Bounds each printed line: in full, the 50000 levels of /d would take 100000 characters and
    // the layer value 200000. The message on failure is cut to 200 characters for the same reason.
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) EXPECT_LT(l.size(), 500u) << l.substr(0, 200);
}

TEST_F(SceneCheckTest, GivenFilesOnlyAndMissingOnesAreErrors) {
    const std::string good = std::string(BRAWLER_ASSET_DIR) + "/scenes/Consent.json";
    EXPECT_EQ(Check(good).code, 0);
    // The good file comes first, so a file that passes must not hide the missing one after it.
    const ProcessResult r = Check(good + " " + dir + "/Nope.json");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("cannot open " + dir + "/Nope.json"), std::string::npos) << r.out;
}

// A gang-fight list that cannot carry every fight: too short, or with a gangster left out.
TEST_F(SceneCheckTest, ReportsGangFightListsTheFightsOutrun) {
    // The first list has two entries, while fight 2 needs three. The second has three, but the one
    // at index 1 is null, so length alone is not enough to pass.
    const struct {
        const char* list;
        const char* says;
    } cases[] = {
        {R"("/G0", "/G1")", "Ironman_Controler: Enemyplayer holds 2 gangsters; fight 2 needs 3"},
        {R"("/G0", null, "/G1")", "Ironman_Controler: gangster 1 of Enemyplayer is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const std::string scene = dir + "/Fights.json";
        std::ofstream(scene) << R"({"name": "Fights", "objects": [
          {"name": "GameController", "components": [{"type": "Ironman_Controler",
            "Enemyplayer": [)"
                             << c.list << R"(]}]},
          {"name": "G0"}, {"name": "G1", "active": false}]})";
        const ProcessResult r = Check("--assets " + std::string(BRAWLER_ASSET_DIR) + " " + scene);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find(scene + ": /GameController: " + c.says), std::string::npos) << r.out;
    }
}

}  // namespace

namespace {

// A scene of story missions whose objectives cannot all be played through: one line for each,
// naming the mission, the objective and the object.
TEST_F(SceneCheckTest, ReportsMissionsThatCannotBePlayedThrough) {
    const std::string assets = std::string(TEST_FIXTURES) + "/levels/broken_missions";
    const std::string scene = assets + "/scenes/Missions.json: ";
    const ProcessResult r = Check("--assets " + assets);
    EXPECT_EQ(r.code, 1);
    // The newline added in the search pins the end of each message, so extra text after it would
    // fail the test.
    for (const std::string line : {
             "mission 0, objective 1 (Kill): associated object 0 is missing",
             "mission 1, objective 0 (Secure): /Level/Checkpoints/Shut at (-6.5, 0.0, 6.5) is not "
             "reachable on the navigation mesh from the start point (0.0, 0.0, -6.0)",
             "mission 2, objective 0 (Secure): /Level/Checkpoints/Key lies behind "
             "/Level/ShedDoor, the door it opens",
         })
        EXPECT_NE(r.out.find(scene + line + "\n"), std::string::npos) << r.out;
    // Three errors match the three messages above, so a further complaint about this scene fails
    // the test.
    EXPECT_NE(r.out.find("scenecheck: 3 errors in 1 of 1 files"), std::string::npos) << r.out;
}

}  // namespace
