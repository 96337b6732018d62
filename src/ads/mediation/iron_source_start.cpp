/*
 * Plugs the IronSource package into the ad routes and runs its start sequence. Awake registers a
 * rewarded and an interstitial route, whose callbacks look the agent up afresh each time they run.
 * Start then hands over the consent answer, sets the user id and initialises the agent. Where
 * there are no ad packages Agent() is null: both routes report not ready and Start returns early.
 */
#include "ads/mediation/iron_source_start.h"

#include "ads/config/ad_ids.h"
#include "ads/mediation/ad_routes.h"
#include "ads/mediation/network_clients.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"

#ifndef BRAWLER_VERSION
#define BRAWLER_VERSION "unknown"
#endif

namespace ads {

using engine::Debug;

namespace {
engine::IronSourceAgent* Agent() {
    engine::AdNetworks* n = AdPackages();
    return n ? &n->ironsource() : nullptr;
}
}  // namespace

void IronSourceStart::Awake() {
    // The show callback uses Agent() without a null test, so it may run only after the readiness
    // callback has returned true. The interstitial route below has the same precondition.
    rewardedRoute_ = AdRoutes::Register(
        AdRouteKind::Rewarded, {"ironsource",
                                [] { return Agent() && Agent()->IsRewardedVideoAvailable(); },
                                [] { Agent()->ShowRewardedVideo(); },
                                {},
                                "RewardVideo ironsource"});
    // Reached through the package, as the manager always asked it.
    interstitialRoute_ =
        AdRoutes::Register(AdRouteKind::Interstitial,
                           {"ironsource", [] { return Agent() && Agent()->IsInterstitialReady(); },
                            [] { Agent()->ShowInterstitial(); },
                            [] {
                                if (engine::IronSourceAgent* agent = Agent())
                                    agent->LoadInterstitial();
                            },
                            "ironSource Ad show"});
}

void IronSourceStart::Start() {
    engine::IronSourceAgent* agent = Agent();
    if (!agent) return;
    // The consent answer and the user id both reach the package ahead of Init; keep that order. An
    // id that is not set becomes an empty string, and Init is still called.
    StartPackage(agent->client());
    agent->ReportAppStarted();
    agent->SetUseClientSideCallbacks(true);
    Debug::Log("orrery-script: IronSource.Agent.getAdvertiserId : " + agent->GetAdvertiserId());
    Debug::Log("orrery-script: IronSource.Agent.validateIntegration");
    agent->ValidateIntegration();
    Debug::Log(std::string("orrery-script: orrery version") + BRAWLER_VERSION);
    Debug::Log("orrery-script: IronSource.Agent.init");
    agent->SetUserId(kUserId);
    agent->Init(AdIDs::IronSourceId.value_or(""));
}

void IronSourceStart::OnApplicationPause(bool paused) {
    Debug::Log(std::string("orrery-script: OnApplicationPause = ") + (paused ? "True" : "False"));
    if (engine::IronSourceAgent* agent = Agent()) agent->OnApplicationPause(paused);
}

void IronSourceStart::Back() {
    engine::SceneManager::LoadScene(2);
}

REFLECT(IronSourceStart, methods(Back))

}  // namespace ads
