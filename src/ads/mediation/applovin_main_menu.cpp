#include "ads/mediation/applovin_main_menu.h"

#include "ads/config/ad_ids.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"

namespace ads {

engine::Ref<ApplovinMainMenu> ApplovinMainMenu::ApplovinMainMenu_ins;

ApplovinMainMenu::ApplovinMainMenu() : SDK_KEY(AdIDs::AppLovinId.value_or("")) {}

void ApplovinMainMenu::Start() {
    bannershow = false;
    ApplovinMainMenu_ins = this;
}

void ApplovinMainMenu::ShowBanner() {}
void ApplovinMainMenu::hideBanner() {}
void ApplovinMainMenu::ShowInterstitial() {}
void ApplovinMainMenu::ShowRewardedInterstitial() {}
void ApplovinMainMenu::LoadRewardedInterstitial() {}
void ApplovinMainMenu::PreloadOrShowRewardedInterstitial() {}
void ApplovinMainMenu::onAppLovinEventReceived(const std::string&) {}

void ApplovinMainMenu::Log(const std::string& message) {
    engine::Debug::Log(message);
}

void ApplovinMainMenu::Back() {
    engine::SceneManager::LoadScene(2);
}

REFLECT(ApplovinMainMenu, fields(SDK_KEY, IsPreloadingRewardedVideo, bannershow),
        methods(ShowBanner, hideBanner, ShowInterstitial, ShowRewardedInterstitial,
                LoadRewardedInterstitial, PreloadOrShowRewardedInterstitial,
                onAppLovinEventReceived, Log, Back))

}  // namespace ads
