/*
 * Answers questions about one placement with linear scans over the list that all placements share.
 * The name lookup and Tokens both go through Find, so they agree when a position was written
 * twice: the earlier entry wins.
 */
#include "ads/config/ad_order.h"

#include <algorithm>

namespace ads {

const ADNetwork* NativeInsterAdOrder::Find(int mp_id, int order) const {
    for (const ADNetwork& entry : idnetowrk.adnetwork)
        if (entry.mp_id == mp_id && entry.netowrk_adorder == order) return &entry;
    return nullptr;
}

std::string NativeInsterAdOrder::get_adnetworkname(int mp_id, int order) const {
    const ADNetwork* entry = Find(mp_id, order);
    return entry ? entry->network_adname : kNoName;
}

void NativeInsterAdOrder::RemovePlacement(int mp_id) {
    // Erasing shifts the later entries, so pointers obtained from Find must not be used
    // afterwards.
    std::erase_if(idnetowrk.adnetwork, [&](const ADNetwork& e) { return e.mp_id == mp_id; });
}

std::vector<std::string> NativeInsterAdOrder::Tokens(int mp_id) const {
    std::vector<std::string> tokens;
    for (int order = 0;; ++order) {
        const ADNetwork* entry = Find(mp_id, order);
        // A gap ends the list: positions 0, 1 and 3 give two tokens.
        if (!entry) return tokens;
        tokens.push_back(entry->network_adname);
    }
}

}  // namespace ads
