#include "ads/mediation/host_ad_routes.h"

#include <fmt/format.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "ads/mediation/ads_main_manager_controller.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/services/ad_decision_log.h"
#include "platform/services/ad_presenter.h"
#include "platform/services/host_activity.h"
#include "platform/services/services.h"

namespace ads {
namespace {

using Manager = AdsMainManagerController;

// When the last interstitial of these routes came up, on the run's real-time clock.
double g_lastShown = -std::numeric_limits<double>::infinity();

double Now() {
    const engine::World* w = engine::World::currentOrNull();
    return w ? w->clock.realtimeSinceStartup : 0.0;
}

double SecondsSetting(const char* key, double fallback) {
    const double v = engine::Settings::GetNumber(key, fallback);
    return v >= 0 && v <= 86400 ? v : fallback;
}

// True when an interstitial may come now; otherwise the request is passed over, in the log and
// the decision log.
bool Paced(const char* method) {
    const double now = Now();
    const double grace = SecondsSetting("interstitialGraceSeconds", 120);
    const double interval = SecondsSetting("interstitialIntervalSeconds", 90);
    const double wait = std::max(grace - now, g_lastShown + interval - now);
    if (wait <= 0) return false;
    const char* why = now < grace ? "the run's first minutes" : "the minimum interval";
    engine::Debug::Log(fmt::format("Interstitial for {} passed over for pacing ({}, {:.0f} s more)",
                                   method, why, wait));
    if (auto* log = engine::Services::Get<engine::AdDecisionLog>())
        log->Append({{"decision", "paced"}, {"method", method}, {"reason", why}, {"wait", wait}});
    return true;
}

// Counts from the moment an interstitial is on screen (a request that found none waits nothing).
void NoteShown() {
    const auto* presenter = engine::Services::Get<engine::AdPresenter>();
    if (presenter && presenter->up()) g_lastShown = Now();
}

// A route to one operation of the manager, when there is one.
engine::DesktopHostActivity::Handler To(void (Manager::*op)()) {
    // Captures just the member pointer and ignores the call's arguments.
    return [op](const std::vector<std::string>&) {
        if (Manager* m = Manager::instance) (m->*op)();
    };
}

// The same for an interstitial, paced.
engine::DesktopHostActivity::Handler Interstitial(const char* method, void (Manager::*op)()) {
    return [method, op](const std::vector<std::string>&) {
        Manager* m = Manager::instance;
        if (!m || Paced(method)) return;
        (m->*op)();
        NoteShown();
    };
}

}  // namespace

void RouteHostAdMethods(engine::DesktopHostActivity& host) {
    g_lastShown = -std::numeric_limits<double>::infinity();
    host.Route("ADShowTable",
               Interstitial("ADShowTable", &Manager::Load_Instertitial_Selection_Ad));
    host.Route("ADShowNativeCall",
               Interstitial("ADShowNativeCall", &Manager::Load_Instertitial_GP_Ad));
    host.Route("ADShowNative", To(&Manager::Load_Banner_Ad));
    host.Route("HideBanner", To(&Manager::hide_Banner));
    host.Route("ADShowQuit", [](const std::vector<std::string>&) {
        Manager* m = Manager::instance;
        if (!m) return engine::Application::Quit();
        if (Paced("ADShowQuit")) return m->QuitNow();
        m->QuitAfterExitAd();
        NoteShown();
    });
}

}  // namespace ads
