#include "app/startup.h"

#include <memory>

#include "ads/config/agame_utils.h"
#include "platform/anim/animator.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/input/input.h"
#include "platform/render/components.h"
#include "platform/render/window.h"
#include "platform/services/analytics.h"
#include "platform/services/host_activity.h"
#include "platform/services/services.h"
#include "platform/services/store_links.h"

namespace app {

void LoadSettings() {
    // A missing or broken file is logged; every setting then takes its fallback.
    (void)engine::Settings::LoadFile(engine::Application::assetPath() + "/settings.json");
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

void ConnectLayers() {
    engine::Input::SetDeviceNameCheck(&engine::Window::IsDeviceName);
    // Figures stand as their animator's current state says (the model may sit below the figure).
    engine::SetPoseSource([](const engine::GameObject& g) {
        const auto* a = g.GetComponentInChildren<engine::Animator>();
        if (!a || !a->runtimeController()) return engine::FigurePose{};
        return engine::PoseForState(a->GetCurrentAnimatorStateInfo(0).name());
    });
}

}  // namespace app
