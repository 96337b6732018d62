/*
 * Shows the result and pause panels of a mission, freezing time and hiding the controls beneath
 * them. `diaCalled` lets the first success or failure through and drops later ones until Start
 * clears it. A success also moves the mission index on and raises the saved progress. The panels
 * leave the time scale at 0, and the restart, next and resume buttons set it back to 1.
 */
#include "game/mission/game_dialogs.h"

#include "ads/config/agame_utils.h"
#include "ads/mediation/ad_calling.h"
#include "ads/mediation/advertising_system.h"
#include "frontend/global_scripts.h"
#include "frontend/saved_progress.h"
#include "game/mission/game_manager.h"
#include "game/mission/objective_handler.h"
#include "game/mission/side_calls.h"
#include "platform/core/reflect.h"
#include "platform/core/saturating.h"
#include "platform/core/world.h"
#include "platform/prefs/pref_store.h"

namespace game {

using engine::Time;
using frontend::GlobalScripts;

namespace {
// No hint is left, or still to come, under a result.
void ClearHints() {
    if (ObjectiveHandler_LS3* o = ObjectiveHandler_LS3::instance.get()) o->ClearHints();
}
}  // namespace

engine::Ref<GameDialogs_LS3> GameDialogs_LS3::instance;

void GameDialogs_LS3::Awake() {
    // Other classes reach the dialogs through this, so before Awake has run they find it empty and
    // must check.
    instance = this;
}

void GameDialogs_LS3::Start() {
    diaCalled = false;
}

void GameDialogs_LS3::PlaySound(const engine::AudioClipRef& clip) {
    AudioPlayOneShot(gameObject(), clip);
}

void GameDialogs_LS3::ClearUI() {
    SetShown(mobileControls, false);
    SetShown(PauseBtn, false);
    SetShown(GameControls, false);
}

void GameDialogs_LS3::ShowUI() {
    SetShown(mobileControls, true);
    SetShown(PauseBtn, true);
    SetShown(GameControls, true);
}

void GameDialogs_LS3::Dia_Success() {
    // Without this a second call would advance the mission index twice for one win.
    if (diaCalled) return;
    diaCalled = true;
    ClearHints();

    ClearUI();
    engine::GameObject* camera = MainCamera();
    AudioStop(camera);
    AudioSetEnabled(camera, false);
    PlaySound(lvlComplete);
    SetShown(successPanel, true);

    ads::AdvertisingSystem::ADShowNativeCall();
    ads::AdCalling::showAd(ads::AdType::GP);

    // The next mission's index is the won mission's 1-based number.
    const int w = GlobalScripts::CurrLevelIndex =
        engine::SaturatingAdd(GlobalScripts::CurrLevelIndex, 1);
    // Progress only goes up. Winning at index 2 makes w 3: a saved value of 3 or less becomes 4,
    // while a saved 5 from later missions is kept.
    if (frontend::keys::kTank1.GetInt() <= w)
        frontend::keys::kTank1.SetInt(engine::SaturatingAdd(w, 1));
    // Raised once the index and progress are stored, so a listener reads the new values.
    GameManager_LS3::RaiseLevelOpen();

    SetShown(PauseBtn, false);
    Time::SetTimeScale(0.f);
}

void GameDialogs_LS3::Dia_Failed() {
    // Checked before the audio stops, so a late failure leaves a won mission's result untouched.
    if (GameManager_LS3::MissionWon()) return;  // a won mission stays won
    AudioStop(MainCamera());
    if (diaCalled) return;
    diaCalled = true;
    ClearHints();

    PlaySound(lvlFail);
    SetShown(GameControls, false);
    ClearUI();
    SetShown(failedPanel, true);

    ads::AdvertisingSystem::ADShowNativeCall();
    ads::AdCalling::showAd(ads::AdType::GP);

    SetShown(PauseBtn, false);
    Time::SetTimeScale(0.f);
}

void GameDialogs_LS3::Dia_Paused() {
    PlaySound(buttonSound);
    Time::SetTimeScale(0.f);
    SetShown(GameControls, false);
    SetShown(pausedPanel, true);
    // The objective is hidden for the pause; Dia_Resume shows it again.
    if (ObjectiveHandler_LS3* o = ObjectiveHandler_LS3::instance.get()) o->SetObjectiveShown(false);
    ads::AdCalling::showAd(ads::AdType::SELECTION);
    ClearUI();
    AudioStop(gameObject());
}

// Brings the controls and objective back but leaves time stopped; Btn_Resume is what starts it.
void GameDialogs_LS3::Dia_Resume() {
    PlaySound(buttonSound);
    SetShown(PauseBtn, true);
    ShowUI();
    SetShown(GameControls, true);
    SetShown(pausedPanel, false);
    if (ObjectiveHandler_LS3* o = ObjectiveHandler_LS3::instance.get()) o->SetObjectiveShown(true);
}

void GameDialogs_LS3::Dia_TimesUp() {
    if (GameManager_LS3::MissionWon()) return;
    ClearHints();
    // Ends this component's coroutines so that none carries on under the failed panel.
    StopAllCoroutines();
    Time::SetTimeScale(0.f);
    SetShown(GameControls, false);
    SetShown(PauseBtn, false);
    ClearUI();
    SetShown(failedPanel, true);
    ads::AdvertisingSystem::ADShowNativeCall();
}

void GameDialogs_LS3::Dia_Rate() {
    ads::AGameUtils::rateUsLink();
}

void GameDialogs_LS3::Btn_Main() {
    PlaySound(buttonSound);
}

void GameDialogs_LS3::Btn_Restart() {
    PlaySound(buttonSound);
    // A result or pause leaves time at 0, and play after the restart would stand still without
    // this.
    Time::SetTimeScale(1.f);
}

void GameDialogs_LS3::Btn_Next() {
    Time::SetTimeScale(1.f);
    PlaySound(buttonSound);
}

void GameDialogs_LS3::Btn_Resume() {
    PlaySound(buttonSound);
    SetShown(PauseBtn, true);
    Time::SetTimeScale(1.f);
    ShowUI();
    // A camera without an audio source is passed over; otherwise its sound, stopped or not, is
    // played again.
    if (engine::GameObject* camera = MainCamera(); HasAudioSource(camera)) AudioPlay(camera);
}

REFLECT(GameDialogs_LS3,
        fields(successPanel, failedPanel, pausedPanel, GameControls, RateUsPanel, PauseBtn,
               mobileControls, lvlComplete, lvlFail, buttonSound),
        methods(ClearUI, ShowUI, Dia_Success, Dia_Failed, Dia_Paused, Dia_Resume, Dia_TimesUp,
                Dia_Rate, Btn_Main, Btn_Restart, Btn_Next, Btn_Resume))

}  // namespace game
