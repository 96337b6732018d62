// The pilot in the rescue scene: it presses play, watches the cut-scenes, follows the pointer over
// the hero's head to whatever it points at, and sprays (the controls' spray, as the key does)
// while it stands where the pointer points and the spray button shows.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/pilot.h"
#include "frontend/global_scripts.h"
#include "game/mission/game_dialogs.h"
#include "game/mission/game_manager.h"
#include "game/rescue/rescue_controller.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"
#include "props/motion.h"

namespace app {

using engine::GameObject;

namespace {

bool Visible(const GameObject* g) {
    return g && g->activeInHierarchy();
}

game::RescueController* Controller() {
    GameObject* g = GameObject::FindWithTag("GameController");
    return g ? g->GetComponent<game::RescueController>() : nullptr;
}

// What the pointer over the hero's head points at, when it shows and points at something shown.
GameObject* Pointed(const game::RescueController& rc) {
    GameObject* arrow = rc.Arrow.get();
    const auto* pod = arrow ? arrow->GetComponent<props::TargetPod>() : nullptr;
    if (!Visible(arrow) || !pod) return nullptr;
    GameObject* target = pod->arrowTarget.get();
    return Visible(target) ? target : nullptr;
}

// How near the spot the pointer marks the hero sprays from.
constexpr float kSprayReach = 1.2f;
// A press of the spray at most this often (game seconds): the spray runs 5 s, a press meanwhile
// is ignored, as a player's would be.
constexpr double kSprayGap = 1.0;

}  // namespace

bool Pilot::RescueResult() {
    game::GameDialogs_LS3* dialogs = game::GameDialogs_LS3::instance.get();
    if (!dialogs || !game::GameManager_LS3::instance) return true;
    if (finishedAt_ >= 0) {
        if (world_.clock.unscaledTime - finishedAt_ > 1.0) {
            done_ = true;
            return true;
        }
        GameObject* panel =
            outcome_ == Outcome::Won ? dialogs->successPanel.get() : dialogs->failedPanel.get();
        const char* next = outcome_ == Outcome::Won ? "NextButton" : "MainButton";
        if (panel && panel->transform()->Find(next))
            (void)Click(panel->transform()->Find(next)->gameObject());
        return true;
    }
    if (GameObject* rate = dialogs->RateUsPanel.get(); Visible(rate)) {
        if (engine::Transform* later = rate->transform()->Find("LaterButton"))
            (void)Click(later->gameObject());
        return true;
    }
    if (Visible(dialogs->successPanel.get())) {
        Finish(Outcome::Won);
        return true;
    }
    if (Visible(dialogs->failedPanel.get())) {
        Finish(Outcome::Lost);
        return true;
    }
    return false;
}

void Pilot::Rescue() {
    if (RescueResult()) return;
    game::GameManager_LS3* gm = game::GameManager_LS3::instance.get();
    if (!playing_) {
        if (Visible(gm->PlayButton.get())) {
            pressedPlay_ = Click(gm->PlayButton.get()) || pressedPlay_;
            return;
        }
        if (!pressedPlay_ || world_.clock.timeScale == 0.f) return;
        playing_ = true;
        playStart_ = GameTime();
        // The longest rescue, the fire's, takes a few minutes in its slow motion.
        const double until = world_.clock.unscaledTime + 600.0;
        timeLimit_ = timeLimit_ < 0 ? until : std::min(timeLimit_, until);
        Say(fmt::format("play pressed, rescue {}", frontend::GlobalScripts::CurrLevelIndex));
    }
    if (world_.clock.timeScale == 0.f) return;
    game::RescueController* rc = Controller();
    if (!rc) return;
    Look();
    RescueReport();
    GameObject* hero = hero_;
    // A cut-scene shows: watch it.
    if (!hero || Visible(rc->SmoothCamera.get())) return;
    GameObject* target = Pointed(*rc);
    if (!target) return;
    const glm::vec3 at = hero->transform()->position();
    const glm::vec3 goal = target->transform()->position();
    const float far = std::hypot(goal.x - at.x, goal.z - at.z);
    if (Visible(GameObject::Find("/Canvas/GameUI/HUD/SprayButton")) && far < kSprayReach) {
        if (GameTime() - lastSpray_ >= kSprayGap) {
            next_.spray.pressed = true;
            lastSpray_ = GameTime();
        }
        return;
    }
    Walk(goal, at, true);
}

void Pilot::RescueReport() {
    const double t = GameTime() - playStart_;
    game::RescueController* rc = Controller();
    if (!rc) return;
    const bool cut = Visible(rc->SmoothCamera.get());
    if (cut != inCutScene_) {
        Say(fmt::format("cut-scene {} at {:.1f} s", cut ? "starts" : "ends", t));
        inCutScene_ = cut;
    }
    if (const GameObject* target = Pointed(*rc); target && !cut && target->handle() != heading_) {
        heading_ = target->handle();
        Say(fmt::format("heading for {} at {:.1f} s", target->name, t));
    }
    if (rc->totalfirecount > reportedSprays_) {
        Say(fmt::format("spray {} at {:.1f} s", rc->totalfirecount, t));
        reportedSprays_ = rc->totalfirecount;
    }
    if (t >= nextClockLine_) {
        const engine::Text* clock = rc->timecountdown.get();
        Say(fmt::format("time left {} at {:.1f} s",
                        clock && !clock->text.empty() ? clock->text : "(no countdown)", t));
        nextClockLine_ += 30.0;
    }
}

}  // namespace app
