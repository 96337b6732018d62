// The mission scene fixture (mission_fixture.h); the tests live beside it.

#include "game/mission/mission_fixture.h"

#include <fmt/format.h>

#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/services/services.h"
#include "platform/ui/widgets.h"

namespace mission_test {

// Builds one objective of type "Secure" per path, in the given order, each with a single object
// and DisableOnNext set. No paths give an empty "All" list. The paths go in unescaped, so they
// must not contain quotes or backslashes.
std::string Checkpoints(const std::vector<std::string>& paths) {
    std::string out = "{\"All\": [";
    for (size_t i = 0; i < paths.size(); ++i)
        out += fmt::format(
            "{}{{\"type\": \"Secure\", \"AsociatedObjects\": [{{\"DisableOnNext\": "
            "true, \"AObject\": \"{}\"}}]}}",
            i ? ", " : "", paths[i]);
    return out + "]}";
}

// Repeats the same level 13 times in one JSON array, so a test can choose a mission index from 0
// to 12 and meet the same objectives.
std::string EveryMission(const std::string& level) {
    std::string out = "[";
    for (int i = 0; i < 13; ++i) out += (i ? ", " : "") + level;
    return out + "]";
}

namespace {

// ALL_OBJECTIVES and INTRO_ACTIVE are bare placeholders, so the text is not valid JSON until
// LoadMission has filled both. The components refer to the panels by path: renaming an object here
// means changing those strings and the tests that look it up.
constexpr const char* kScene = R"({"name": "Mission", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "components": [
    {"type": "AudioSource", "clip": "music", "loop": true, "playOnAwake": false}]},
  {"name": "GameController", "tag": "GameController", "components": [
    {"type": "GameManager_LS3", "PlayButton": "/UI/PlayButton", "CAdd": "/UI/CAdd",
     "obj1": "/UI/Controls", "Controls": "/UI/Controls"},
    {"type": "ObjectiveHandler_LS3", "AllObjectives": ALL_OBJECTIVES, "toFade": "/UI/Banner",
     "enemytext": "/UI/Enemies", "lastcheckpointtext": "/UI/Hint/Text",
     "objectivetext": "/UI/Objective"}]},
  {"name": "Dialogs", "components": [{"type": "AudioSource", "playOnAwake": false},
    {"type": "GameDialogs_LS3", "successPanel": "/UI/Success", "failedPanel": "/UI/Failed",
     "pausedPanel": "/UI/Paused", "GameControls": "/UI/Controls/Game", "RateUsPanel": "/UI/Rate",
     "PauseBtn": "/UI/Pause", "mobileControls": "/UI/Controls/Touch", "lvlComplete": "success",
     "lvlFail": "fail", "buttonSound": "button"}]},
  {"name": "UI", "children": [
    {"name": "PlayButton", "active": false}, {"name": "CAdd", "active": false},
    {"name": "Controls", "children": [{"name": "Game", "active": false},
                                      {"name": "Touch", "active": false}]},
    {"name": "Pause", "active": false}, {"name": "Success", "active": false},
    {"name": "Failed", "active": false}, {"name": "Paused", "active": false},
    {"name": "Rate", "active": false},
    {"name": "Banner", "active": false, "components": [{"type": "Image", "color": [1, 1, 1, 0]}]},
    {"name": "Enemies", "components": [{"type": "Text"}]},
    {"name": "Objective", "components": [{"type": "Text"}]},
    {"name": "Hint", "active": false, "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
    {"name": "Clock", "components": [{"type": "Text"}]},
    {"name": "TimeUp", "components": [{"type": "Text"}]}]},
  {"name": "Level", "children": [
    {"name": "CP1", "active": false, "components": [{"type": "CheckPoint"}]},
    {"name": "CP2", "active": false, "components": [{"type": "CheckPoint"}]},
    {"name": "CP3", "active": false, "components": [{"type": "CheckPoint"}]},
    {"name": "CP4", "active": false, "components": [{"type": "CheckPoint"}]},
    {"name": "E1", "active": false}, {"name": "E2", "active": false},
    {"name": "E3", "active": false}, {"name": "Door"}]},
  {"name": "Intro", "active": INTRO_ACTIVE, "components": [{"type": "LevelIntro"}]}]})";

// Replaces the first occurrence only. `what` has to be present: otherwise find returns npos and
// replace throws std::out_of_range. The string is taken by value, so kScene itself stays a
// template for the next load.
std::string Replace(std::string s, const std::string& what, const std::string& with) {
    s.replace(s.find(what), what.size(), with);
    return s;
}

}  // namespace

MissionTest::MissionTest() {
    // The preference store is passed by address and remains a member of the fixture, so it has to
    // be withdrawn before the fixture's members go.
    engine::PlayerPrefs::Use(&prefs);
    // The fixture keeps its own shared pointers to the fakes, which is how HostCalls can read what
    // was recorded.
    engine::Services::Provide<engine::HostActivity>(host);
    engine::Services::Provide<engine::StoreLinks>(links);
    // Added in the constructor, ahead of whatever a test adds, because LoadMission counts on these
    // two holding the first build indices.
    AddScene("MainMenu_LS3", R"({"name": "MainMenu_LS3", "objects": [{"name": "Menu"}]})");
    AddScene("PlayerSelection_LS3",
             R"({"name": "PlayerSelection_LS3", "objects": [{"name": "Selection"}]})");
}

MissionTest::~MissionTest() {
    // A destructor's body runs before its members are destroyed, so the global pointer is cleared
    // while `prefs` still exists.
    engine::PlayerPrefs::Use(nullptr);
    engine::Services::Reset();
}

// With buildIndex 2 no filler is added; with 4, Filler2 and Filler3 take indices 2 and 3 and the
// mission follows them.
void MissionTest::LoadMission(const std::string& all, int buildIndex, bool introActive) {
    // The two menu scenes hold build indices 0 and 1.
    for (int i = 2; i < buildIndex; ++i) AddScene(fmt::format("Filler{}", i), R"({"objects": []})");
    // The objectives go in first, then the intro flag; objectives containing the text INTRO_ACTIVE
    // would catch the second replacement, since they stand earlier in the scene.
    std::string json = Replace(Replace(kScene, "ALL_OBJECTIVES", all), "INTRO_ACTIVE",
                               introActive ? "true" : "false");
    ASSERT_NE(LoadSceneJson("Mission", json), nullptr);
}

void MissionTest::StartHeld(const std::string& all, int buildIndex) {
    LoadMission(all, buildIndex);
    // One frame with the intro still inactive lets the other components start first; enabling the
    // intro afterwards is what starts the objectives and holds the game.
    Frames(1);
    Obj("/Intro")->SetActive(true);
}

void MissionTest::StartPlaying(const std::string& all, int buildIndex) {
    StartHeld(all, buildIndex);
    // Calls the manager directly in place of a tap on the button, then steps one frame so the
    // released game has run once before the test looks at it.
    GM()->StartGame();
    Frames(1);
}

engine::AudioSource* MissionTest::Audio(const std::string& path) {
    return Obj(path)->GetComponent<engine::AudioSource>();
}

std::vector<std::string> MissionTest::Plays(const std::string& path) {
    std::vector<std::string> out;
    // The mixer's list covers the whole world, so it is filtered by source path; the order of the
    // requests is kept.
    for (const engine::AudioPlay& p : engine::AudioMixer::Of(world)->played())
        if (p.source == path)
            out.push_back((p.kind == engine::AudioPlay::Kind::OneShot ? "PlayOneShot " : "Play ") +
                          p.clip);
    return out;
}

int MissionTest::Stops(const std::string& path) {
    int n = 0;
    // The comparison yields 0 or 1, so adding it counts the matches.
    for (const std::string& s : engine::AudioMixer::Of(world)->stopped()) n += s == path;
    return n;
}

// Compares the whole entry, prefix included: "PlayOneShot fire" does not count a "Play fire" from
// the same source.
int MissionTest::Count(const std::string& path, const std::string& play) {
    int n = 0;
    for (const std::string& p : Plays(path)) n += p == play;
    return n;
}

std::string MissionTest::TextOf(const std::string& path) {
    return Obj(path)->GetComponent<engine::Text>()->text;
}

int MissionTest::HostCalls(const std::string& method) const {
    int n = 0;
    for (const auto& c : host->calls) n += c.method == method;
    return n;
}

}  // namespace mission_test
