#pragma once
// The view of the full-screen house promo. Only its static flag lives here so far: the main menu
// clears it so that a house interstitial may load again while the menu is up.

#include "platform/core/game_object.h"

namespace ads {

class FullInster_ImageController : public engine::Behaviour {
  public:
    // The promo was opened from the loading screen; the next view takes it.
    static bool isLoadingScene;
};

}  // namespace ads
