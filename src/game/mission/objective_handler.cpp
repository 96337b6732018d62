/*
 * Advances a mission's objectives through a counter and a banner fade. InitObjeiveMech opens the
 * first objective; after that a checkpoint calls Progressed directly, while EnemyKilled calls it
 * when the enemy count runs out. Progressed raises the counter at once, but the objects are
 * swapped later, when Update finds the banner fully opaque and calls HandOver. Passing the last
 * objective starts no fade and reports the win to the game manager instead.
 */
#include "game/mission/objective_handler.h"

#include <algorithm>

#include "frontend/global_scripts.h"
#include "game/mission/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace game {

engine::Ref<ObjectiveHandler_LS3> ObjectiveHandler_LS3::instance;

void ObjectiveHandler_LS3::Awake() {
    instance = this;
}

void ObjectiveHandler_LS3::Start() {
    // The intro may start the objectives before this first frame; the mission it took then
    // stays, or the tracker would restart on another mission's objects.
    if (missionTaken_) return;
    Started = false;
    TakeMission();
}

// The index is copied once, so a later change to CurrLevelIndex does not move the running tracker
// to another mission.
void ObjectiveHandler_LS3::TakeMission() {
    currentLevel = frontend::GlobalScripts::CurrLevelIndex;
    missionTaken_ = true;
}

// The pointer leads into AllObjectives and is valid only while that vector is not resized.
std::vector<Objective>* ObjectiveHandler_LS3::Objectives() {
    if (currentLevel < 0 || currentLevel >= static_cast<int>(AllObjectives.size())) {
        engine::Debug::LogError(
            fmt::format("ObjectiveHandler_LS3: no objectives for mission {}", currentLevel));
        return nullptr;
    }
    return &AllObjectives[static_cast<size_t>(currentLevel)].All;
}

void ObjectiveHandler_LS3::Activate(const Objective& o) {
    for (const AssociatedObject& a : o.AsociatedObjects)
        if (a.AObject) a.AObject->SetActive(true);
}

// Counts the entries of a Kill objective, including those whose object reference is empty. Other
// types leave the previous count and its text untouched.
void ObjectiveHandler_LS3::SetEnemies(const Objective& o) {
    if (o.type != ObjectiveTypes::Kill) return;
    Enemies = static_cast<int>(o.AsociatedObjects.size());
    if (enemytext) enemytext->text = std::to_string(Enemies);
}

// Resets the counter, so a second call begins the mission again at its first objective. The
// enemies are counted before ShowObjective because the Kill line prints their number.
void ObjectiveHandler_LS3::InitObjeiveMech() {
    if (!missionTaken_) TakeMission();
    Started = true;
    Progress = 0;
    std::vector<Objective>* all = Objectives();
    if (!all || all->empty()) return;
    SetEnemies(all->front());
    Activate(all->front());
    ShowObjective();
}

std::string ObjectiveHandler_LS3::ObjectiveLine() {
    // The range is checked here rather than through Objectives(), which would log an error for a
    // state that is normal outside a mission.
    if (!Started || currentLevel < 0 || currentLevel >= static_cast<int>(AllObjectives.size()))
        return "";
    const std::vector<Objective>& all = AllObjectives[static_cast<size_t>(currentLevel)].All;
    if (Progress < 0 || Progress >= static_cast<int>(all.size())) return "";
    std::string what;
    switch (all[static_cast<size_t>(Progress)].type) {
        case ObjectiveTypes::Secure:
            what = "Reach the yellow marker";
            break;
        case ObjectiveTypes::Kill:
            what = fmt::format("Defeat the enemies ({} left)", Enemies);
            break;
        case ObjectiveTypes::Rescue:
            what = "Rescue the hostage";
            break;
    }
    // Progress counts from zero and the text from one: Progress 1 of 4 reads "Objective 2/4".
    return fmt::format("Objective {}/{}: {}", Progress + 1, all.size(), what);
}

void ObjectiveHandler_LS3::ShowObjective() {
    if (objectivetext) objectivetext->text = ObjectiveLine();
}

void ObjectiveHandler_LS3::SetObjectiveShown(bool shown) {
    if (objectivetext) objectivetext->gameObject()->SetActive(shown);
}

// The timers are cancelled before the box is hidden; otherwise a hint already scheduled would open
// it again.
void ObjectiveHandler_LS3::ClearHints() {
    CancelInvoke("on_highlightedtext");
    CancelInvoke("off_highlightedtext");
    SetHintBox(false);
    if (objectivetext) objectivetext->text.clear();
}

// Moves to the next objective at once, though its objects appear only at the hand-over. The caller
// must make sure the current objective is really done, since nothing here checks it.
void ObjectiveHandler_LS3::Progressed() {
    std::vector<Objective>* all = Objectives();
    if (!all) return;
    Progress += 1;

    static const struct {
        int mission, progress;
        const char* hint;
    } kHints[] = {
        {4, 1, "Get Key from Office to Unlock Main Gate"},
        {2, 1, "Get Key from Ground to Unlock the Door"},
        {2, 2, "Go and Unlock the Door"},
    };
    // Matched against the raised counter, so an entry with progress 1 appears when the first
    // objective is finished.
    for (const auto& h : kHints)
        if (currentLevel == h.mission && Progress == h.progress) settextontext(h.hint);

    const int count = static_cast<int>(all->size());
    // True when only one objective is left: with four, as Progress reaches 3. The hint opens after
    // 2 s and closes at 6 s, so it shows for 4 s.
    if (count == Progress + 1) {
        if (lastcheckpointtext) lastcheckpointtext->text = "Go and get the Key to Unlock Next Door";
        Invoke("on_highlightedtext", 2.f);
        Invoke("off_highlightedtext", 6.f);
    }

    // The last objective has nothing to hand over to, so this returns before the fade starts.
    if (Progress >= count) {
        if (GameManager_LS3* gm = GameManager_LS3::instance.get())
            gm->OnSuccessAfter();
        else
            engine::Debug::LogError("ObjectiveHandler_LS3: the scene has no GameManager_LS3");
        return;
    }
    if (toFade) toFade->gameObject()->SetActive(true);
    // Update sees these flags on its next run and begins raising the banner from its present
    // opacity.
    fading = true;
    fadeIn = true;
    fadeOut = false;
}

// Kills outside a Kill objective are ignored. With three enemies the count goes 2, 1, 0, and the
// third kill completes the objective.
void ObjectiveHandler_LS3::EnemyKilled() {
    std::vector<Objective>* all = Objectives();
    if (!all || Progress < 0 || Progress >= static_cast<int>(all->size())) return;
    if ((*all)[static_cast<size_t>(Progress)].type != ObjectiveTypes::Kill) return;
    Enemies -= 1;
    if (enemytext) enemytext->text = std::to_string(Enemies);
    ShowObjective();
    if (Enemies > 0) return;
    Progressed();
}

// Progress has already been raised, so the finished objective is at Progress - 1. Its objects are
// switched off first, so one listed in both objectives ends up active.
void ObjectiveHandler_LS3::HandOver() {
    std::vector<Objective>* all = Objectives();
    if (!all) return;
    const int n = static_cast<int>(all->size());
    if (Progress - 1 >= 0 && Progress - 1 < n)
        for (const AssociatedObject& a : (*all)[static_cast<size_t>(Progress - 1)].AsociatedObjects)
            if (a.DisableOnNext && a.AObject) a.AObject->SetActive(false);
    if (Progress >= 0 && Progress < n) {
        const Objective& current = (*all)[static_cast<size_t>(Progress)];
        Activate(current);
        SetEnemies(current);
    }
    ShowObjective();
}

// Opacity changes by the frame's delta time, so a full fade takes one second each way. At 0.9 with
// a step of 0.25 it is clamped to 1, and the following frame does the hand-over while the banner
// is opaque. Without a banner each phase ends on its first frame, so objectives still advance.
void ObjectiveHandler_LS3::Update() {
    if (!Started || !fading) return;
    const float d = engine::Time::deltaTime();
    engine::Image* banner = toFade.get();
    if (fadeIn) {
        if (banner && banner->color.a < 1.f) {
            banner->color.a = std::min(1.f, banner->color.a + d);
            return;
        }
        fadeIn = false;
        fadeOut = true;
        HandOver();
    } else if (fadeOut) {
        if (banner && banner->color.a > 0.f) {
            banner->color.a = std::max(0.f, banner->color.a - d);
            return;
        }
        fadeOut = false;
        fading = false;
        fadeIn = false;
        if (banner) banner->gameObject()->SetActive(false);
    }
}

// The text is set at once, the box opens after 0.1 s and closes 5 s after the call.
void ObjectiveHandler_LS3::settextontext(std::string settext) {
    if (lastcheckpointtext) lastcheckpointtext->text = std::move(settext);
    Invoke("on_highlightedtext", 0.1f);
    Invoke("off_highlightedtext", 5.f);
}

// The parent is switched rather than the text, so the whole box goes with it. A text without a
// parent is left as it is.
void ObjectiveHandler_LS3::SetHintBox(bool shown) {
    if (!lastcheckpointtext) return;
    if (engine::Transform* box = lastcheckpointtext->transform()->parent())
        box->gameObject()->SetActive(shown);
}

void ObjectiveHandler_LS3::on_highlightedtext() {
    SetHintBox(true);
}

void ObjectiveHandler_LS3::off_highlightedtext() {
    SetHintBox(false);
}

REFLECT_ENUM(ObjectiveTypes, Secure, Kill, Rescue)
REFLECT_STRUCT(AssociatedObject, fields(DisableOnNext, AObject))
REFLECT_STRUCT(Objective, fields(type, AsociatedObjects))
REFLECT_STRUCT(Level, fields(All))
REFLECT(ObjectiveHandler_LS3,
        fields(AllObjectives, toFade, enemytext, lastcheckpointtext, objectivetext),
        methods(InitObjeiveMech, Progressed, EnemyKilled, settextontext, on_highlightedtext,
                off_highlightedtext))

}  // namespace game
