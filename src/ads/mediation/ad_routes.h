#pragma once
// How the ad manager reaches a network for an interstitial, a banner or a rewarded video: each
// network's adapter registers a route per kind when it wakes, and the manager's slot, step and
// chain rows name the network whose route they walk.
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
    // Banners only; empty: the network has no such banner state.
    std::function<bool()> showing;  // this network's banner is up
    std::function<void()> hide;     // takes this network's banner down
};

enum class AdRouteKind { Interstitial, Rewarded, Banner };

class AdRoutes {
  public:
    [[nodiscard]] static engine::Subscription Register(AdRouteKind kind, AdRoute route) {
        auto kept = std::make_shared<const AdRoute>(std::move(route));
        return routes_.Add(
            [kind, kept](AdRouteKind k, std::string_view network, const AdRoute*& found) {
                if (k == kind && kept->network == network) found = kept.get();
            });
    }
    // The route of `network` for ads of `kind`, or null when no adapter of it is awake. Valid
    // until the next registration ends.
    static const AdRoute* Find(AdRouteKind kind, std::string_view network) {
        const AdRoute* found = nullptr;
        routes_.Run(kind, network, found);
        return found;
    }

  private:
    static inline engine::HookList<AdRouteKind, std::string_view, const AdRoute*&> routes_;
};

}  // namespace ads
