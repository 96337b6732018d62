/*
 * Each button handler plays the click, then changes scene, opens a link or works the exit dialog.
 * Exit and ButtonNo are a pair: one puts the dialog up and hides the menu, the other reverses both
 * steps. MainMenuStartUp works apart from them, on static ad flags and the global time scale.
 */
#include "frontend/main_menu.h"

#include "ads/config/agame_utils.h"
#include "ads/mediation/ad_calling.h"
#include "ads/mediation/advertising_system.h"
#include "ads/mediation/native_ad_test.h"
#include "ads/promo/full_inster_image_controller.h"
#include "frontend/screen_helpers.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace frontend {

void MainMenu_LS3::Play() {
    PlayClick(*this, buttonSound);
    ads::AdvertisingSystem::ADShowNative();
    LoadSceneByStep(+1);
}

void MainMenu_LS3::Continue() {
    PlayClick(*this, buttonSound);
    LoadSceneByStep(+1);
}

void MainMenu_LS3::FeedBack() {
    PlayClick(*this, buttonSound);
    ads::AGameUtils::rateUsLink();
}

void MainMenu_LS3::moreapps() {
    PlayClick(*this, buttonSound);
    ads::AGameUtils::moreAppsLink();
}

void MainMenu_LS3::Exit() {
    PlayClick(*this, buttonSound);
    SetShown(dialogexit, true);
    ads::AdCalling::showAd(ads::AdType::EXIT);
    ShowMenu(false);
}

// The dialog stays up and the menu stays hidden; only ButtonNo brings the menu back.
void MainMenu_LS3::ButtonYes() {
    PlayClick(*this, buttonSound);
    ads::AdvertisingSystem::ADShowQuit();
}

void MainMenu_LS3::ButtonNo() {
    PlayClick(*this, buttonSound);
    SetShown(dialogexit, false);
    ShowMenu(true);
}

// Exit and ButtonNo both go through here, so an element added to this list is hidden and restored
// alike.
void MainMenu_LS3::ShowMenu(bool shown) {
    SetShown(play, shown);
    SetShown(feedback, shown);
    SetShown(exitbt, shown);
    SetShown(playerobj1, shown);
}

void MainMenuStartUp::Awake() {
    ads::NativeAdTest::native_Start = true;
    ads::FullInster_ImageController::isLoadingScene = false;
    engine::Time::SetTimeScale(1.f);
}

REFLECT(MainMenu_LS3, fields(dialogexit, play, feedback, exitbt, playerobj1, buttonSound),
        methods(Play, Continue, FeedBack, moreapps, Exit, ButtonYes, ButtonNo))
REFLECT(MainMenuStartUp)

}  // namespace frontend
