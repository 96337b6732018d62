/*
 * Connects the AppLovin client to the manager's routes and reads the text events the SDK sends
 * back. Awake registers the rewarded, interstitial and banner routes; Start publishes the adapter,
 * configures the SDK and asks for the first ads. Full-screen readiness is asked of the package
 * each time, while banner readiness is a flag on the manager. The client is looked up again for
 * each operation, and where there is none the SDK calls are skipped.
 */
#include "ads/mediation/applovin_main_menu.h"

#include <fmt/format.h>

#include <charconv>
#include <system_error>
#include <vector>

#include "ads/config/ad_ids.h"
#include "ads/mediation/ad_helpers.h"
#include "ads/mediation/ad_routes.h"
#include "ads/mediation/ads_main_manager_controller.h"
#include "ads/mediation/network_clients.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"

namespace ads {

engine::Ref<ApplovinMainMenu> ApplovinMainMenu::ApplovinMainMenu_ins;

// The id is read once, at construction, so a later change to AdIDs::AppLovinId is not picked up.
// When it is unset, value_or supplies a fallback instead of throwing.
ApplovinMainMenu::ApplovinMainMenu() : SDK_KEY(AdIDs::AppLovinId.value_or("")) {}

namespace {
// Null when there are no ad packages, so callers test the result. The pointer refers to an object
// held by AdNetworks and must not be deleted.
engine::AppLovinClient* AppLovin() {
    engine::AdNetworks* n = AdPackages();
    return n ? &n->applovin() : nullptr;
}
}  // namespace

void ApplovinMainMenu::Awake() {
    // The ready test asks the package, but show and load go through ApplovinMainMenu_ins and do
    // nothing while that is empty.
    rewardedRoute_ = AdRoutes::Register(
        AdRouteKind::Rewarded,
        {"applovin", [] { return AppLovin() && AppLovin()->IsIncentInterstitialReady(); },
         [] {
             if (ApplovinMainMenu* a = ApplovinMainMenu_ins.get()) a->ShowRewardedInterstitial();
         },
         [] {
             if (ApplovinMainMenu* a = ApplovinMainMenu_ins.get()) a->LoadRewardedInterstitial();
         },
         "RewardVideo Applovin"});
    // Ready and load through the package; the show through the adapter that started it.
    interstitialRoute_ = AdRoutes::Register(
        AdRouteKind::Interstitial,
        {"applovin", [] { return AppLovin() && AppLovin()->HasPreloadedInterstitial(); },
         [] {
             if (ApplovinMainMenu* a = ApplovinMainMenu_ins.get()) a->ShowInterstitial();
         },
         [] {
             if (engine::AppLovinClient* client = AppLovin()) client->PreloadInterstitial();
         },
         "aplovin Ad show"});
    // The event is the banner order list's; the round robin names its own.
    bannerRoute_ =
        AdRoutes::Register(AdRouteKind::Banner,
                           {"applovin",
                            [] {
                                AdsMainManagerController* m = AdsMainManagerController::instance;
                                return m && m->is_ApLovinbaner;
                            },
                            [] {
                                if (ApplovinMainMenu* a = ApplovinMainMenu_ins.get())
                                    a->ShowBanner();
                            },
                            {},
                            "ADShow Banner Aplovin",
                            [] { return ApplovinMainMenu_ins && ApplovinMainMenu_ins->bannershow; },
                            [] {
                                if (ApplovinMainMenu* a = ApplovinMainMenu_ins.get())
                                    a->hideBanner();
                            }});
}

void ApplovinMainMenu::Start() {
    bannershow = false;
    // Published here and not in Awake: until Start has run, show actions find no adapter and do
    // nothing. It comes before the early return, so the adapter is reachable even without a
    // client.
    ApplovinMainMenu_ins = this;
    engine::AppLovinClient* sdk = AppLovin();
    if (!sdk) return;
    StartPackage(sdk->client());
    // The key has to be set before InitializeSdk. With an empty key this whole block is skipped,
    // but the two loads below are still requested.
    if (!SDK_KEY.empty()) {
        sdk->SetSdkKey(SDK_KEY);
        sdk->InitializeSdk();
        sdk->SetTestAdsEnabled("false");
        engine::Scene* scene = engine::SceneManager::GetActiveScene();
        sdk->SetUnityAdListener(scene ? scene->name() : std::string());
        sdk->SetRewardedVideoUsername("demo_user");
    }
    // These first requests fill what the interstitial and rewarded ready tests ask about; later
    // ones come through the routes' load actions.
    sdk->PreloadInterstitial();
    sdk->LoadIncentInterstitial();
}

// bannershow records that a banner was asked for, not an answer from the package: it is set before
// the client is looked up.
void ApplovinMainMenu::ShowBanner() {
    Log("Showing applovin banner ad");
    bannershow = true;
    // Without an AdsUtils in the scene the banner takes the first position, the bottom.
    const bool top = AdsUtils::instance &&
                     AdsUtils::instance->GameBannerPositionObj == AdsUtils::BannerPosition::TOP;
    if (engine::AppLovinClient* sdk = AppLovin()) sdk->ShowAd(kCentre, top ? kTop : kBottom);
}

void ApplovinMainMenu::hideBanner() {
    Log("hide applovin banner ad");
    bannershow = false;
    if (engine::AppLovinClient* sdk = AppLovin()) sdk->HideAd();
}

// Asks again whether an ad is preloaded, so a direct call without one ends after the log line. No
// load is started in that case.
void ApplovinMainMenu::ShowInterstitial() {
    Log("Showing interstitial ad");
    engine::AppLovinClient* sdk = AppLovin();
    if (sdk && sdk->HasPreloadedInterstitial()) sdk->ShowInterstitial();
}

// Makes no readiness check of its own; PreloadOrShowRewardedInterstitial tests first, and the
// rewarded route offers its ready test for the same purpose.
void ApplovinMainMenu::ShowRewardedInterstitial() {
    if (engine::AppLovinClient* sdk = AppLovin()) sdk->ShowRewardedInterstitial();
}

void ApplovinMainMenu::LoadRewardedInterstitial() {
    if (engine::AppLovinClient* sdk = AppLovin()) sdk->LoadIncentInterstitial();
}

// One call for both halves: it shows a ready ad, otherwise it requests one and a later call can
// show it.
void ApplovinMainMenu::PreloadOrShowRewardedInterstitial() {
    engine::AppLovinClient* sdk = AppLovin();
    if (sdk && sdk->IsIncentInterstitialReady()) {
        Log("Showing rewarded ad...");
        IsPreloadingRewardedVideo = false;
        sdk->ShowRewardedInterstitial();
    } else {
        Log("Preloading rewarded ad...");
        // Set before the request, so that a load event raised during the call would find the flag
        // and clear it.
        IsPreloadingRewardedVideo = true;
        if (sdk) sdk->LoadIncentInterstitial();
    }
}

// An event containing REWARD anywhere is finished in the first branch and never reaches the load
// check at the end. An approved reward is only logged here; videocomplete is not raised.
void ApplovinMainMenu::onAppLovinEventReceived(const std::string& ev) {
    if (ev.find("REWARD") != std::string::npos) {
        // "REWARDAPPROVEDINFO|amount|currency"; other reward events carry nothing we use.
        if (ev.find("REWARDAPPROVEDINFO") == std::string::npos) return;
        std::vector<std::string> fields;
        // Splits at each bar and keeps empty pieces: "A|5|X" starts pieces at 0, 2 and 4, giving
        // "A", "5" and "X". For the last piece bar is npos, so the length runs past the end and
        // substr stops at the end of the text.
        for (size_t start = 0;;) {
            const size_t bar = ev.find('|', start);
            fields.push_back(ev.substr(start, bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        double amount = 0;
        // The conditional makes a temporary string, and the const reference keeps it alive to the
        // end of this block, so the pointers given to from_chars and compared below stay valid.
        const std::string& text = fields.size() > 1 ? fields[1] : std::string();
        const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), amount);
        // The whole second field must be a number: "2.5" passes, while "2.5x" stops at the x and
        // is refused. Fewer than three fields are refused too; fields after the third are ignored.
        if (fields.size() < 3 || text.empty() || err != std::errc() ||
            end != text.data() + text.size()) {
            engine::Debug::LogWarning("AppLovin reward event not understood: " + ev);
            return;
        }
        Log(fmt::format("Rewarded {} {}", amount, fields[2]));
        return;
    }
    // Compares the whole text, not a part of it. Success and failure both end the wait, and a
    // failure starts no new request.
    if (IsPreloadingRewardedVideo && (ev == "LOADED" || ev == "LOADFAILED"))
        IsPreloadingRewardedVideo = false;
}

void ApplovinMainMenu::Log(const std::string& message) {
    engine::Debug::Log(message);
}

void ApplovinMainMenu::Back() {
    engine::SceneManager::LoadScene(2);
}

// onAppLovinEventReceived takes its event as one string and is listed so that it can be found by
// name; renaming it changes the name callers must use.
REFLECT(ApplovinMainMenu, fields(IsPreloadingRewardedVideo, bannershow),
        methods(ShowBanner, hideBanner, ShowInterstitial, ShowRewardedInterstitial,
                LoadRewardedInterstitial, PreloadOrShowRewardedInterstitial,
                onAppLovinEventReceived, Log, Back))

}  // namespace ads
