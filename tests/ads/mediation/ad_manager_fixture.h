#pragma once
// The ad manager with every adapter on one object, over recording analytics and simulated
// networks whose loads wait for the test (AdNetworks::Manual), with the decision log in a
// temporary file.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/config/ad_ids.h"
#include "ads/config/quorvant_ads.h"
#include "ads/mediation/ad_helpers.h"
#include "ads/mediation/ads_chartboost_controller.h"
#include "ads/mediation/ads_fb_controllers.h"
#include "ads/mediation/ads_main_manager_controller.h"
#include "ads/mediation/ads_manager_main_menu.h"
#include "ads/mediation/ads_startapp_ad_controller.h"
#include "ads/mediation/applovin_main_menu.h"
#include "ads/mediation/iron_source_start.h"
#include "ads/mediation/orrery_ads.h"
#include "ads/promo/house_promos.h"
#include "platform/services/ad_decision_log.h"
#include "platform/services/ad_networks.h"
#include "platform/services/analytics.h"
#include "platform/services/services.h"
#include "support/world_fixture.h"

namespace ad_manager_testing {

using ads::AdsMainManagerController;
using ads::QuorvantAds;
using engine::AdKind;

class AdManagerTest : public testing_support::WorldTest {
  public:
    AdManagerTest() {
        QuorvantAds::Reset();
        ads::AdIDs::Reset();
        ads::HousePromos::gifsHeld.Clear();
        ads::HousePromos::firstFullImageCached.Clear();
        AdsMainManagerController::videocomplete.Clear();
        engine::Services::Provide<engine::Analytics>(analytics);
        EXPECT_TRUE(decisionLog->Open(logFile));
        engine::Services::Provide<engine::AdDecisionLog>(decisionLog);
        // A scene of its own, so that single loads of the test's scenes leave nothing behind.
        LoadSceneJson("Menu", R"({"name": "Menu", "objects": [{"name": "Canvas"}]})");
    }
    ~AdManagerTest() override {
        AdsMainManagerController::videocomplete.Clear();
        ads::HousePromos::gifsHeld.Clear();
        ads::HousePromos::firstFullImageCached.Clear();
        QuorvantAds::Reset();
        engine::Services::Reset();
    }

    // Networks from `sandbox` (loads finish only when the test says), then the ad manager object
    // with its adapters, started; what the start-up asked is forgotten.
    void Spawn(engine::AdSandbox sandbox = engine::AdSandbox::Defaults()) {
        networks = engine::AdNetworks::Manual(std::move(sandbox));
        networks->Attach(world);
        engine::Services::Provide<engine::AdNetworks>(networks);
        engine::GameObject* g = engine::GameObject::Create("AdManager");
        manager = g->AddComponent<AdsMainManagerController>();
        g->AddComponent<ads::AdsManagerMainMenu>();
        g->AddComponent<ads::AdsFBInterstitialController>();
        g->AddComponent<ads::AdsFB_RewardVideoController>();
        g->AddComponent<ads::AdsFB_BannerController>();
        g->AddComponent<ads::AdsChartboostController>();
        g->AddComponent<ads::AdsStartappAdController>();
        g->AddComponent<ads::OrreryBanner>();
        g->AddComponent<ads::IronSourceStart>();
        g->AddComponent<ads::ApplovinMainMenu>();
        g->AddComponent<ads::AdsUtils>();
        Frames(1);
        Forget();
    }

    // Drops the recorded calls, events, log lines and decisions so far.
    void Forget() {
        for (engine::AdNetworkClient* c : networks->clients()) c->calls.clear();
        analytics->facebookEvents.clear();
        analytics->flurryEvents.clear();
        engine::Log::Clear();
        decisionsSeen = Decisions().size();
    }

    // The ad events logged since the last Forget.
    const std::vector<std::string>& Events() const { return analytics->flurryEvents; }
    int Count(const std::string& network, const std::string& op) const {
        int n = 0;
        for (const auto& c : networks->client(network).calls) n += c.op == op;
        return n;
    }
    void Ready(const std::string& network, AdKind kind, const std::string& placement,
               bool ready = true) {
        networks->client(network).SetReady(kind, placement, ready);
    }

    // Every decision line of the log; `fresh` only those since the last Forget.
    std::vector<nlohmann::json> Decisions(bool fresh = false) const {
        std::vector<nlohmann::json> out;
        std::ifstream in(logFile);
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        if (fresh) out.erase(out.begin(), out.begin() + static_cast<long>(decisionsSeen));
        return out;
    }
    // The fresh decisions of one kind ("slot", "house", "banner", ...).
    std::vector<nlohmann::json> Fresh(const std::string& decision) const {
        std::vector<nlohmann::json> out;
        for (auto& d : Decisions(true))
            if (d.value("decision", "") == decision) out.push_back(d);
        return out;
    }

    // A reward handler kept for the rest of the test (or until the manager drops them all).
    void OnReward(std::function<void()> pay) {
        rewardHandlers.push_back(AdsMainManagerController::videocomplete.Add(std::move(pay)));
    }

    std::vector<engine::Subscription> rewardHandlers;
    std::shared_ptr<engine::RecordingAnalytics> analytics =
        std::make_shared<engine::RecordingAnalytics>();
    std::shared_ptr<engine::AdNetworks> networks;
    std::shared_ptr<engine::AdDecisionLog> decisionLog = std::make_shared<engine::AdDecisionLog>();
    std::string logFile = tempDir + "/decisions.jsonl";
    size_t decisionsSeen = 0;
    AdsMainManagerController* manager = nullptr;
};

}  // namespace ad_manager_testing
