#include "ads/mediation/applovin_main_menu.h"

#include <fmt/format.h>

#include <charconv>
#include <system_error>
#include <vector>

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
void ApplovinMainMenu::onAppLovinEventReceived(const std::string& ev) {
    if (ev.find("REWARD") != std::string::npos) {
        // "REWARDAPPROVEDINFO|amount|currency"; other reward events carry nothing we use.
        if (ev.find("REWARDAPPROVEDINFO") == std::string::npos) return;
        std::vector<std::string> fields;
        for (size_t start = 0;;) {
            const size_t bar = ev.find('|', start);
            fields.push_back(ev.substr(start, bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        double amount = 0;
        const std::string& text = fields.size() > 1 ? fields[1] : std::string();
        const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), amount);
        if (fields.size() < 3 || text.empty() || err != std::errc() ||
            end != text.data() + text.size()) {
            engine::Debug::LogWarning("AppLovin reward event not understood: " + ev);
            return;
        }
        Log(fmt::format("Rewarded {} {}", amount, fields[2]));
        return;
    }
    if (IsPreloadingRewardedVideo && (ev == "LOADED" || ev == "LOADFAILED"))
        IsPreloadingRewardedVideo = false;
}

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
