#pragma once
// The main menu "MainMenu_LS3": Play and Continue lead on to the character selection (the next
// build index), feedback and more apps open store pages, and the exit dialog hands the decision to
// the host activity. MainMenuStartUp resets what a mission may have left behind.

#include "platform/audio/audio.h"
#include "platform/core/game_object.h"

namespace frontend {

class MainMenu_LS3 : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> dialogexit;
    engine::Ref<engine::GameObject> play;
    engine::Ref<engine::GameObject> feedback;
    engine::Ref<engine::GameObject> exitbt;
    engine::Ref<engine::GameObject> playerobj1;
    engine::AudioClipRef buttonSound;

    void Play();
    void Continue();
    void FeedBack();
    void moreapps();
    void Exit();
    void ButtonYes();
    void ButtonNo();

  private:
    // The four elements the exit dialog covers.
    void ShowMenu(bool shown);
};

// The menu's start-up behaviour: at creation sets the native-ad holder's native_Start, clears the
// house promo's isLoadingScene and sets the time scale to 1.
class MainMenuStartUp : public engine::Behaviour {
  public:
    void Awake() override;
};

}  // namespace frontend
