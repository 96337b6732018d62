#include "ads/config/network_handler.h"

#include "ads/config/quorvant_ads.h"
#include "ads/config/utils_vek_sdk.h"
#include "platform/core/log.h"
#include "platform/net/web_request.h"

namespace ads {
namespace {

// The arguments are taken by value because the coroutine outlives the call that starts it; the
// shared pointer keeps the request alive during the wait.
engine::Routine AwaitDocument(std::shared_ptr<engine::WebRequest> request, std::string url,
                              VEKNetworkHandlerDelegate* delegate, engine::HookList<> delivered) {
    co_await *request;
    // The routine belongs to the delegate: it only runs on while the delegate lives.
    if (!request->error().empty()) {
        UtilsVekSdk::Log("WWW Error: " + request->error());
        delegate->NetworkCallFailure(request->error());
    } else if (request->text().find("site-info") != std::string::npos) {
        UtilsVekSdk::Log("URL is: " + url);
        delegate->NetworkCallFailure("No Ad File Found");
    } else {
        UtilsVekSdk::Log("WWW Ok!: " + request->text());
        delegate->NetworkCallSuccess(request->text());
    }
    // Runs after the callback, so the delegate is still set in the handler while it processes the
    // result.
    delivered.Run();
}

}  // namespace

NetworkHandler::NetworkHandler(VEKNetworkHandlerDelegate* delegate) : networkDelegate(delegate) {}

NetworkHandler::~NetworkHandler() = default;

void NetworkHandler::seturl() {
    if (xmltype == XML::Global)
        url = QuorvantAds::UR;
    else if (xmltype == XML::AGlobal)
        url = QuorvantAds::AUR;
}

void NetworkHandler::Package(const std::string& /*value*/) {
    if (UtilsVekSdk::isInternetConnected())
        SendRequest();
    else
        engine::Debug::Log("Internet Not Available...");
}

void NetworkHandler::SendRequest() {
    auto request = engine::WebRequest::Get(url);
    UtilsVekSdk::Log("URL is: " + url);
    if (!networkDelegate) {
        engine::Debug::LogError("Document request for " + url + " has no delegate to run it");
        request->Abort();
        return;
    }
    // Drops inactive subscriptions so that they do not pile up over repeated requests.
    std::erase_if(delivered_, [](const engine::Subscription& s) { return !s.active(); });
    engine::HookList<> delivered;
    // Must be added before the list is moved into the coroutine.
    delivered_.push_back(delivered.Add([this] { networkDelegate = nullptr; }));
    networkDelegate->StartCoroutine(
        AwaitDocument(request, url, networkDelegate, std::move(delivered)));
}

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

}  // namespace ads
