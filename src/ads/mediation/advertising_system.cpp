/*
 * Forwards ad requests to the host activity by method name. Each public method picks a name, its
 * arguments and two switches, then leaves the work to Call, which looks the host up afresh every
 * time.
 */
#include "ads/mediation/advertising_system.h"

#include <vector>

#include "platform/core/log.h"
#include "platform/services/host_activity.h"
#include "platform/services/services.h"

namespace ads {
namespace {

using engine::HostActivity;

// The debug line comes before the host lookup, so it is written even when no host exists. With
// swallow set, a missing host and a failing call both end silently.
void Call(const std::string& method, const std::vector<std::string>& args, bool debugLine,
          bool swallow) {
    if (debugLine) engine::Debug::Log(method);
    HostActivity* host = engine::Services::Get<HostActivity>();
    if (!host) {
        if (swallow) return;
        throw engine::HostCallError("no host activity for " + method);
    }
    // Outside the try block, so whatever the host throws reaches the caller unchanged.
    if (!swallow) return host->Call(method, args);
    try {
        host->Call(method, args);
    } catch (const std::exception&) {
        // Dropped without a line: a host without ads is no reason to stop the game.
    }
}

}  // namespace

void AdvertisingSystem::ADShowNative() {
    Call("ADShowNative", {}, true, true);
}
void AdvertisingSystem::ADShowNativeCall() {
    Call("ADShowNativeCall", {}, true, true);
}
void AdvertisingSystem::ADShowTable() {
    Call("ADShowTable", {}, true, true);
}
void AdvertisingSystem::ADShowQuit() {
    Call("ADShowQuit", {}, false, true);
}
void AdvertisingSystem::ADShowMoreExciting() {
    Call("ADShowMoreExciting", {}, true, true);
}
void AdvertisingSystem::ADShowMobileType() {
    Call("ADShowMobileType", {}, true, true);
}
// The award text travels as the call's single argument.
void AdvertisingSystem::ADShowAward(const std::string& award) {
    Call("ADShowAward", {award}, false, true);
}
void AdvertisingSystem::HideBanner() {
    Call("HideBanner", {}, true, false);
}
void AdvertisingSystem::MoreGame() {
    Call("MoreGame", {}, true, false);
}

}  // namespace ads
