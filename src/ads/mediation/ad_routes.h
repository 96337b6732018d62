#pragma once
// How the ad manager reaches a network for an interstitial: each network's adapter registers
// its route when it wakes, and the manager's slot rows name the network whose route they walk.
// A route stays while the adapter's subscription lives. When two adapters of one network are
// awake (the ad-manager template and its copy), the one that woke last serves; their routes
// reach the same network the same way.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/hooks.h"

namespace ads {

struct AdRoute {
    std::string network;          // the simulated client's name: "audience", "admob", ...
    std::function<bool()> ready;  // an ad can be shown now
    std::function<void()> show;   // after the ad event; empty: the event is the whole show
    std::function<void()> load;   // asked when it was not ready; empty: nothing to ask
    std::string event;            // the ad event of a show
};

class AdRoutes {
  public:
    [[nodiscard]] static engine::Subscription RegisterInterstitial(AdRoute route) {
        auto kept = std::make_shared<const AdRoute>(std::move(route));
        return interstitials_.Add([kept](std::string_view network, const AdRoute*& found) {
            if (kept->network == network) found = kept.get();
        });
    }
    // The route of `network`, or null when no adapter of it is awake. Valid until the next
    // registration ends.
    static const AdRoute* Interstitial(std::string_view network) {
        const AdRoute* found = nullptr;
        interstitials_.Run(network, found);
        return found;
    }

  private:
    static inline engine::HookList<std::string_view, const AdRoute*&> interstitials_;
};

}  // namespace ads
