#pragma once
// The character selection "PlayerSelection_LS3" (four heroes, all available; the one shown is
// stored as "SelectedHorse") and the priced carousel, built but offered on no screen: its scene
// names belong to no screen of the game, and nothing fills its wallet.

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/game_object.h"

namespace frontend {

class HorseSelection_LS3 : public engine::Behaviour {
  public:
    std::vector<engine::Ref<engine::GameObject>> GOList;
    std::vector<engine::Ref<engine::GameObject>> powerimg;
    std::vector<engine::Ref<engine::GameObject>> playerunlock;
    engine::AudioClipRef buttonSound;
    int _currentID = 0;
    int levelOpen = 0;

    void Awake() override;
    void Update() override;

    void OnPlayerbtn1() { OnPlayerbtn(0); }
    void OnPlayerbtn2() { OnPlayerbtn(1); }
    void OnPlayerbtn3() { OnPlayerbtn(2); }
    void OnPlayerbtn4() { OnPlayerbtn(3); }
    void ButtonNexLevel();
    void ButtonBack();

  private:
    void OnPlayerbtn(int k);
    // Shows character `id` (one past the end wraps to 0, below 0 to the last) and stores it.
    void ShowCharacter(int id);
};

class Player_Selection : public engine::Behaviour {
  public:
    static constexpr float kNoticeSeconds = 0.5f;

    std::vector<engine::Ref<engine::GameObject>> Players;
    std::vector<int> Players_Price;
    engine::Ref<engine::GameObject> Player_Selection_Panel, Are_You_Sure, NoEnoughMoney;
    engine::Ref<engine::GameObject> Player_Price_Text, Total_Currency;  // with a Text each
    engine::Ref<engine::GameObject> buy_Button, LockButton, NextButton;

    void Awake() override;
    void Update() override;

    void Right_Pressed() { Step(+1); }
    void Left_Pressed() { Step(-1); }
    void onBuyButtonPressed();
    void onYesButtonPressed();
    void onNoButtonPressed();
    void OnNext();
    void OnBack();
    void No_Enough_Money();

  private:
    void Step(int step);
    void HideAll();
    void ShowOffer(bool shown);  // the price text, the buy button and the lock marker
    void ShowPlayer(int index);
    // The price at `index`; a list the scene left short prices the rest out of reach.
    int PriceAt(int index) const;
};

// Stores its `gameid` text under "GameId" at creation, every time.
class GameId : public engine::Behaviour {
  public:
    std::string gameid;
    void Awake() override;
};

}  // namespace frontend
