#pragma once
// The ad manager: the one place that decides which network serves an interstitial, a banner or a
// rewarded video. It asks the network adapters whether an ad is ready, shows the first ready one,
// asks the others to load, and falls back to the house ads when no network can serve. The splash
// loader spawns it once (assets/templates/AdManager.json, with every adapter); it lives for the
// rest of the run.
//
// Decision order, the one place it is written down:
//   interstitial (round robin on): slot = count_Network++ mod 6; a slot without a network for the
//     placement is a failed try; a ready network is shown and ends the request; one that is not
//     gets its load request; every failed try counts, and the 12th runs the house-ad chain once.
//     EXIT: a failed AppLovin try that does not end the request passes over the next slot too.
//   interstitial (round robin off): the house-ad chain once.
//   house-ad chain: StartApp, GIF promo (scene 2), full-screen house image (scene 3), end of a
//     turn; the cursor survives between runs; after six steps without a show it gives up.
//   banner: nothing while one shows; round robin AdMob, reserved, Audience Network, AppLovin, or
//     the banner order list (placement 3); then the house banner.
//   rewarded video: Audience Network, AdMob, Chartboost, (StartApp), IronSource, AppLovin.
// Every decision is an ad event (engine::LogAdEvent) and a line of the decision log.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ads/mediation/ad_calling.h"
#include "platform/core/game_object.h"
#include "platform/core/hooks.h"

namespace ads {

// A multicast event: hooks run in subscription order, with no sender and no arguments; each
// stays while its subscription lives.
using AdEvent = engine::HookList<>;

class RewardGate;

class AdsMainManagerController : public engine::Behaviour {
  public:
    using AdType = ads::AdType;

    // Set at creation; null before the splash spawned the manager and after it is gone.
    static AdsMainManagerController* instance;

    // Raised once for each rewarded view that pays; subscribers pay the reward.
    static AdEvent videocomplete;
    // Raised when the house GIF promo is closed.
    static AdEvent crossbtn;
    static void raise_fullinster_crossbtn_Event() { crossbtn.Run(); }

    // Banner readiness, cleared when the manager is first enabled.
    bool is_admobbaner = false;        // the AdMob adapter's normal-banner handlers
    bool is_facebookbaner = false;     // nothing sets it
    bool is_ApLovinbaner = false;      // nothing sets it
    bool is_orrerybanner = false;      // OrreryBanner: shown / load error
    bool is_banner = false;            // reset with the others, read by nothing
    bool is_mpbaner = false;           // "
    bool is_nativebanercheck = false;  // "

    AdsMainManagerController();
    ~AdsMainManagerController() override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    // Interstitials.
    void Load_Instertitial_Selection_Ad();  // SELECTION
    void Load_Instertitial_GP_Ad();         // GP
    void Load_Instertitial();               // EXIT
    // One run of the house-ad chain.
    void Load_BuitinInstertitial_real();
    bool Load_BuitinInstertitial();  // false, no effect
    void Load_Splash_Ad();           // no effect

    // Banners.
    void Load_Banner_Ad();
    void Load_Buitin_Banner();
    void hide_Banner();
    bool show_bannerNetworks(const std::string& adnetwork_Name);

    // Order lookups.
    std::string get_adnetworkname(int mp_id, int order) const;
    std::string Get_Native_Priority(const std::string& tag) const;

    // Try operations: one network once; true when it showed.
    bool show_netowrkFB();
    bool show_netowrkAdmob();
    bool show_netowrkApplovin();
    bool show_netowrkIronSource();
    bool show_startapp();
    bool show_netowrk_banner_Admob();
    bool show_netowrk_banner_FB();
    bool show_netowrk_banner_ApLovin();
    bool show_netowrk_banner_Orrery();
    bool show_netowrk_banner_Mopub();

    // Rewarded video.
    void removeall_rewardevent() { videocomplete.Clear(); }
    void loadReward_VideoAd();
    void Load_RewardedVideoAd();
    void Request_RewardedVideoAd();
    void give_Reward();
    void Load_BuiltinVideo();
    bool show_netowrk_video_FB();
    bool show_netowrk_video_Admob();
    bool show_netowrk_video_Chartboost();
    bool show_netowrk_video_IronSource();
    bool show_netowrk_video_Applovin();
    bool show_netowrk_video_Mopub();

    // The desktop's exit: the EXIT interstitial, then quit once it has closed (at once when
    // nothing showed).
    void QuitAfterExitAd();
    // Timed by name: the exit interstitial never came up, so quit.
    void QuitIfNoAd();
    void QuitNow();

    // The cursors, for the log and for tests.
    int countNetwork() const { return count_Network; }
    int maxAttempt() const { return max_attempt; }
    int houseStep() const { return lastattempt; }
    int houseStepsWithoutShow() const { return countlastattempt; }
    int bannerStep() const { return ban_attempt; }
    // How many rewarded views have paid in this run.
    int rewardsPaid() const;

  private:
    void Interstitial(AdType type);
    // One slot of the round robin; true when it showed.
    bool TrySlot(AdType type, int slot);
    // The house-ad chain's steps 1 and 2: true when the promo scene opened.
    bool HouseGif();
    bool HouseImage();

    int total_AdNetwork = 6;
    int count_Network = 0;
    int max_attempt = 0;
    int total_attempt = 12;
    int lastattempt = 0;
    int countlastattempt = 0;
    int lasttotalattempt = 6;
    int ban_attempt = 0;

    bool quitAfterAd_ = false;
    bool adUp_ = false;  // a full-screen ad holds the game (OnApplicationPause)
    std::unique_ptr<RewardGate> gate_;
};

}  // namespace ads
