#pragma once
// Audio sources and animators belong to platform layers this library does not link. Mission
// code reaches them through their reflected type and operation names; an object without such a
// component (or a build without the layer, as in headless tests) is skipped.
//
//   audio type: operations Play(), Stop(), PlayOneShot(text clip), SetLoop(bool)
//   animator type: operation SetTrigger(text name)

#include <string>

#include "platform/core/game_object.h"

namespace game {

struct SideCalls {
    static std::string audioType;     // "AudioSource"
    static std::string animatorType;  // "Animator"
};

bool HasAudioSource(const engine::GameObject* g);
void AudioPlay(engine::GameObject* g);
void AudioStop(engine::GameObject* g);
void AudioPlayOneShot(engine::GameObject* g, const std::string& clip);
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
