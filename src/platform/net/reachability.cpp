/*
 * Answers which kind of network the device has, first from a setting that can fix the answer, and
 * only otherwise from the system's list of interfaces. Nothing is cached, so each call in
 * automatic mode reads that list anew; no packet is sent, so a positive answer does not prove that
 * a server responds.
 */
#include "platform/net/reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <string>

#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace engine {

bool Reachability::NonLoopbackInterfaceUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        // An interface may be listed without an address; the null test must come before the family
        // is read.
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
        if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING)) continue;
        const int family = a->ifa_addr->sa_family;
        up = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return up;
}

NetworkReachability Reachability::Current() {
    const std::string mode = Settings::GetString("networkReachability", "auto");
    if (mode == "none") return NetworkReachability::NotReachable;
    if (mode == "carrier") return NetworkReachability::ReachableViaCarrierDataNetwork;
    if (mode == "lan") return NetworkReachability::ReachableViaLocalAreaNetwork;
    if (mode != "auto")
        Debug::LogWarning("Setting \"networkReachability\" is not auto, none, carrier or lan: " +
                          mode + "; using auto");
    // Automatic mode cannot tell a carrier link from a local one: either counts as local area.
    return NonLoopbackInterfaceUp() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                    : NetworkReachability::NotReachable;
}

}  // namespace engine
