#include "app/startup.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "ads/config/agame_utils.h"
#include "ads/config/quorvant_ads.h"
#include "ads/mediation/host_ad_routes.h"
#include "ads/mediation/splash_loader.h"
#include "game/combat/combat_links.h"
#include "game/combat/health.h"
#include "game/combat/hero_controller.h"
#include "game/enemies/hero_form.h"
#include "game/enemies/shooters.h"
#include "game/mission/objective_handler.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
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
#include "props/explosions.h"
#include "props/prop_hooks.h"
#include "props/spawners.h"

namespace app {

void LoadSettings() {
    // A missing or broken file is logged; every setting then takes its fallback.
    (void)engine::Settings::LoadFile(engine::Application::assetPath() + "/settings.json");
    // The player's own choices over the installed ones, key by key.
    engine::PlayerSettings::Load(engine::PlayerFolders::Config() + "/settings.json",
                                 &engine::Window::IsDeviceName);
    ads::AGameUtils::LoadNames();
}

std::string StampInFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    return stamp;
}

void OpenRunLog() {
    namespace fs = std::filesystem;
    const std::string folder = engine::PlayerFolders::State();
    const std::string stamp = StampInFolder(folder);
    std::error_code ec;
    // The process id keeps two runs started in one second apart.
    const std::string path = fmt::format("{}/brawler-{}-{}.log", folder, stamp, getpid());
    if (!engine::Log::OpenFile(path)) {
        std::cerr << "brawler: cannot write the log file " << path << ": " << std::strerror(errno)
                  << '\n';
        return;
    }
    std::vector<std::string> logs;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("brawler-", 0) == 0 && e.path().extension() == ".log") logs.push_back(name);
    }
    std::sort(logs.begin(), logs.end());  // by date and time
    for (size_t i = 0; i + 5 < logs.size(); ++i) fs::remove(folder + "/" + logs[i], ec);
    engine::Debug::Log("Log file: " + path);
}

void ProvideDesktopServices(bool headless) {
    if (headless)
        engine::Services::Provide<engine::StoreLinks>(std::make_shared<engine::LoggedStoreLinks>());
    else
        engine::Services::Provide<engine::StoreLinks>(
            std::make_shared<engine::DesktopStoreLinks>());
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
    ConnectProps();
}

void ConnectProps() {
    static std::vector<engine::Subscription> links;
    links.clear();
    links.push_back(props::PropHooks::explosionStruck.Add([](engine::GameObject& struck) {
        if (auto* box = struck.GetComponent<game::HitBoxEnemy>()) box->ondamage();
        if (auto* shooter = struck.GetComponent<game::ShooterHealth>()) shooter->EnemyHealth();
    }));
    links.push_back(props::PropHooks::objectiveTextShown.Add(
        [](engine::GameObject& controller, const std::string& text) {
            auto* tracker = controller.GetComponent<game::ObjectiveHandler_LS3>();
            if (!tracker) tracker = game::ObjectiveHandler_LS3::instance.get();
            if (tracker) tracker->settextontext(text);
        }));
    game::CombatLinks::chaseCanMove = &props::NavMeshMovement::canMove;
    game::CombatLinks::explodeCar = [](engine::GameObject& kicker, engine::GameObject& car) {
        // The blast goes along the hero's facing, not the foot's.
        engine::GameObject* player = &kicker;
        for (engine::Transform* t = kicker.transform(); t; t = t->parent()) {
            if (!t->gameObject()->CompareTag("Player")) continue;
            player = t->gameObject();
            break;
        }
        if (auto* controller = props::Explosion_G_Controllers::OfLevel())
            controller->onExplosionCar(player, &car);
    };
}

void ConnectAdLayer(const std::string& adLogFile) {
    if (auto* host = dynamic_cast<engine::DesktopHostActivity*>(
            engine::Services::Get<engine::HostActivity>()))
        ads::RouteHostAdMethods(*host);
    // The configuration finds no connection: the live splash hides its home promo panel.
    static engine::Subscription homePromoPanel;
    homePromoPanel = ads::ConfigHooks::homePromoPanelUnneeded.Add([] {
        if (ads::Quorviclocal* loader = ads::Quorviclocal::Quorviclocal_ins)
            loader->HideHomePromoPanel();
    });
    // The promo views (the GIF promo, the full-screen house image, the native promo dialog and
    // the popup view's home ad) are to subscribe here to ads::HousePromos and
    // ads::StartupPromotions once they are built; until then both answer "nothing there".
    if (adLogFile.empty()) return;
    auto log = std::make_shared<engine::AdDecisionLog>();
    // A file that cannot be written is one line from Open; the game plays on without the log.
    if (log->Open(adLogFile)) engine::Services::Provide<engine::AdDecisionLog>(log);
}

}  // namespace app
