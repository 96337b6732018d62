#pragma once
// The front-end screens in small scenes: the build list in the game's order (menu, character
// selection, mission selection, gameplay), an in-memory store, recording fakes for the host
// activity and the store links, and the silent mixer's record of clicks.

#include <memory>
#include <string>
#include <vector>

#include "platform/prefs/pref_store.h"
#include "platform/services/host_activity.h"
#include "platform/services/store_links.h"
#include "support/world_fixture.h"

namespace frontend_test {

class FrontendTest : public testing_support::WorldTest {
  protected:
    FrontendTest();
    ~FrontendTest() override;

    // Registers the four scenes of the road (build indices 0 … 3) with `json` as the one named
    // `name`, and loads it.
    void Open(const std::string& name, const std::string& json);
    std::string ActiveScene() const;
    int HostCalls(const std::string& method) const;
    // One-shots played through the source at `path`.
    int Clicks(const std::string& path);
    bool Shown(const std::string& path) { return Obj(path)->activeSelf(); }
    std::string TextOf(const std::string& path);

    engine::PrefStore prefs = engine::PrefStore::InMemory();
    std::shared_ptr<engine::RecordingHostActivity> host =
        std::make_shared<engine::RecordingHostActivity>();
    std::shared_ptr<engine::RecordingStoreLinks> links =
        std::make_shared<engine::RecordingStoreLinks>();
};

}  // namespace frontend_test
