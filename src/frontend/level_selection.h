#pragma once
// The selection screens: the mission selection (twelve buttons, a ten-second loading screen,
// then "Scene_LS3"), the scene-list variant whose buttons each load a scene of their own, the
// unlock grid, the two loading indicators and the speed reset placed in selection scenes.

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/game_object.h"
#include "platform/core/hooks.h"
#include "platform/core/routine.h"

namespace frontend {

class MissionOneSelection_LS3 : public engine::Behaviour {
  public:
    static constexpr int kUnlockCap = 10;
    static constexpr float kLoadingSeconds = 10.f;

    engine::Ref<engine::GameObject> loading;
    engine::AudioClipRef buttonSound;
    std::vector<engine::Ref<engine::GameObject>> levelsContent;  // first child: the lock overlay
    int levelOpen = 0;

    void Awake() override;
    void Update() override;

    void OnBtnLevel1() { StartMission(1); }
    void OnBtnLevel2() { StartMission(2); }
    void OnBtnLevel3() { StartMission(3); }
    void OnBtnLevel4() { StartMission(4); }
    void OnBtnLevel5() { StartMission(5); }
    void OnBtnLevel6() { StartMission(6); }
    void OnBtnLevel7() { StartMission(7); }
    void OnBtnLevel8() { StartMission(8); }
    void OnBtnLevel9() { StartMission(9); }
    void OnBtnLevel10() { StartMission(10); }
    void OnBtnLevel11() { StartMission(11); }
    void OnBtnLevel12() { StartMission(12); }
    void OnBtnBack();
    void loadmainscene();
    // Waits kLoadingSeconds of game time, then loads "Scene_LS3".
    engine::Routine loading_Scn();

  private:
    void StartMission(int n);
};

// The scene-list variant: each button passes its own scene name to ChangeScene; "LevelOpen"
// unlocks at most three.
class LevelSelection : public engine::Behaviour {
  public:
    static constexpr int kUnlockCap = 3;
    static std::string levelLoaded;  // the scene last asked for

    engine::AudioClipRef buttonSound;
    engine::Ref<engine::GameObject> loading, bg, scroll, btns;
    std::vector<engine::Ref<engine::GameObject>> levelsContent;
    int levelOpen = 0;

    void Awake() override;
    void Update() override;
    void OnBtnBack();
    void ChangeScene(std::string sceneName);
};

// The unlock grid: "Tank1" capped at seven, and a Next button shown while
// playerunlock[_currentID] is there.
class PlayerUnlockSelection : public engine::Behaviour {
  public:
    static constexpr int kUnlockCap = 7;

    int levelOpen = 0;
    std::vector<engine::Ref<engine::GameObject>> levelsContent;
    std::vector<engine::Ref<engine::GameObject>> playerunlock;
    engine::Ref<engine::GameObject> nextbtn;
    int _currentID = 0;

    void Awake() override;
    void Update() override;
};

// Fills over ten seconds of game time and shows the share done, then "Done!".
class RadialProgressBar : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> FillImage;       // with a radial-fill Image
    engine::Ref<engine::GameObject> LoadingPercent;  // with a Text

    void Update() override;
    // The percentage text of a fill amount: no decimals, as "P0" writes it ("37%").
    static std::string Percent(float fill);
};

// Fills the slider under `loading` by 0.099 a second of game time.
class DemoSlider : public engine::Behaviour {
  public:
    static constexpr float kPerSecond = 0.099f;
    engine::Ref<engine::GameObject> loading;

    void Awake() override;
    void Update() override;
};

// Placed in selection scenes: a scene entered from a paused or finished mission runs at normal
// speed. Also subscribes a handler that does nothing to the ad manager's crossbtn event while it
// lives.
class SelectionSpeedReset : public engine::Behaviour {
  public:
    void Awake() override;

  private:
    engine::Subscription promoClosed_;
};

}  // namespace frontend
