#pragma once
// The host activity's ad methods, called by name. The menus, dialogs and game flow show their
// ads through these; the ad manager's mediation is not on this path.

#include <string>

namespace ads {

struct AdvertisingSystem {
    // These write their method's name as a debug line first (except ADShowQuit and
    // ADShowAward) and drop any error of the call: without a host the game goes on.
    static void ADShowNative();
    static void ADShowNativeCall();
    static void ADShowTable();
    static void ADShowQuit();
    static void ADShowMoreExciting();
    static void ADShowMobileType();
    static void ADShowAward(const std::string& award);
    // These two let an error of the call reach the caller (engine::HostCallError), also when
    // there is no host activity at all.
    static void HideBanner();
    static void MoreGame();
};

}  // namespace ads
