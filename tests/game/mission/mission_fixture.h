#pragma once
// A small gameplay scene for the mission behaviours: the game flow, the tracker and the dialogs
// with their panels, a main camera, checkpoints and targets, recording fakes for the host
// activity and the store, an in-memory preference store, and real audio sources (their silent
// mixer records what they were asked).

#include <memory>
#include <string>
#include <vector>

#include "frontend/global_scripts.h"
#include "game/mission/game_dialogs.h"
#include "game/mission/game_manager.h"
#include "game/mission/objective_handler.h"
#include "platform/audio/audio.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/host_activity.h"
#include "platform/services/store_links.h"
#include "support/world_fixture.h"

namespace mission_test {

// One mission's objectives as scene JSON: a list of {"type", "AsociatedObjects"} entries.
std::string Checkpoints(const std::vector<std::string>& paths);
// `level` for every mission index 0 to 12.
std::string EveryMission(const std::string& level);

class MissionTest : public testing_support::WorldTest {
  protected:
    MissionTest();
    ~MissionTest() override;

    // Loads the scene with `allObjectives` as build index `buildIndex` (2 or more: the menu
    // scenes come first; empty scenes fill the gap).
    void LoadMission(const std::string& allObjectives, int buildIndex = 2,
                     bool introActive = false);
    // Intro enabled after the first frame: objectives started, game held.
    void StartHeld(const std::string& allObjectives, int buildIndex = 2);
    // ... and the play button tapped.
    void StartPlaying(const std::string& allObjectives, int buildIndex = 2);

    game::GameManager_LS3* GM() { return game::GameManager_LS3::instance.get(); }
    game::GameDialogs_LS3* Dialogs() { return game::GameDialogs_LS3::instance.get(); }
    game::ObjectiveHandler_LS3* Tracker() { return game::ObjectiveHandler_LS3::instance.get(); }
    engine::AudioSource* Audio(const std::string& path);
    // What the silent mixer was asked to play from the source at `path`: "Play <clip>" and
    // "PlayOneShot <clip>", in order; how often it was told to stop; how often `play` is listed.
    std::vector<std::string> Plays(const std::string& path);
    int Stops(const std::string& path);
    int Count(const std::string& path, const std::string& play);
    bool Active(const std::string& path) { return Obj(path)->activeSelf(); }
    std::string TextOf(const std::string& path);
    int HostCalls(const std::string& method) const;

    engine::PrefStore prefs = engine::PrefStore::InMemory();
    std::shared_ptr<engine::RecordingHostActivity> host =
        std::make_shared<engine::RecordingHostActivity>();
    std::shared_ptr<engine::RecordingStoreLinks> links =
        std::make_shared<engine::RecordingStoreLinks>();
};

}  // namespace mission_test
