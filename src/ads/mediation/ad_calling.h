#pragma once
// The placement call point the dialogs and menus name when an interstitial would fit.

#include "platform/core/game_object.h"

namespace ads {

// The interstitial placements. The ad manager (AdsMainManagerController) takes these as its own
// AdType.
enum class AdType { SELECTION = 0, GP = 1, EXIT = 2 };

class AdCalling : public engine::Behaviour {
  public:
    // Does nothing: the host activity shows the ads at these moments.
    static void showAd(AdType order);
};

}  // namespace ads
