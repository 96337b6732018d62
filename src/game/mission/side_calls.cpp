/*
 * Wraps component lookups so that mission code can drive sound and animation without checking each
 * object first. The audio calls share SourceOf, which gives null for a missing object or source,
 * and the call then ends quietly.
 */
#include "game/mission/side_calls.h"

#include "platform/anim/animator.h"

namespace game {
namespace {

engine::AudioSource* SourceOf(const engine::GameObject* g) {
    return g ? g->GetComponent<engine::AudioSource>() : nullptr;
}

}  // namespace

bool HasAudioSource(const engine::GameObject* g) {
    return SourceOf(g) != nullptr;
}
void AudioPlay(engine::GameObject* g) {
    if (auto* s = SourceOf(g)) s->Play();
}
void AudioStop(engine::GameObject* g) {
    if (auto* s = SourceOf(g)) s->Stop();
}
void AudioPlayOneShot(engine::GameObject* g, const engine::AudioClipRef& clip) {
    // The clip is checked too, so an unassigned sound is skipped.
    if (auto* s = SourceOf(g); s && clip) s->PlayOneShot(clip);
}
void AudioSetLoop(engine::GameObject* g, bool loop) {
    if (auto* s = SourceOf(g)) s->loop = loop;
}
void AudioSetEnabled(engine::GameObject* g, bool enabled) {
    if (auto* s = SourceOf(g)) s->SetEnabled(enabled);
}
void AnimatorSetTrigger(engine::GameObject* g, const std::string& trigger) {
    if (auto* a = g ? g->GetComponent<engine::Animator>() : nullptr) a->SetTrigger(trigger);
}

// Searched anew on each call, so no pointer outlives a scene change.
engine::GameObject* MainCamera() {
    return engine::GameObject::FindWithTag("MainCamera");
}

}  // namespace game
