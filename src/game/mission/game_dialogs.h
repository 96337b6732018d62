#pragma once
// The screens over a mission: the in-game interface, the pause, success, failure and time's-up
// dialogs. Shows and hides them, plays their sounds, sets the time scale, asks the host for an
// ad, and records a won mission's progress. Only the first result of a run is shown.

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/game_object.h"

namespace game {

class GameDialogs_LS3 : public engine::Behaviour {
  public:
    static engine::Ref<GameDialogs_LS3> instance;

    engine::Ref<engine::GameObject> successPanel;
    engine::Ref<engine::GameObject> failedPanel;
    engine::Ref<engine::GameObject> pausedPanel;
    engine::Ref<engine::GameObject> GameControls;  // optional
    engine::Ref<engine::GameObject> RateUsPanel;
    engine::Ref<engine::GameObject> PauseBtn;
    engine::Ref<engine::GameObject> mobileControls;  // optional
    engine::AudioClipRef lvlComplete, lvlFail, buttonSound;
    bool diaCalled = false;

    void Awake() override;
    void Start() override;

    void ClearUI();
    void ShowUI();
    void Dia_Success();
    void Dia_Failed();
    void Dia_Paused();
    void Dia_Resume();
    void Dia_TimesUp();
    void Dia_Rate();
    void Btn_Main();
    void Btn_Restart();
    void Btn_Next();
    void Btn_Resume();

  private:
    void PlaySound(const engine::AudioClipRef& clip);
};

}  // namespace game
