/*
 * Stores the player's consent answer and loads the pictures of two panels. Start decides on the
 * skip to scene 1, then begins both loads; each load method sets a path that its coroutine reads.
 * The buttons either swap the panels or write kConsentAd, where 1 means consent and 0 means
 * withdrawn or not yet given.
 */
#include "ads/mediation/consent_controller.h"

#include "ads/config/ad_keys.h"
#include "ads/mediation/packaged_files.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"
#include "platform/services/analytics.h"

namespace ads {

int AdsConsentFirstController::firstcount = 0;

void AdsConsentFirstController::Start() {
    if (firstcount == 0) {
        // Set before the answer is tested, so the one chance to skip is used up even when no
        // consent is stored.
        firstcount = 1;
        if (keys::kConsentAd.GetInt() != 0) engine::SceneManager::LoadScene(1);
    }
    // Reached after a skip as well, since LoadScene does not leave this method.
    Consent1Load();
    Consent2Load();
}

void AdsConsentFirstController::Consent1Load() {
    // The path must be set before the coroutine starts, because the coroutine reads it. The
    // coroutine is started by name, so renaming the method means changing the string too.
    imagePath1 = PackagedAddress("ConsentS1.jpg");
    StartCoroutine("loadConsent1_Image");
}

void AdsConsentFirstController::Consent2Load() {
    imagePath2 = PackagedAddress("ConsentS2.jpg");
    StartCoroutine("loadConsent2_Image");
}

engine::Routine AdsConsentFirstController::loadConsent1_Image() {
    // Shown once its picture is there, and only while no answer is stored.
    return LoadPackagedPicture(imagePath1, consentad_untickpanel, false, [this](bool shown) {
        // The answer is read when the picture is done, as it may have been given during the load.
        if (shown && keys::kConsentAd.GetInt() == 0)
            if (engine::GameObject* p = consentad_untickpanel.get()) p->SetActive(true);
    });
}

// Passes no callback, so loading does not activate the panel here; On_tickbutton does.
engine::Routine AdsConsentFirstController::loadConsent2_Image() {
    return LoadPackagedPicture(imagePath2, consenttad_tickpanel, false);
}

// Swaps the panels only; nothing is stored until an OK button is used.
void AdsConsentFirstController::On_tickbutton() {
    if (engine::GameObject* p = consenttad_tickpanel.get()) p->SetActive(true);
    if (engine::GameObject* p = consentad_untickpanel.get()) p->SetActive(false);
}

void AdsConsentFirstController::On_Untickbutton() {
    if (engine::GameObject* p = consenttad_tickpanel.get()) p->SetActive(false);
    if (engine::GameObject* p = consentad_untickpanel.get()) p->SetActive(true);
}

void AdsConsentFirstController::On_consentokbutton() {
    keys::kConsentAd.SetInt(1);
    engine::SceneManager::LoadScene(1);
}

void AdsConsentFirstController::On_consentokMainbutton() {
    keys::kConsentAd.SetInt(1);
    engine::LogAdEvent("Main Menu Consent Check");
}

// Writes the same 0 that Start reads as no consent, so the next process does not skip the screen.
void AdsConsentFirstController::On_withdraw() {
    keys::kConsentAd.SetInt(0);
    engine::LogAdEvent("Main Menu Consent UnCheck");
}

REFLECT(AdsConsentFirstController, fields(consentad_untickpanel, consenttad_tickpanel),
        methods(Consent1Load, Consent2Load, loadConsent1_Image, loadConsent2_Image, On_tickbutton,
                On_Untickbutton, On_consentokbutton, On_consentokMainbutton, On_withdraw))
REFLECT_STATIC(AdsConsentFirstController, firstcount)

}  // namespace ads
