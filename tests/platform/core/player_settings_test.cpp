/*
 * Checks how a player's JSON file is laid over the installed settings, and how changes go back
 * into it. The fixture loads kInstalled into Settings and names a file in a temporary folder; a
 * test then writes that file, has PlayerSettings load it, and compares Settings, the log and the
 * file. Settings and PlayerSettings are shared by the whole process, so the fixture clears both.
 * The last test stands apart and works on environment variables to see which folders are chosen.
 */
#include "platform/core/player_settings.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "platform/core/settings.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using engine::PlayerSettings;
using engine::Settings;
using json = nlohmann::json;
using testing::HasSubstr;
using testing_support::LogTexts;

// The installed file as the package has it, cut down to what the player may set.
const json kInstalled = json::parse(R"({
  "productName": "Brawler", "pauseOnFocusLoss": true, "fullscreen": false,
  "frameCap": 60, "backgroundFrameCap": 10, "musicVolume": 100, "soundVolume": 100,
  "keyMap": {"Jump": {"positive": ["space", "pad a"]},
             "Punch": {"positive": ["j", "mouse 0", "pad b"]}}})");

// Given to PlayerSettings::Load as the judge of input names. A test that binds a further name has
// to add it here, or the binding is refused as "spce" is below.
bool KnownName(const std::string& n) {
    return n == "space" || n == "pad a" || n == "j" || n == "mouse 0" || n == "pad b" || n == "x" ||
           n == "k";
}

// Member order matters: path is built from dir, so dir has to be declared first.
class PlayerSettingsTest : public testing::Test {
  protected:
    PlayerSettingsTest() {
        Settings::LoadJson(kInstalled);
        std::filesystem::create_directories(dir.path() + "/brawler");
    }
    ~PlayerSettingsTest() override {
        PlayerSettings::Clear();
        Settings::Clear();
    }
    // Replaces the file but leaves Settings as they are, so a test that loads twice and needs the
    // installed values again has to call Settings::LoadJson in between.
    void Load(const std::string& text) {
        testing_support::WriteFile(path, text);
        PlayerSettings::Load(path, &KnownName);
    }
    // Comparing parsed JSON keeps the tests independent of key order and spacing in the written
    // file.
    json File() const { return json::parse(testing_support::ReadFile(path)); }

    testing_support::TempDir dir;
    std::string path = dir.path() + "/brawler/settings.json";
    testing_support::LogCapture log;
};

// The merge goes one level into keyMap: Jump is replaced as a whole, so its list becomes just "x"
// and not "space", "pad a", "x", while Punch, which the file leaves out, keeps its installed
// lists.
TEST_F(PlayerSettingsTest, PlayerKeysReplaceInstalledOnesAndTheRestStays) {
    Load(R"({"frameCap": 30, "keyMap": {"Jump": {"positive": ["x"]}}})");
    EXPECT_EQ(Settings::GetInt("frameCap"), 30);
    EXPECT_EQ(Settings::Get("keyMap")["Jump"], json::parse(R"({"positive": ["x"]})"));
    EXPECT_EQ(Settings::Get("keyMap")["Punch"], kInstalled["keyMap"]["Punch"]);
    EXPECT_EQ(Settings::GetInt("backgroundFrameCap"), 10);
    EXPECT_TRUE(Settings::GetBool("pauseOnFocusLoss"));
    EXPECT_THAT(LogTexts(), testing::IsEmpty());
}

TEST_F(PlayerSettingsTest, ValuesThatDoNotFitAreOneLineEachAndKeepTheDefaults) {
    const struct {
        const char* file;
        // Where the file's own key is not installed, as with "colour", the row names an installed
        // one: operator[] on a const json must not be given a missing key.
        const char* key;  // whose installed value must stay
        const char* said;
    } cases[] = {
        {R"({"frameCap": -5})", "frameCap", "\"frameCap\" must be a whole number from 0 to 1000"},
        {R"({"frameCap": 1e9})", "frameCap", "found 1000000000.0; keeping 60"},
        {R"({"backgroundFrameCap": "ten"})", "backgroundFrameCap", "found \"ten\""},
        {R"({"pauseOnFocusLoss": 0})", "pauseOnFocusLoss", "must be true or false"},
        {R"({"musicVolume": 101})", "musicVolume", "from 0 to 100"},
        {R"({"productName": "Mine"})", "productName", "\"productName\" is no setting a player"},
        {R"({"colour": "red"})", "productName", "\"colour\" is no setting a player sets"},
        {R"({"keyMap": [1]})", "keyMap", "must be an object of input names"},
        {R"({"keyMap": {"Jump": {"positive": ["spce"]}}})", "keyMap",
         "keyMap \"Jump\": \"spce\" names no key, button or axis; keeping its default"},
        {R"({"keyMap": {"Jump": {"up": ["x"]}}})", "keyMap", "\"Jump\" has \"up\""},
        {R"({"keyMap": {"Jump": {"positive": "x"}}})", "keyMap", "\"Jump\" needs lists"},
        {R"({"keyMap": {"Dance": {"positive": ["x"]}}})", "keyMap",
         "keyMap \"Dance\" is no input the game reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Fresh settings and an empty log for each row, so a value or a line from the row before
        // cannot decide this one.
        Settings::LoadJson(kInstalled);
        engine::Log::Clear();
        Load(c.file);
        EXPECT_EQ(Settings::Get(c.key), kInstalled[c.key]);
        // ASSERT, because the next line reads element 0. A failure here also ends the remaining
        // rows.
        ASSERT_EQ(LogTexts().size(), 1u);
        EXPECT_THAT(LogTexts()[0], HasSubstr(c.said));
        EXPECT_EQ(File(), json::parse(c.file)) << "the player's file stays as written";
    }
}

TEST_F(PlayerSettingsTest, ADamagedFileIsMovedAsideAndTheDefaultsUsed) {
    // The first text is cut off and does not parse; the second is valid JSON but a list, not an
    // object. Both count as damaged, and they go to .corrupt-1 and .corrupt-2.
    for (int n = 1; n <= 2; ++n) {
        engine::Log::Clear();
        Load(n == 1 ? R"({"frameCap": 30,)" : "[1, 2]");
        const std::string aside = path + ".corrupt-" + std::to_string(n);
        EXPECT_EQ(testing_support::ReadFile(aside), n == 1 ? R"({"frameCap": 30,)" : "[1, 2]");
        EXPECT_FALSE(std::filesystem::exists(path));
        // The readable part of a damaged file is not used either: 30 stands in the cut-off text,
        // yet the installed 60 holds.
        EXPECT_EQ(Settings::GetInt("frameCap"), 60);
        EXPECT_THAT(LogTexts(), testing::ElementsAre(HasSubstr("moved aside as " + aside)));
    }
    // The next change writes a fresh file.
    EXPECT_TRUE(PlayerSettings::Set("frameCap", 45));
    // Just the changed key is written, not the installed values around it.
    EXPECT_EQ(File(), json::parse(R"({"frameCap": 45})"));
}

TEST_F(PlayerSettingsTest, ChangesAreWrittenWholeAndReadBackByTheNextStart) {
    Load(R"({"colour": "red", "soundVolume": 20})");
    engine::Log::Clear();
    EXPECT_TRUE(PlayerSettings::Set("fullscreen", true));
    EXPECT_TRUE(PlayerSettings::Set("keyMap", json::parse(R"({"Punch": {"positive": ["k"]}})")));
    // -1 is outside 0 to 1000, so neither Settings nor the file takes it. Set also returns false
    // when only the writing fails, as a later test shows, but then the new value does apply.
    EXPECT_FALSE(PlayerSettings::Set("frameCap", -1)) << "refused like a value in the file";
    EXPECT_EQ(Settings::GetInt("frameCap"), 60);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(File(), json::parse(R"({"colour": "red", "soundVolume": 20, "fullscreen": true,
                                      "keyMap": {"Punch": {"positive": ["k"]}}})"))
        << "a key the game does not know stays the player's";

    // Reset acts on the running settings at once and on the file too: were the "k" binding still
    // stored, the keyMap check after the reload would fail.
    EXPECT_TRUE(PlayerSettings::Reset("keyMap"));
    EXPECT_EQ(Settings::Get("keyMap"), kInstalled["keyMap"]);

    // The next start.
    Settings::LoadJson(kInstalled);
    // Called directly, since the fixture's Load would overwrite the file that Set and Reset have
    // just written.
    PlayerSettings::Load(path, &KnownName);
    EXPECT_TRUE(Settings::GetBool("fullscreen"));
    EXPECT_EQ(Settings::GetInt("soundVolume"), 20);
    EXPECT_EQ(Settings::Get("keyMap"), kInstalled["keyMap"]);
}

TEST_F(PlayerSettingsTest, AFileThatCannotBeWrittenKeepsTheChangeForTheRun) {
    // A plain file in place of the folder makes the write fail whatever rights the test runs with,
    // which permission bits would not do for root.
    std::filesystem::remove_all(dir.path() + "/brawler");
    testing_support::WriteFile(dir.path() + "/brawler", "a file where the folder should be");
    PlayerSettings::Load(path, &KnownName);
    EXPECT_FALSE(PlayerSettings::Set("musicVolume", 40));
    EXPECT_EQ(Settings::GetInt("musicVolume"), 40);
    // Exactly one line, so loading a path that does not exist has logged nothing.
    EXPECT_THAT(LogTexts(), testing::ElementsAre(HasSubstr("cannot be written to " + path)));
}

TEST(PlayerFolders, XdgFoldersElseHomeAndAllUnderADataFolder) {
    testing_support::TempDir home;
    const std::string& h = home.path();
    const char* oldHome = std::getenv("HOME");
    // Copied, because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string was = oldHome ? oldHome : "";
    setenv("HOME", h.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(engine::PlayerFolders::Config(), h + "/.config/brawler");
    EXPECT_EQ(engine::PlayerFolders::State(), h + "/.local/state/brawler");
    setenv("XDG_CONFIG_HOME", (h + "/cfg").c_str(), 1);
    // A relative path does not count, so State falls back to the folder under HOME.
    setenv("XDG_STATE_HOME", "relative/ignored", 1);
    EXPECT_EQ(engine::PlayerFolders::Config(), h + "/cfg/brawler");
    EXPECT_EQ(engine::PlayerFolders::State(), h + "/.local/state/brawler");

    std::filesystem::create_directories(h + "/cfg");
    testing_support::WriteFile(h + "/cfg/user-dirs.dirs",
                               "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(engine::PlayerFolders::Pictures(), h + "/Bilder");
    // An entry that names only the home folder is not taken as a pictures folder.
    testing_support::WriteFile(h + "/cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/\"\n");
    EXPECT_THAT(engine::PlayerFolders::Pictures(), testing::EndsWith("/screenshots"));

    // The data folder wins over XDG_CONFIG_HOME, which is still set here, and no "brawler" is
    // appended to it.
    engine::PlayerFolders::UseDataFolder(h + "/data");
    EXPECT_EQ(engine::PlayerFolders::Config(), h + "/data");
    EXPECT_EQ(engine::PlayerFolders::State(), h + "/data/logs");
    EXPECT_EQ(engine::PlayerFolders::Pictures(), h + "/data/screenshots");
    engine::PlayerFolders::UseDataFolder("");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", was.c_str(), 1);
}

}  // namespace
