#pragma once
// The audio source and animator of an object, for mission code that may meet objects without
// them: an object with no such component (or no object at all) is skipped.

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/game_object.h"

namespace game {

bool HasAudioSource(const engine::GameObject* g);
void AudioPlay(engine::GameObject* g);
void AudioStop(engine::GameObject* g);
void AudioPlayOneShot(engine::GameObject* g, const engine::AudioClipRef& clip);
void AudioSetLoop(engine::GameObject* g, bool loop);
void AudioSetEnabled(engine::GameObject* g, bool enabled);
void AnimatorSetTrigger(engine::GameObject* g, const std::string& trigger);

// The active object tagged "MainCamera", or nullptr.
engine::GameObject* MainCamera();

}  // namespace game

namespace game {

// Activates or deactivates the referenced object; a reference left empty in the scene is skipped.
inline void SetShown(const engine::Ref<engine::GameObject>& r, bool active) {
    if (engine::GameObject* g = r.get()) g->SetActive(active);
}

}  // namespace game
