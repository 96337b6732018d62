#pragma once
// The ad-consent screen (build index 0) and the consent controls of the main menu's settings.
// The first screen of a process moves on at once when consent was given in an earlier run;
// otherwise it shows the packaged consent pictures ("ConsentS1.jpg" on the panel asking,
// "ConsentS2.jpg" on the one confirming) and waits for the player's answer, which it stores in
// "ConsentAd". No ad decision reads the answer; the network clients are told it when they start.

#include <string>

#include "platform/core/game_object.h"
#include "platform/core/routine.h"

namespace ads {

class AdsConsentFirstController : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> consentad_untickpanel;  // asks; gets the first picture
    engine::Ref<engine::GameObject> consenttad_tickpanel;   // confirms; gets the second
    // Set by the first screen of the process, so the skip happens at most once a process.
    static int firstcount;
    std::string imagePath1, imagePath2;

    // When first enabled: the skip of a screen whose consent was given before, then both
    // pictures.
    void Start() override;
    void Consent1Load();
    void Consent2Load();
    engine::Routine loadConsent1_Image();
    engine::Routine loadConsent2_Image();

    void On_tickbutton();
    void On_Untickbutton();
    // The consent screen's OK: stores the answer and moves to build index 1.
    void On_consentokbutton();
    // The main menu's controls: the answer and its analytics only, no scene change.
    void On_consentokMainbutton();
    void On_withdraw();
};

}  // namespace ads
