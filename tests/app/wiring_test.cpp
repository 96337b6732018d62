/*
 * Runs short scripts against small JSON scenes to check that wired buttons and a timer lead to the
 * right scene load. Pressing a button calls Load on its own object, which may first write a
 * registered static by name; the timer loads without a press. The scripts end by asking which
 * objects are active. Ground exists in Level alone, so finding it active proves the load took
 * place, while an object of the first scene still being active proves it did not.
 */
#include "app/wiring.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/script.h"
#include "platform/core/reflect.h"
#include "platform/prefs/pref_store.h"
#include "support/world_fixture.h"

namespace app {
namespace {

// One int and one string, both reachable by name from the scene's JSON, so that a value of the
// wrong kind can be tried as well as a right one.
struct WiringStatics {
    static int Mission;
    static std::string Hero;
};
int WiringStatics::Mission = 0;
std::string WiringStatics::Hero;
REFLECT_STATIC(WiringStatics, Mission)
REFLECT_STATIC(WiringStatics, Hero)

class WiringTest : public testing_support::WorldTest {
  protected:
    // The three mission buttons differ in their static alone: Mission takes the 3, Misson is not
    // registered, and Hero holds a string. A test expects the misspelt name in the error text, so
    // correcting it here breaks that test.
    WiringTest() {
        AddScene("Select", R"({"name": "Select", "objects": [
          {"name": "Mission3", "components": [
            {"type": "LoadMissionButton", "staticName": "WiringStatics.Mission", "value": 3,
             "scene": "Level"},
            {"type": "Button", "onClick": [{"target": "/Mission3", "method": "Load"}]}]},
          {"name": "Typo", "components": [
            {"type": "LoadMissionButton", "staticName": "WiringStatics.Misson", "value": 3,
             "scene": "Level"},
            {"type": "Button", "onClick": [{"target": "/Typo", "method": "Load"}]}]},
          {"name": "WrongKind", "components": [
            {"type": "LoadMissionButton", "staticName": "WiringStatics.Hero", "value": 3,
             "scene": "Level"},
            {"type": "Button", "onClick": [{"target": "/WrongKind", "method": "Load"}]}]},
          {"name": "Back", "components": [
            {"type": "LoadSceneButton", "scene": "Level"},
            {"type": "Button", "onClick": [{"target": "/Back", "method": "Load"}]}]}]})");
        AddScene("Timed", R"({"name": "Timed", "objects": [{"name": "Flow", "components": [
            {"type": "SceneLoadTimer", "scene": "Level", "delay": 2}]}]})");
        AddScene("Level", R"({"name": "Level", "objects": [{"name": "Ground"}]})");
    }
    // Expects no error output besides returning the script's result. The stream is not cleared
    // between calls, so text from an earlier run in the same test would count too.
    int Run(const std::string& text) {
        const int rc = runner.RunText(text, "w.script");
        EXPECT_EQ(err.str(), "");
        return rc;
    }

    engine::PrefStore store = engine::PrefStore::InMemory();
    std::ostringstream out, err;
    // Declared last because it is built from the store and streams above, and members are
    // initialised in order of declaration.
    ScriptRunner runner{world, store, out, err};
};

TEST_F(WiringTest, MissionButtonSetsTheStaticThenLoads) {
    EXPECT_EQ(Run("load Select\npress /Mission3\nexpect-static WiringStatics.Mission 3\n"
                  "expect-active /Ground true"),
              0);
}

TEST_F(WiringTest, SceneButtonLoads) {
    EXPECT_EQ(Run("load Select\npress /Back\nexpect-active /Ground true"), 0);
}

// A mission scene started with a stale index would play the wrong level.
TEST_F(WiringTest, MissionButtonWithABadStaticLoadsNothing) {
    // The script still returns 0: a refused load is logged as an error and does not fail the run.
    // Mission3 being active shows that Select was not left.
    expectLoud = true;
    EXPECT_EQ(Run("load Select\npress /Typo\npress /WrongKind\nexpect-active /Mission3 true"), 0);
    ASSERT_EQ(loudErrors.size(), 2u);
    EXPECT_NE(loudErrors[0].find("no registered static \"WiringStatics.Misson\""),
              std::string::npos);
    EXPECT_NE(loudErrors[1].find("\"WiringStatics.Hero\" does not take 3"), std::string::npos);
}

TEST_F(WiringTest, TimerCountsGameTime) {
    // The delay is 2 s. Waiting 5 s at time scale 0 adds nothing to it, 1.5 s at normal speed is
    // still short, and 1 s more makes 2.5 and loads. A timer on real time would have fired during
    // the first wait.
    runner.SetFrameDelta(0.1f);
    EXPECT_EQ(Run("load Timed\ntimescale 0\nwait 5\nexpect-active /Flow true\n"
                  "timescale 1\nwait 1.5\nexpect-active /Flow true\nwait 1\n"
                  "expect-active /Ground true"),
              0);
}

}  // namespace
}  // namespace app
