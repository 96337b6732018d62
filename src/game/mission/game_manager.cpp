/*
 * Moves one mission run between held, playing, paused and finished by setting the time scale,
 * showing or hiding scene objects and calling the dialogs. A run goes from Startfunc (scale 0)
 * through StartGame to a failure in OnFail or a win in OnSuccessAfter, which schedules OnSuccess
 * or OnSuccessRate by name. missionWon settles which result counts when both come close together.
 * The tap handlers set the time scale themselves, or leave a scene by loading another.
 */
#include "game/mission/game_manager.h"

#include "ads/config/agame_utils.h"
#include "ads/mediation/advertising_system.h"
#include "frontend/global_scripts.h"
#include "frontend/saved_progress.h"
#include "game/mission/game_dialogs.h"
#include "game/mission/objective_handler.h"
#include "game/mission/side_calls.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/saturating.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/prefs/pref_store.h"

namespace game {
namespace {

using engine::Time;
using frontend::GlobalScripts;

// Null comes back after the log line, so callers test the result and still do the rest of their
// step: a restart reloads the scene even with no dialogs in it.
GameDialogs_LS3* Dialogs() {
    GameDialogs_LS3* d = GameDialogs_LS3::instance.get();
    if (!d) engine::Debug::LogError("GameManager_LS3: the scene has no GameDialogs_LS3");
    return d;
}

void ReloadActiveScene() {
    if (engine::Scene* s = engine::SceneManager::GetActiveScene())
        engine::SceneManager::LoadSceneAsync(s->name());
}

}  // namespace

engine::Ref<GameManager_LS3> GameManager_LS3::instance;

void GameManager_LS3::Awake() {
    instance = this;
    Time::SetTimeScale(1.f);
}

// LevelIntro calls this when the intro ends. The scale stays at 0 until StartTheGamePlay sets it
// back to 1.
void GameManager_LS3::Startfunc() {
    AudioStop(MainCamera());
    Time::SetTimeScale(0.f);
    SetShown(PlayButton, true);
}

void GameManager_LS3::StartGame() {
    ads::AdvertisingSystem::ADShowNative();
    StartTheGamePlay();
}

void GameManager_LS3::StartTheGamePlay() {
    Time::SetTimeScale(1.f);
    if (auto* d = Dialogs()) d->ShowUI();
    AudioPlay(MainCamera());
}

void GameManager_LS3::closeCAdds() {
    GameDialogs_LS3* d = Dialogs();
    // The touch controls return only if obj1 is active in the hierarchy; hiding CAdd and releasing
    // the time happen either way.
    if (obj1 && obj1->activeInHierarchy() && d) SetShown(d->mobileControls, true);
    SetShown(CAdd, false);
    if (d) SetShown(d->PauseBtn, true);
    Time::SetTimeScale(1.f);
}

bool GameManager_LS3::MissionWon() {
    const GameManager_LS3* gm = instance.get();
    return gm && gm->missionWon;
}

void GameManager_LS3::OnFailAfter(float time) {
    // Tested here and again in OnFail, because the win can come during the delay.
    if (missionWon) return;
    Invoke("OnFail", time);
}

void GameManager_LS3::OnFail() {
    // A blow landing after the last objective (or a death scheduled before it) loses nothing.
    if (missionWon) return;
    SetShown(Controls, false);
    if (auto* d = Dialogs()) d->Dia_Failed();
}

// Indices 2 and 5 ask for a rating while kRateSeen is below 2 and kRated is not 1. With kRateSeen
// 1 and kRated 0, index 5 gives "OnSuccessRate"; after one more OnLater the counter is 2 and the
// answer is "OnSuccess".
const char* GameManager_LS3::SuccessStepFor(int i) {
    if (i == 2) {
        if (frontend::keys::kRateSeen.GetInt() < 2) {
            if (frontend::keys::kRated.GetInt() != 1) {
                engine::Debug::Log("rateShow");
                return "OnSuccessRate";
            }
        }
        return "OnSuccess";
    }
    if (i == 5 && frontend::keys::kRateSeen.GetInt() <= 1 && frontend::keys::kRated.GetInt() != 1)
        return "OnSuccessRate";
    return "OnSuccess";
}

void GameManager_LS3::OnSuccessAfter() {
    missionWon = true;
    // A failure asked for 6 s ahead and still waiting is dropped here; the flag set above turns
    // away later ones.
    CancelInvoke("OnFail");
    SetShown(Controls, false);
    Invoke(SuccessStepFor(GlobalScripts::CurrLevelIndex), 1.f);
}

void GameManager_LS3::RaiseLevelOpen() {
    engine::Scene* s = engine::SceneManager::GetActiveScene();
    if (!s) return;
    const int b = s->buildIndex();
    // Stored 3 with build index 5 becomes 5. Stored 5 with build index 3 stays, since 5 < 4 is
    // false, so replaying an early scene does not lower the value.
    if (frontend::keys::kLevelOpen.GetInt() < b + 1) frontend::keys::kLevelOpen.SetInt(b);
}

void GameManager_LS3::OnSuccess() {
    if (auto* d = Dialogs()) d->Dia_Success();
    RaiseLevelOpen();
}

void GameManager_LS3::OnSuccessRate() {
    // The rating panel's buttons lead on to the success dialog and the unlock; without the
    // panel a won mission would end on the store page alone.
    if (auto* d = Dialogs()) {
        d->Dia_Rate();
        d->ClearUI();
        if (ObjectiveHandler_LS3* o = ObjectiveHandler_LS3::instance.get()) o->ClearHints();
        SetShown(d->PauseBtn, false);
        SetShown(d->RateUsPanel, true);
    }
    // The game is held behind the panel, as behind every other dialog.
    Time::SetTimeScale(0.f);
}

void GameManager_LS3::OnRated() {
    GameDialogs_LS3* d = Dialogs();
    if (d) SetShown(d->RateUsPanel, false);
    // Ends the rating question for later wins, as SuccessStepFor tests for this value.
    frontend::keys::kRated.SetInt(1);
    ads::AGameUtils::rateUsLink();
    if (d) d->Dia_Success();
}

void GameManager_LS3::OnLater() {
    GameDialogs_LS3* d = Dialogs();
    if (d) {
        SetShown(d->RateUsPanel, false);
        d->Dia_Success();
    }
    // Saturating, so the counter stops at the largest int and cannot wrap to a negative number
    // that would bring the question back.
    frontend::keys::kRateSeen.SetInt(engine::SaturatingAdd(frontend::keys::kRateSeen.GetInt(), 1));
}

void GameManager_LS3::OnTapPause() {
    ads::AdvertisingSystem::ADShowTable();
    SetShown(Controls, false);
    Time::SetTimeScale(0.f);
    if (auto* d = Dialogs()) d->Dia_Paused();
}

void GameManager_LS3::OnTapResume() {
    ads::AdvertisingSystem::ADShowNative();
    Time::SetTimeScale(1.f);
    if (auto* d = Dialogs()) d->Dia_Resume();
}

void GameManager_LS3::OnTapRestart() {
    ads::AdvertisingSystem::ADShowNative();
    Time::SetTimeScale(1.f);
    if (auto* d = Dialogs()) d->Btn_Restart();
    ReloadActiveScene();
}

void GameManager_LS3::OnTapRestartOnSuccess() {
    Time::SetTimeScale(1.f);
    if (auto* d = Dialogs()) d->Btn_Restart();
    // Lowered before the reload, because the mission controllers read the index in their Start:
    // with 4 here, the reloaded scene sets up mission 3.
    GlobalScripts::CurrLevelIndex = engine::SaturatingSub(GlobalScripts::CurrLevelIndex, 1);
    ReloadActiveScene();
}

void GameManager_LS3::OnTapMain() {
    ads::AdvertisingSystem::ADShowNative();
    if (auto* d = Dialogs()) d->Btn_Main();
    Time::SetTimeScale(1.f);
    engine::SceneManager::LoadScene("MainMenu_LS3");
}

void GameManager_LS3::OnTapNext() {
    if (auto* d = Dialogs()) d->Btn_Next();
    engine::SceneManager::LoadScene("PlayerSelection_LS3");
}

REFLECT(GameManager_LS3, fields(PlayButton, CAdd, obj1, Controls),
        methods(Startfunc, StartGame, StartTheGamePlay, closeCAdds, OnFailAfter, OnFail,
                OnSuccessAfter, OnSuccess, OnSuccessRate, OnRated, OnLater, OnTapPause, OnTapResume,
                OnTapRestart, OnTapRestartOnSuccess, OnTapMain, OnTapNext))

}  // namespace game
