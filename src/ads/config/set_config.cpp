// The configuration call that starts one document request, and the installed-game test.

#include "ads/config/network_handler.h"
#include "ads/config/quorvant_ads.h"
#include "ads/config/utils_vek_sdk.h"
#include "platform/core/log.h"

namespace ads {

void QuorvantAds::setConfig(bool debugMode, std::string mpackageName, std::string AppName,
                            std::string AppBundleVersion, NetworkHandler* networkHandObj,
                            int screen_Orientation) {
    Current_ScreenOrientation = screen_Orientation;
    engine::Debug::Log("VEK SDK::" + VEK_SDK_Version);
    HaltEverything = !UtilsVekSdk::isInternetConnected();
    UtilsVekSdk::isDebugOn = debugMode;
    if (HaltEverything) {
        isadIDS_loadcounter = 1;
        ConfigHooks::homePromoPanelUnneeded.Run();
        engine::Debug::Log("VEK SDK::Internet not Available. Dont Expect any ads.");
        return;
    }
    if (!networkHandObj) {
        engine::Debug::LogError("VEK SDK::setConfig without a request object");
        return;
    }
    networkHandObj->seturl();
    packageName = mpackageName;
    networkHandObj->Package(mpackageName);
    AdIDs::AppName = std::move(AppName);
    AdIDs::AppBundleID = std::move(AppBundleVersion);
}

bool QuorvantAds::isapppresent(const std::string& appname) {
    if (!ConfigHooks::onAndroid || appname.empty()) return false;
    try {
        bool installed = false;
        ConfigHooks::packageInstalled.Run(appname, installed);
        return installed;
    } catch (...) {
        // The package manager reports a missing package as an error.
        return false;
    }
}

}  // namespace ads
