#include "app/startup.h"

#include <memory>

#include "ads/config/agame_utils.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/services/host_activity.h"
#include "platform/services/services.h"
#include "platform/services/store_links.h"

namespace app {

void LoadSettings() {
    engine::Settings::LoadFile(engine::Application::assetPath() + "/settings.json");
    ads::AGameUtils::LoadNames();
}

void ProvideDesktopServices() {
    engine::Services::Provide<engine::StoreLinks>(std::make_shared<engine::DesktopStoreLinks>(
        engine::Settings::GetString("desktopOpener", "xdg-open")));
    engine::Services::Provide<engine::HostActivity>(
        std::make_shared<engine::DesktopHostActivity>());
}

}  // namespace app
