/*
 * Holds the debug switch that gates Log and asks the platform for reachability anew on each call,
 * so the answer can change between two calls.
 */
#include "ads/config/utils_vek_sdk.h"

#include "platform/core/log.h"
#include "platform/net/reachability.h"

namespace ads {

bool UtilsVekSdk::isDebugOn = false;

void UtilsVekSdk::Log(std::string_view msg) {
    if (isDebugOn) engine::Debug::Log(msg);
}

bool UtilsVekSdk::isInternetConnected() {
    const auto r = engine::Reachability::Current();
    return r == engine::NetworkReachability::ReachableViaCarrierDataNetwork ||
           r == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

}  // namespace ads
