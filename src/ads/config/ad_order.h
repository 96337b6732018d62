#pragma once
// The per-placement network order store: which ad network to try at each position of each ad
// placement. Entries of all placements share one list in the order they were written; lookups
// scan it from the front.

#include <string>
#include <vector>

namespace ads {

class ADNetwork {
  public:
    ADNetwork(int mpId, std::string name, int order)
        : mp_id(mpId), network_adname(std::move(name)), netowrk_adorder(order) {}
    int mp_id;                   // placement id
    std::string network_adname;  // network token, stored as written
    int netowrk_adorder;         // 0-based position in that placement's order
};

class IDNetwork {
  public:
    std::vector<ADNetwork> adnetwork;
    void add_adnetwork(int mp_id, const std::string& name, int order) {
        adnetwork.emplace_back(mp_id, name, order);
    }
};

class NativeInsterAdOrder {
  public:
    static constexpr const char* kNoName = "no_namefound";

    IDNetwork idnetowrk;
    void addata(int mp_id, const std::string& name, int order) {
        idnetowrk.add_adnetwork(mp_id, name, order);
    }

    // The first entry in store order for this placement and position; nullptr when none.
    const ADNetwork* Find(int mp_id, int order) const;
    // Its network token, or "no_namefound".
    std::string get_adnetworkname(int mp_id, int order) const;
    // Drops every entry of the placement, keeping the others in their order.
    void RemovePlacement(int mp_id);
    // The placement's tokens for positions 0, 1, ... up to the first missing position.
    std::vector<std::string> Tokens(int mp_id) const;
};

}  // namespace ads
