#pragma once
// Small behaviours that wire screens together from scene files, before the game's own
// managers exist: timed scene changes and buttons that load a scene.

#include <string>

#include "platform/core/game_object.h"

namespace app {

// Loads `scene` (by name) once `delay` seconds of game time have passed since it started.
class SceneLoadTimer : public engine::Behaviour {
  public:
    std::string scene;
    float delay = 1.f;

    void Start() override;
    void Load();
};

// The target of a button's onClick: Load() loads `scene`, single.
class LoadSceneButton : public engine::Behaviour {
  public:
    std::string scene;

    void Load();
};

// Like LoadSceneButton, but first sets the registered static `staticName` (e.g. the mission
// index the level scene reads) to `value`. An unknown static loads nothing: the level would
// start with whatever index was left over.
class LoadMissionButton : public engine::Behaviour {
  public:
    std::string staticName;
    int value = 0;
    std::string scene;

    void Load();
    // Sets the static only, for a button whose next call loads the scene its own way.
    void Set();

  private:
    [[nodiscard]] bool SetStatic();
};

}  // namespace app
