#pragma once
// The controller of one mission run in the gameplay scene: holds the game behind the play
// button, turns wins and losses into the result dialogs, runs the post-mission rating step and
// serves the in-game buttons. What wins or loses a mission is decided elsewhere; those callers
// come in through `instance`.

#include "platform/core/game_object.h"

namespace game {

class GameManager_LS3 : public engine::Behaviour {
  public:
    static engine::Ref<GameManager_LS3> instance;

    engine::Ref<engine::GameObject> PlayButton;
    engine::Ref<engine::GameObject> CAdd;
    engine::Ref<engine::GameObject> obj1;
    engine::Ref<engine::GameObject> Controls;
    // Set at the win (the last objective done): from then on a failure request changes nothing.
    bool missionWon = false;

    void Awake() override;

    void Startfunc();
    void StartGame();
    void StartTheGamePlay();
    void closeCAdds();
    void OnFailAfter(float time);
    void OnFail();
    void OnSuccessAfter();
    void OnSuccess();
    void OnSuccessRate();
    void OnRated();
    void OnLater();
    void OnTapPause();
    void OnTapResume();
    void OnTapRestart();
    void OnTapRestartOnSuccess();
    void OnTapMain();
    void OnTapNext();

    // The operation a win leads to after 1 s: "OnSuccessRate" or "OnSuccess".
    static const char* SuccessStepFor(int levelIndex);
    // "LevelOpen" = max("LevelOpen", build index of the active scene).
    static void RaiseLevelOpen();
    // The win was reached in the running mission.
    static bool MissionWon();
};

}  // namespace game
