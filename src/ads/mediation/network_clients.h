#pragma once
// What the adapters share: the simulated packages (nullptr where the platform has none, and then
// an adapter does nothing), and the consent answer each package is handed when it starts.

#include "ads/config/ad_keys.h"
#include "platform/services/ad_networks.h"
#include "platform/services/services.h"

namespace ads {

inline engine::AdNetworks* AdPackages() {
    return engine::Services::Get<engine::AdNetworks>();
}

// The stored consent answer, handed once to a package as it starts; it decides nothing here.
inline void StartPackage(engine::AdNetworkClient& client) {
    if (!client.started()) client.Start(keys::kConsentAd.GetInt() != 0);
}

}  // namespace ads
