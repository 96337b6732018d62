#pragma once
// A behaviour that writes every callback it gets to a shared journal, for order tests.

#include <string>
#include <vector>

#include "platform/core/world.h"

namespace testing_support {

std::vector<std::string>& Journal();

class Recorder : public engine::Behaviour {
  public:
    std::string label = "r";
    int count = 0;
    engine::Ref<engine::GameObject> other;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnGUI() override { Note("OnGUI"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }

    // Operations for timed calls and routines.
    void Ping() {
        ++count;
        Note("Ping");
    }
    void Add(int n) { count += n; }
    engine::Routine Tick();
    engine::Routine PingTimes(int n);

    void Note(const std::string& what) { Journal().push_back(label + ":" + what); }
};

}  // namespace testing_support
