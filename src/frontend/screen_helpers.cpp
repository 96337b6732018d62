/*
 * Stateless helpers for menu screens: a click sound, scene loading relative to the active scene,
 * and level unlocking. OpenUnlockCount brings the stored count into range and returns it, and
 * UnlockButtons takes such a count and opens that many entries. Missing scenes, clips, components
 * and list entries are skipped without an error.
 */
#include "frontend/screen_helpers.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/widgets.h"

namespace frontend {

void PlayClick(engine::Behaviour& self, const engine::AudioClipRef& clip) {
    if (!clip) return;
    if (auto* source = self.GetComponent<engine::AudioSource>()) source->PlayOneShot(clip);
}

void LoadSceneByStep(int step) {
    engine::Scene* active = engine::SceneManager::GetActiveScene();
    if (!active) return;
    const int to = active->buildIndex() + step;
    if (to < 0 || to >= engine::SceneManager::sceneCountInBuildSettings()) {
        engine::Debug::LogError(
            fmt::format("No scene at build index {} (from {})", to, active->name()));
        return;
    }
    engine::SceneManager::LoadScene(to);
}

void SetAllShown(const std::vector<engine::Ref<engine::GameObject>>& list, bool active) {
    for (const auto& r : list) SetShown(r, active);
}

int OpenUnlockCount(const PrefKey& key, int cap, std::string_view label) {
    engine::Debug::Log(fmt::format("{}{}", label, key.GetInt()));
    // Each check rereads the store, so the second sees what the first wrote. With a cap of 5, a
    // stored 0 becomes 1, 9 becomes 5, and 3 is returned as it was.
    if (key.GetInt() <= 0) key.SetInt(1);
    if (key.GetInt() >= cap) key.SetInt(cap);
    return key.GetInt();
}

void UnlockButtons(const std::vector<engine::Ref<engine::GameObject>>& levels, int open) {
    const int n = std::min(open, static_cast<int>(levels.size()));
    for (int i = 0; i < n; ++i) {
        engine::GameObject* g = levels[i].get();
        if (!g) continue;
        if (auto* b = g->GetComponent<engine::Button>()) b->interactable = true;
        if (g->transform()->childCount() > 0)
            g->transform()->GetChild(0)->gameObject()->SetActive(false);
    }
}

}  // namespace frontend
