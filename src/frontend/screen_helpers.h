#pragma once
// What the front-end screens share: the click sound through the behaviour's own audio source,
// scene steps by build index, shown and hidden references, the unlock count read at creation.

#include <string_view>
#include <vector>

#include "frontend/saved_progress.h"
#include "platform/audio/audio.h"
#include "platform/core/game_object.h"

namespace frontend {

// Plays `clip` once through the AudioSource of `self`'s object; skipped when it has none or the
// scene left the clip out.
void PlayClick(engine::Behaviour& self, const engine::AudioClipRef& clip);

// Loads the scene `step` build indices from the active one (±1). A step past either end of the
// build list is logged and loads nothing.
void LoadSceneByStep(int step);

// Activates or deactivates a referenced object; a reference left empty is skipped.
inline void SetShown(const engine::Ref<engine::GameObject>& r, bool active) {
    if (engine::GameObject* g = r.get()) g->SetActive(active);
}
void SetAllShown(const std::vector<engine::Ref<engine::GameObject>>& list, bool active);

// The unlock count of a selection screen at creation: reads `key`, logs `label` and the value,
// stores 1 for a value of at most 0, then the cap for one of at least `cap`; returns what is
// stored.
int OpenUnlockCount(const PrefKey& key, int cap, std::string_view label);

// The unlock loop of every selection screen: buttons 0 … open − 1 of `levels` made interactable
// with their first child (the lock overlay) hidden; never past the end of the list.
void UnlockButtons(const std::vector<engine::Ref<engine::GameObject>>& levels, int open);

}  // namespace frontend
