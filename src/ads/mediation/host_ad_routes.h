#pragma once
// Where the host activity's ad methods go on the desktop: to the ad manager, so every ad moment
// of the game goes through its decisions. On a phone the host shows these itself.
//
//   "ADShowTable"      (pause)                      -> Load_Instertitial_Selection_Ad
//   "ADShowNativeCall" (success, failure, time up)  -> Load_Instertitial_GP_Ad
//   "ADShowNative"     (menus, mission start)       -> Load_Banner_Ad
//   "HideBanner"                                    -> hide_Banner
//   "ADShowQuit"       (exit confirmed)             -> the EXIT interstitial, then quit
//
// Without an ad manager (before the splash spawned it) the routed methods do nothing, except
// that "ADShowQuit" still quits. The other methods keep their log line only.
//
// The three interstitials are paced, as mediation layers cap full-screen ads: none in a run's
// first "interstitialGraceSeconds" [120] of real time, and at least "interstitialIntervalSeconds"
// [90] after the last one that came up. A request passed over says so in the log and in the
// decision log ("paced"); the exit then quits at once. Rewarded videos, which the player asks
// for, never come this way and are not paced.

namespace engine {
class DesktopHostActivity;
}

namespace ads {

void RouteHostAdMethods(engine::DesktopHostActivity& host);

}  // namespace ads
