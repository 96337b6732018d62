/*
 * Makes the pause key press the mission's own buttons, so a key and a click run the same handlers.
 * The mission's state is read afresh from the dialogs singleton and from what is shown; nothing is
 * stored here. DesktopPlayFrame handles the key before it sets the pointer capture, so the capture
 * is decided on what the press left behind.
 */
#include "app/desktop_play.h"

#include "game/combat/hero_controller.h"
#include "game/mission/game_dialogs.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/window.h"
#include "platform/ui/widgets.h"

namespace app {

namespace {

bool Shown(const engine::GameObject* g) {
    return g && g->activeInHierarchy();
}

// The first button under `g` wired to `method`.
engine::Button* ButtonCalling(engine::GameObject* g, std::string_view method) {
    if (auto* b = g->GetComponent<engine::Button>())
        for (const engine::PersistentCall& c : b->onClick.calls)
            if (c.method == method) return b;
    for (engine::Transform* child : g->transform()->children())
        if (engine::Button* b = ButtonCalling(child->gameObject(), method)) return b;
    return nullptr;
}

}  // namespace

bool MissionPlaying() {
    const game::GameDialogs_LS3* d = game::GameDialogs_LS3::instance.get();
    // The clock must run as well as the button show: a held start at time scale 0 does not count
    // as playing.
    return d && engine::World::current().clock.timeScale > 0.f && Shown(d->PauseBtn.get()) &&
           !Shown(d->pausedPanel.get());
}

bool MissionPaused() {
    const game::GameDialogs_LS3* d = game::GameDialogs_LS3::instance.get();
    return d && Shown(d->pausedPanel.get());
}

bool PressPauseKey() {
    const game::GameDialogs_LS3* d = game::GameDialogs_LS3::instance.get();
    if (!d) return false;
    // The panel is asked first because MissionPlaying is false while it is up, and the key would
    // otherwise never reach the resume button.
    if (engine::GameObject* panel = d->pausedPanel.get(); Shown(panel)) {
        engine::Button* resume = ButtonCalling(panel, "OnTapResume");
        return resume && resume->Press();
    }
    if (!MissionPlaying()) return false;
    auto* pause = d->PauseBtn->GetComponent<engine::Button>();
    return pause && pause->Press();
}

void DesktopPlayFrame(engine::Window& window) {
    if (engine::Input::GetButtonDown("Pause")) (void)PressPauseKey();
    // Touch mode plays with the pointer on its on-screen controls.
    window.SetPointerCaptured(!window.paused() && MissionPlaying() &&
                              !game::BasicBehaviour::Touch_controlls);
}

}  // namespace app
