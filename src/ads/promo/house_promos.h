#pragma once
// What the ad manager's house-ad chain asks the promos before it opens one of their scenes. The
// promo views fill these when they exist; until then each answers "nothing there", so the chain
// passes over the GIF promo and the full-screen house image.

#include <functional>

namespace ads {

struct HousePromos {
    // The GIF handler holds at least one GIF. Empty: none.
    static std::function<bool()> gifsHeld;
    // The first full-screen house image is cached and can be shown. Empty: not cached.
    static std::function<bool()> firstFullImageCached;

    static bool GifsHeld() { return gifsHeld && gifsHeld(); }
    static bool FirstFullImageCached() { return firstFullImageCached && firstFullImageCached(); }
};

}  // namespace ads
