/*
 * Runs short text scripts through ScriptRunner against a world with two small scenes, and judges
 * them by exit code, failure text and what they leave in the world, the preferences and the log. A
 * run gives 0 when it passes, 1 when a command fails and 2 when the script cannot be read.
 * ScriptProbe is what the scripts act on: buttons and call commands reach its reflected methods,
 * whose log lines the expect-log commands then read. Most scripts begin with load Menu, because
 * the paths they name exist only after it. World, store and output streams carry over between runs
 * within one test.
 */
#include "app/script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"
#include "platform/prefs/pref_store.h"
#include "support/world_fixture.h"

namespace app {
namespace {

using engine::Debug;

// hits is left out of REFLECT below, so scripts cannot read it as a field; the tests read it in
// C++ through Probe().
class ScriptProbe : public engine::Behaviour {
  public:
    int hits = 0;
    std::string label;
    engine::Ref<engine::GameObject> target;
    // 0.15 has no exact float value, so expect-field has to compare with a small tolerance: 0.1502
    // passes and 0.2 fails.
    float speed = 0.15f;
    glm::vec3 offset{0.5f, -3.f, 0.f};

    void Hit() { Debug::Logf("probe hit {}", ++hits); }
    void Add(int n) { hits += n; }
    void Label(std::string s) { Debug::Log("label " + (label = s)); }
    void GoOther() { engine::SceneManager::LoadScene("Other"); }
};
// Scripts and onClick reach the members by the names listed here. The order of the methods matters
// too: a failure message lists them as "it has Hit, Add,".
REFLECT(ScriptProbe, fields(target, label, speed, offset), methods(Hit, Add, Label, GoOther))

class ScriptHidden : public engine::Behaviour {};
// Sits on a button under the inactive Panel, so @ScriptHidden shows that a lookup by type also
// finds inactive objects.
REFLECT(ScriptHidden)

struct ScriptStatics {
    static int Level;
    static float Speed;
    static bool Flag;
    static std::string Name;
};
int ScriptStatics::Level = 0;
float ScriptStatics::Speed = 0.f;
bool ScriptStatics::Flag = false;
std::string ScriptStatics::Name;
REFLECT_STATIC(ScriptStatics, Level)
REFLECT_STATIC(ScriptStatics, Speed)
REFLECT_STATIC(ScriptStatics, Flag)
REFLECT_STATIC(ScriptStatics, Name)

constexpr const char* kMenu = R"({"name": "Menu", "objects": [
  {"name": "Canvas", "children": [
    {"name": "PlayButton", "components": [
      {"type": "Button", "onClick": [{"target": "/Probe", "method": "Hit"}]}]},
    {"name": "LockedButton", "components": [
      {"type": "Button", "interactable": false,
       "onClick": [{"target": "/Probe", "method": "Hit"}]}]},
    {"name": "Panel", "active": false, "children": [
      {"name": "CloseButton", "components": [{"type": "ScriptHidden"},
        {"type": "Button", "onClick": [{"target": "/Probe", "method": "Hit"}]}]}]},
    {"name": "Label", "components": [{"type": "Text", "text": "Say \"hi\""}]},
    {"name": "NextButton", "components": [
      {"type": "Button", "onClick": [{"target": "/Probe", "method": "GoOther"},
                                     {"target": "/Probe", "method": "Hit"}]}]}]},
  {"name": "Probe", "position": [1, 2, 3],
   "components": [{"type": "ScriptProbe", "target": "/Canvas/Panel"}]}]})";

// Marker exists only here and not in Menu, so finding /Marker proves that this scene has loaded.
constexpr const char* kOther = R"({"name": "Other", "objects": [{"name": "Marker"}]})";

class ScriptTest : public testing_support::WorldTest {
  protected:
    ScriptTest() {
        AddScene("Menu", kMenu);
        AddScene("Other", kOther);
    }
    int Run(const std::string& text) { return runner.RunText(text, "t.script"); }
    // Looks the object up on each call, because a script that loads Menu again replaces it and a
    // kept pointer would dangle. Menu must have been loaded first.
    ScriptProbe* Probe() { return Obj("/Probe")->GetComponent<ScriptProbe>(); }

    // store, out and err are declared before runner because it is built from them and goes on
    // writing to them; they are also destroyed after it.
    engine::PrefStore store = engine::PrefStore::InMemory();
    std::ostringstream out, err;
    ScriptRunner runner{world, store, out, err};
};

// What a script sets by name does not reach the next test: the fixture puts every reflected
// static back, texts too, before the test and after its world is gone.
TEST(ReflectedStatics, TheFixturePutsThemBack) {
    // The values change before the reset object exists, so it cannot just take back what it found
    // on construction; it has to know the starting values.
    ScriptStatics::Level = 5;
    ScriptStatics::Speed = 2.5f;
    ScriptStatics::Flag = true;
    ScriptStatics::Name = "Zed";
    { const testing_support::ReflectedStaticsReset reset; }
    EXPECT_EQ(ScriptStatics::Level, 0);
    EXPECT_EQ(ScriptStatics::Speed, 0.f);
    EXPECT_FALSE(ScriptStatics::Flag);
    EXPECT_EQ(ScriptStatics::Name, "");
}

TEST_F(ScriptTest, PassingScriptRunsEveryKindOfCommand) {
    const int rc = Run(R"(# a menu walk
load Menu

expect-text /Canvas/Label "Say \"hi\""   # escapes in quotes
expect-active /Canvas/Panel false
expect-active @ScriptProbe.target false
expect-active @ScriptHidden false
press /Canvas/PlayButton
expect-log "probe hit 1"
call @ScriptProbe Add 2
call /Probe Label "a # b"
expect-log "label a # b"
call /Canvas/Panel SetActive true
expect-active /Canvas/Panel/CloseButton true
press /Canvas/Panel/CloseButton
static ScriptStatics.Level 3
static ScriptStatics.Speed 1.5
static ScriptStatics.Flag true
static ScriptStatics.Name "Ann"
expect-static ScriptStatics.Level 3
expect-static ScriptStatics.Speed 1.5
expect-static ScriptStatics.Flag true
expect-static ScriptStatics.Name "Ann"
pref-int Coins 7
pref-str Hero "Zed \\ the \"Brave\""
expect-pref Coins 7
expect-pref Hero "Zed \\ the \"Brave\""
timescale 0.5
expect-timescale 0.5
frames 2
wait 0.1
print-log
print-prefs
)");
    EXPECT_EQ(rc, 0) << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(runner.failure(), "");
    // PlayButton adds 1, call Add 2 adds 2 and CloseButton adds 1.
    EXPECT_EQ(Probe()->hits, 4);
    EXPECT_EQ(Probe()->label, "a # b");
    EXPECT_EQ(ScriptStatics::Level, 3);
    EXPECT_FLOAT_EQ(ScriptStatics::Speed, 1.5f);
    EXPECT_TRUE(ScriptStatics::Flag);
    EXPECT_EQ(ScriptStatics::Name, "Ann");
    EXPECT_EQ(store.GetInt("Coins"), 7);
    // Reading the script takes the escapes away, so the store holds plain quotes and one
    // backslash; print-prefs puts them back, as the check of out below shows.
    EXPECT_EQ(store.GetString("Hero"), R"(Zed \ the "Brave")");
    EXPECT_FLOAT_EQ(world.clock.timeScale, 0.5f);
    EXPECT_NE(out.str().find("probe hit 1\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Coins = 7\nHero = \"Zed \\\\ the \\\"Brave\\\"\"\n"),
              std::string::npos)
        << out.str();
}

// With 0.25 s a frame, frames 2 steps 2 frames, wait 1 steps 4 and wait 0 none: 6 frames, or 1.5 s
// unscaled. Game time runs at half of that, 0.75 s.
TEST_F(ScriptTest, FramesAndWaitStepSimulatedTime) {
    runner.SetFrameDelta(0.25f);
    ASSERT_EQ(Run("timescale 0.5\nframes 2\nwait 1\nwait 0"), 0) << err.str();
    EXPECT_EQ(world.clock.frameCount, 6u);
    EXPECT_NEAR(world.clock.unscaledTime, 1.5, 1e-6);  // wait counts unscaled time
    EXPECT_NEAR(world.clock.time, 0.75, 1e-6);
}

TEST_F(ScriptTest, ExpectLogLooksOnlySinceThePreviousOne) {
    ASSERT_EQ(Run(R"(load Menu
press /Canvas/PlayButton
expect-no-log "label"
expect-log "probe hit 1"
expect-no-log "probe hit 1"
expect-log "probe hit 1")"),
              1);
    EXPECT_EQ(runner.failure(),
              "t.script:6: a log line containing \"probe hit 1\" since the previous expect-log, "
              "found no lines");
}

// A call takes the arguments a button wired to the same operation takes: one without an argument
// ignores any it is given, one with an argument converts it or refuses.
TEST_F(ScriptTest, CallArgumentsAreCheckedAsTheEngineChecksThem) {
    struct Case {
        const char* line;
        int hits;             // after the line
        const char* failure;  // nullptr: the line runs
    };
    // Loading Menu for each row gives a new probe with hits at 0. true becomes 1 for an int, while
    // 2.5 is refused and not rounded. On a refusal hits stays 0, so the method was not run.
    const Case cases[] = {
        {"call /Probe Hit", 1, nullptr},
        {"call /Probe Hit 3", 1, nullptr},
        {"call /Probe Hit \"x\"", 1, nullptr},
        {"call /Probe Add 2", 2, nullptr},
        {"call /Probe Add true", 1, nullptr},
        {"call /Probe Add 2.5", 0, "t.script:2: Add with an int, found 2.5"},
        {"call /Probe Add \"2\"", 0, "t.script:2: Add with an int, found \"2\""},
        {"call /Probe Label 3", 0, "t.script:2: Label with a text, found 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        err.str("");
        EXPECT_EQ(Run(std::string("load Menu\n") + c.line), c.failure ? 1 : 0) << err.str();
        EXPECT_EQ(runner.failure(), c.failure ? c.failure : "");
        EXPECT_EQ(Probe()->hits, c.hits);
    }
}

TEST_F(ScriptTest, FailuresNameTheLineAndWhatWasFound) {
    struct Case {
        const char* lines;  // the last line fails
        const char* message;
    };
    // Each row starts from a freshly loaded Menu, and in a row of two lines the first must pass.
    // Some rows tell kinds of value apart: the text "7" is not the int 7, and an empty text is not
    // 0.
    const Case cases[] = {
        {R"(expect-text /Canvas/Label "nope")",
         R"(/Canvas/Label showing "nope", found "Say \"hi\"")"},
        {"expect-active /Canvas/Panel true", "/Canvas/Panel active, found it inactive"},
        {"expect-active /Canvas/Panel/CloseButton true", "found it inactive (a parent is"},
        {R"(expect-log "never")", R"(a log line containing "never" since the previous)"},
        {"press /Canvas/PlayButton\nexpect-no-log \"probe hit\"", R"(found "probe hit 1")"},
        {"expect-pref Coins 7", "pref Coins = 7, found no value"},
        {"pref-str Coins \"7\"\nexpect-pref Coins 7", R"(pref Coins = 7, found "7")"},
        {"expect-static ScriptStatics.Level 9", "ScriptStatics.Level = 9, found 0"},
        {"expect-static ScriptStatics.Name 0", R"(ScriptStatics.Name = 0, found "")"},
        {"expect-timescale 0.5", "time scale 0.500, found 1.000"},
        {"press /Canvas/Nothing", "an object at /Canvas/Nothing, found none"},
        {"press /Canvas/Label", "a Button on /Canvas/Label, found none"},
        {"press /Canvas/LockedButton", "found it not interactable"},
        {"press /Canvas/Panel/CloseButton", "an active button at /Canvas/Panel/CloseButton"},
        {"call /Probe Jump", "an operation Jump on /Probe, found none (it has Hit, Add,"},
        {"call /Probe Add \"x\"", R"(Add with an int, found "x")"},
        {"call /Probe Add", "Add with an int, found no argument"},
        {"call @Missing Hit", "a registered behaviour type Missing, found none"},
        {"call @ScriptProbe.nope Hit", "a field nope on ScriptProbe, found none"},
        {"expect-active @ScriptProbe.label true", "ScriptProbe.label to be a reference"},
        {"static Nope.Value 1", "a registered static Nope.Value, found none"},
        {"static ScriptStatics.Level \"x\"",
         R"(of the kind of ScriptStatics.Level (now 0), found "x")"},
        {"jump 3", "a command (load, frames"},
        {"\"load\" Menu", R"(found "load")"},
        {"frames", R"("frames N", found 0 arguments)"},
        {"frames 1 2", R"("frames N", found 2 arguments)"},
        {"frames x", "a whole number of frames, 0 or more, found x"},
        {"frames -1", "a whole number of frames, 0 or more, found -1"},
        {"wait soon", "a number of seconds, 0 or more, found soon"},
        {"timescale -1", "a time scale, 0 or more, found -1"},
        {"expect-text /Canvas/Label \"open", "a closing quote, found the end of the line"},
        {R"(expect-text /Canvas/Label "a\q")", R"(after a backslash, found \q)"},
        {R"(expect-text /Canvas/Label "a"b)", "a space after the quoted text"},
        {R"(expect-text /Canvas/Label a"b")", "a quote only at the start of a word"},
        {"load Nowhere", "scene Nowhere in the scene list, found none"},
        {"expect-active /Canvas/Panel maybe", "true or false, found maybe"},
        {"pref-int Coins 1.5", "an int value, found 1.5"},
        {"pref-str Hero Zed", "a quoted text, found Zed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ScriptStatics::Level = 0;
        const std::string body = c.lines;
        const int line = 3 + static_cast<int>(std::count(body.begin(), body.end(), '\n'));
        err.str("");
        // The line after the body must not run; if it did, it would set Level to 42.
        EXPECT_EQ(Run("load Menu\n# then\n" + body + "\nstatic ScriptStatics.Level 42\n"), 1);
        const std::string prefix = "t.script:" + std::to_string(line) + ": ";
        EXPECT_EQ(runner.failure().rfind(prefix, 0), 0u) << runner.failure();
        EXPECT_NE(runner.failure().find(c.message), std::string::npos) << runner.failure();
        EXPECT_EQ(err.str(), runner.failure() + "\n");
        EXPECT_EQ(ScriptStatics::Level, 0) << "the script went on after the failure";
    }
}

// A click's scene load waits for the end of its frame, so the rest of onClick still finds the
// objects of the old scene, as it would after a real click.
TEST_F(ScriptTest, PressedLoadHappensAtTheEndOfTheFrame) {
    // GoOther comes first in onClick and Hit second, yet the hit is logged. No frames command
    // stands between press and the check of /Marker, so press itself runs its frame to the end.
    ASSERT_EQ(Run(R"(load Menu
press /Canvas/NextButton
expect-log "probe hit 1"
expect-active /Marker true
expect-no-log "missing")"),
              0)
        << err.str();
    EXPECT_EQ(world.FindScene("Menu"), nullptr);
}

TEST_F(ScriptTest, TargetsAreFoundInEveryLoadedScene) {
    ASSERT_EQ(Run("load Menu"), 0);
    // Keeps the probe through the load of Other. It then lies outside the scene loaded last, so
    // lookups by path and by type have to search further than that scene.
    engine::DontDestroyOnLoad(Obj("/Probe"));
    EXPECT_EQ(Run("load Other\nexpect-active /Probe true\ncall @ScriptProbe Hit\n"
                  "expect-log \"probe hit 1\""),
              0)
        << err.str();
    // The panel it referred to went with the old scene.
    EXPECT_EQ(Run("expect-active @ScriptProbe.target false"), 1);
    EXPECT_NE(runner.failure().find("ScriptProbe.target on /Probe to refer to an object, found "
                                    "it empty"),
              std::string::npos)
        << runner.failure();
}

// Fields read back as the scene file writes them, whatever the behaviour's C++ type.
TEST_F(ScriptTest, PositionsAndFieldsReadBackAsTheSceneWritesThem) {
    // The probe is 0.2 away from the first expect-near point, inside the 0.25 allowed. The second
    // allows 0, so a distance equal to the tolerance passes.
    ASSERT_EQ(Run(R"(load Menu
print-position /Probe
expect-near /Probe 1 2 3.2 0.25
expect-near @ScriptProbe 1 2 3 0
expect-field @ScriptProbe.speed 0.15
expect-field /Probe.speed 0.1502
expect-field @ScriptProbe.label ""
expect-field /Probe.target "/Canvas/Panel"
expect-field @ScriptProbe.offset [0.5,-3,0]
call /Probe Label "x.y"
expect-field /Probe.label "x.y"
expect-field /Canvas/Label.text "Say \"hi\""
)"),
              0)
        << err.str();
    EXPECT_EQ(out.str(), "1.000 2.000 3.000\n");

    struct Case {
        const char* line;
        const char* message;
    };
    // In the first row only z differs, 4 against 3, so the distance is 1 and misses 0.5. Field
    // values must agree in kind and length: "0.15" in quotes is text, and [0.5,-3] lacks the third
    // number.
    const Case cases[] = {
        {"expect-near /Probe 1 2 4 0.5",
         "/Probe within 0.5 of 1 2 4, found 1.000 2.000 3.000, "
         "1.000 away"},
        {"expect-near /Probe 1 2 x 0.5", "a coordinate, found x"},
        {"expect-near /Probe 1 2 3 -1", "a tolerance, 0 or more, found -1"},
        {"expect-near /Nowhere 1 2 3 1", "an object at /Nowhere, found none"},
        {"expect-field /Probe.speed 0.2", "/Probe.speed = 0.2, found 0.15"},
        {"expect-field /Probe.speed \"0.15\"", R"(/Probe.speed = "0.15", found 0.15)"},
        {"expect-field /Probe.target null", R"(found "/Canvas/Panel")"},
        {"expect-field @ScriptProbe.offset [0.5,-3]", "found [0.5,-3,0]"},
        {"expect-field /Probe.nothing 1", "a field nothing on /Probe, found none"},
        {"expect-field @ScriptHidden.label 1", "a field label on @ScriptHidden, found none"},
        {"expect-field /Probe 1", "PATH.field, found /Probe"},
        {"expect-field /Probe.speed fast", "a value as a scene file writes it"},
        {"print-position /Nowhere", "an object at /Nowhere, found none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        err.str("");
        EXPECT_EQ(Run(std::string("load Menu\n") + c.line), 1);
        EXPECT_NE(runner.failure().find(c.message), std::string::npos) << runner.failure();
    }
}

TEST_F(ScriptTest, PrintPrefsListsKeysStoredBeforeTheScript) {
    engine::PrefStore file(tempDir + "/prefs.sqlite");
    file.SetInt("Old", 1);
    file.SetFloat("Volume", 0.5f);
    file.Flush();
    ScriptRunner r(world, file, out, err);
    ASSERT_EQ(r.RunText("pref-str New \"x\"\nprint-prefs", "p.script"), 0) << err.str();
    // Sorted by name and not by age: New is set last and printed first. The float is marked as
    // one, while the int and the text show their kind by how they are written.
    EXPECT_EQ(out.str(), "New = \"x\"\nOld = 1\nVolume = 0.5 (float)\n");
}

TEST_F(ScriptTest, UnreadableFileIsExitCodeTwo) {
    EXPECT_EQ(runner.RunFile(tempDir + "/none.script"), 2);
    EXPECT_NE(err.str().find("none.script: cannot read the script"), std::string::npos);
    // A folder reads as an empty stream: it once ran nothing and passed.
    EXPECT_EQ(runner.RunFile(tempDir), 2);
    EXPECT_NE(err.str().find(tempDir + ": cannot read the script (a folder)"), std::string::npos);
    // Endless input once read until the memory ran out.
    EXPECT_EQ(runner.RunFile("/dev/zero"), 2);
    EXPECT_NE(err.str().find("/dev/zero: cannot read the script (longer than 1048576 bytes)"),
              std::string::npos)
        << err.str();
}

TEST_F(ScriptTest, AScriptFromAPipeRuns) {
    const std::string fifo = tempDir + "/piped.script";
    // Asserted before the thread starts, because leaving the test with a thread still unjoined
    // would end the whole program.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for writing blocks until a reader opens it, so the writer needs a thread of
    // its own. The temporary stream closes at once, which gives the reader its end of file.
    std::thread writer([&] { std::ofstream(fifo) << "frames 2\n"; });
    EXPECT_EQ(runner.RunFile(fifo), 0) << err.str();
    writer.join();
}

TEST_F(ScriptTest, TheFrameLimitStopsARunBeforeItSteps) {
    runner.SetFrameLimit(100);
    const uint64_t before = world.clock.frameCount;
    // frames 60 and wait 0.5, which is 30 frames at the default 1/60 s, make 90. The next 11 would
    // make 101, so that line is refused whole and the clock stays at 90.
    EXPECT_EQ(Run("frames 60\nwait 0.5\nframes 11"), 1);
    EXPECT_EQ(world.clock.frameCount - before, 90u);
    EXPECT_EQ(runner.failure(),
              "t.script:3: at most 100 frames in this run, found 11 more after 90");
    // At 60 frames a second this asks for 6000000000 frames, more than a 32-bit counter holds, and
    // it must still be refused with no step taken.
    EXPECT_EQ(Run("wait 100000000"), 1) << "a fresh run, still far past the limit";
    EXPECT_EQ(world.clock.frameCount - before, 90u);
}

}  // namespace
}  // namespace app
