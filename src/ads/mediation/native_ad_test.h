#pragma once
// The holder of a native-ad panel. Only its static flags live here so far: the main menu and the
// configuration loader set native_Start; nothing else reads them yet.

#include "platform/core/game_object.h"

namespace ads {

class NativeAdTest : public engine::Behaviour {
  public:
    static bool native_Start;
    static bool nativeShowing;
    static bool IsPanelShowing;
    static bool NativeLoaded;
};

}  // namespace ads
