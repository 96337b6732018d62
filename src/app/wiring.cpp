/*
 * Three behaviours end in the same scene load: one after a delayed Invoke, one straight from its
 * call, and one only once a registered static has taken its value.
 */
#include "app/wiring.h"

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"

namespace app {

void SceneLoadTimer::Start() {
    Invoke("Load", delay);
}

void SceneLoadTimer::Load() {
    engine::SceneManager::LoadScene(scene);
}

void LoadSceneButton::Load() {
    engine::SceneManager::LoadScene(scene);
}

// False, with a log line, both when the name is not registered and when the static refuses the
// value. Load then stays on the current scene, while Set ignores the result.
bool LoadMissionButton::SetStatic() {
    engine::StaticInfo* s = engine::Registry::Get().FindStatic(staticName);
    if (!s) {
        engine::Log::Loud(fmt::format("LoadMissionButton on {}: no registered static \"{}\"",
                                      transform()->path(), staticName));
        return false;
    }
    if (!s->set(value)) {
        engine::Log::Loud(fmt::format("LoadMissionButton on {}: static \"{}\" does not take {}",
                                      transform()->path(), staticName, value));
        return false;
    }
    return true;
}

void LoadMissionButton::Load() {
    if (SetStatic()) engine::SceneManager::LoadScene(scene);
}

void LoadMissionButton::Set() {
    (void)SetStatic();
}

REFLECT(SceneLoadTimer, fields(scene, delay), methods(Load))
REFLECT(LoadSceneButton, fields(scene), methods(Load))
REFLECT(LoadMissionButton, fields(staticName, value, scene), methods(Load, Set))

}  // namespace app
