#pragma once
// Whether the device reports a network. The setting "networkReachability" decides: "auto" (the
// default) asks the system whether a network interface other than loopback is up; "none",
// "carrier" and "lan" fix the answer (tests, and trying the game as if offline).

namespace engine {

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

struct Reachability {
    static NetworkReachability Current();
    // An interface other than loopback is up and running with an IPv4 or IPv6 address.
    static bool NonLoopbackInterfaceUp();
};

}  // namespace engine
