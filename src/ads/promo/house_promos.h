#pragma once
// What the ad manager's house-ad chain and the splash ask the promos before they open one of
// their scenes. The GIF promo view and the full-screen promo view, not built yet, will subscribe
// at the composition root; until they do each answers "nothing there", so the chain passes over
// the GIF promo and the full-screen house image.

#include "platform/core/hooks.h"

namespace ads {

struct HousePromos {
    // Sets `held` when the GIF handler holds at least one GIF.
    static inline engine::HookList<bool& /*held*/> gifsHeld;
    // Sets `cached` when the first full-screen house image is cached and can be shown.
    static inline engine::HookList<bool& /*cached*/> firstFullImageCached;

    static bool GifsHeld() {
        bool held = false;
        gifsHeld.Run(held);
        return held;
    }
    static bool FirstFullImageCached() {
        bool cached = false;
        firstFullImageCached.Run(cached);
        return cached;
    }
};

}  // namespace ads
