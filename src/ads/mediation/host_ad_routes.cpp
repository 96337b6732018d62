/*
 * Binds host method names to operations of the ad manager. The manager is looked up when a call
 * arrives, not when the route is made, so routes can be set before it exists.
 */
#include "ads/mediation/host_ad_routes.h"

#include "ads/mediation/ads_main_manager_controller.h"
#include "platform/core/scene.h"
#include "platform/services/host_activity.h"

namespace ads {
namespace {

using Manager = AdsMainManagerController;

// A route to one operation of the manager, when there is one.
engine::DesktopHostActivity::Handler To(void (Manager::*op)()) {
    // Captures just the member pointer and ignores the call's arguments.
    return [op](const std::vector<std::string>&) {
        if (Manager* m = Manager::instance) (m->*op)();
    };
}

}  // namespace

void RouteHostAdMethods(engine::DesktopHostActivity& host) {
    host.Route("ADShowTable", To(&Manager::Load_Instertitial_Selection_Ad));
    host.Route("ADShowNativeCall", To(&Manager::Load_Instertitial_GP_Ad));
    host.Route("ADShowNative", To(&Manager::Load_Banner_Ad));
    host.Route("HideBanner", To(&Manager::hide_Banner));
    // Not built with To, because quitting must still work when there is no manager.
    host.Route("ADShowQuit", [](const std::vector<std::string>&) {
        if (Manager* m = Manager::instance)
            m->QuitAfterExitAd();
        else
            engine::Application::Quit();
    });
}

}  // namespace ads
