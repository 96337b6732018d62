#include "app/startup.h"

#include <memory>

#include "ads/config/agame_utils.h"
#include "ads/mediation/host_ad_routes.h"
#include "game/combat/combat_links.h"
#include "game/enemies/hero_form.h"
#include "platform/anim/animator.h"
#include "platform/core/player_settings.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/input/input.h"
#include "platform/render/components.h"
#include "platform/render/window.h"
#include "platform/services/ad_decision_log.h"
#include "platform/services/ad_networks.h"
#include "platform/services/ad_presenter.h"
#include "platform/services/analytics.h"
#include "platform/services/host_activity.h"
#include "platform/services/services.h"
#include "platform/services/store_links.h"

namespace app {

void LoadSettings() {
    // A missing or broken file is logged; every setting then takes its fallback.
    (void)engine::Settings::LoadFile(engine::Application::assetPath() + "/settings.json");
    // The player's own choices over the installed ones, key by key.
    engine::PlayerSettings::Load(engine::PlayerFolders::Config() + "/settings.json",
                                 &engine::Window::IsDeviceName);
    ads::AGameUtils::LoadNames();
}

void ProvideDesktopServices(bool headless) {
    if (headless)
        engine::Services::Provide<engine::StoreLinks>(std::make_shared<engine::LoggedStoreLinks>());
    else
        engine::Services::Provide<engine::StoreLinks>(std::make_shared<engine::DesktopStoreLinks>(
            engine::Settings::GetString("desktopOpener", "xdg-open")));
    engine::Services::Provide<engine::HostActivity>(
        std::make_shared<engine::DesktopHostActivity>());
    engine::Services::Provide<engine::Analytics>(std::make_shared<engine::DesktopAnalytics>());
}

void ProvideAdNetworks(engine::World& world, uint32_t seed) {
    engine::AdSandbox sandbox = engine::AdSandbox::FromSettings();
    engine::Services::Provide<engine::AdPresenter>(std::make_shared<engine::AdPresenter>(
        sandbox.rewardedCountdownSeconds, sandbox.autoCloseSeconds));
    auto networks = std::make_shared<engine::AdNetworks>(std::move(sandbox), seed);
    networks->Attach(world);
    engine::Services::Provide<engine::AdNetworks>(std::move(networks));
}

void ConnectLayers() {
    engine::Input::SetDeviceNameCheck(&engine::Window::IsDeviceName);
    // The shooters' health asks the power modes, a layer above it, whether the hero is big.
    static engine::Subscription heroForm;
    heroForm = game::HeroForm::askTransformed.Add([](bool& transformed) {
        if (game::CombatLinks::HeroInBigForm()) transformed = true;
    });
    // Figures stand as their animator plays (the model may sit below the figure): the state it
    // is in or fading into, how far it has played, an attack by its "HitTag" when its name says
    // nothing, and the big form ("Hulk") drawn larger.
    engine::SetPoseSource([](const engine::GameObject& g) {
        const auto* a = g.GetComponentInChildren<engine::Animator>();
        const engine::AnimatorController* c = a ? a->runtimeController() : nullptr;
        if (!c) return engine::FigurePose{};
        const engine::AnimatorStateInfo s = a->IsInTransition(0)
                                                ? a->GetNextAnimatorStateInfo(0)
                                                : a->GetCurrentAnimatorStateInfo(0);
        engine::FigurePose p = engine::PoseForState(s.name(), s.normalizedTime);
        if (s.IsTag("HitTag") && p.reach + p.kick == 0.f)
            p.reach = engine::PoseForState("Punch", s.normalizedTime).reach;
        if (c->FindParameter("Hulk") >= 0 && a->GetBool("Hulk")) p.scale = 1.6f;
        return p;
    });
}

void ConnectAdLayer(const std::string& adLogFile) {
    if (auto* host = dynamic_cast<engine::DesktopHostActivity*>(
            engine::Services::Get<engine::HostActivity>()))
        ads::RouteHostAdMethods(*host);
    if (adLogFile.empty()) return;
    auto log = std::make_shared<engine::AdDecisionLog>();
    // A file that cannot be written is one line from Open; the game plays on without the log.
    if (log->Open(adLogFile)) engine::Services::Provide<engine::AdDecisionLog>(log);
}

}  // namespace app
