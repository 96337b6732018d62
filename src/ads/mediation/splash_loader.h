#pragma once
// The splash scene (build index 1): brings the ad configuration up and starts advertising while a
// loading bar runs, then hands over to the main menu (build index 4).
//
//   start     bar at 0.2; loading words, disclaimer, connectivity check; the packaged document
//             read at once (type Local -> AGlobal)
//   account   the packaged document read (type AGlobal) with AUR set: splash picture, account
//             document asked
//   global    account read (type Global): global document asked when UR is set
//   ads       global request done, load counter 2 ("G": icons pre-cached first) or 1 ("L"):
//             advertising started
//   hand-over 25 s of scaled time passed: bar at 30, next scene 1 s later
// Short cut: a failed account request (or no connection at configuration) logs "L", starts
// advertising, sets the bar to 10 and hands over after 3 s. The one-shot statics make each step
// happen once a run of the app; a later visit reads no document.
// The stages move when something arrives: the packaged document read, a request's result, or a
// configuration that made no request (no connection); only the hand-over waits on the clock.
//
// It lives above the ad manager and the adapters because it starts them: it spawns the manager's
// template, asks each network to pre-load and opens one start-up promotion. The promotions it
// may open belong to layers above it (or not built yet) and are reached through StartupPromotions.

#include <memory>
#include <string>
#include <vector>

#include "ads/config/network_handler.h"
#include "platform/core/game_object.h"
#include "platform/core/hooks.h"
#include "platform/core/routine.h"

namespace engine {
class Text;
}

namespace ads {

// The start-up promotions the loader may open. The native promo dialog and the popup view's home
// ad, not built yet, will subscribe at the composition root; with no subscriber each answers
// "not available", so the loader takes its last choice (a StartApp splash, or the native ad when
// StartApp is disabled).
struct StartupPromotions {
    // Sets `available` when the native promo dialog can be opened; the second opens it.
    static inline engine::HookList<bool& /*available*/> nativePromoDialogAvailable;
    static inline engine::HookList<> openNativePromoDialog;
    // The popup view's home ad: opens the full-screen promo (asked for only when HousePromos
    // says its first picture is cached).
    static inline engine::HookList<> openHomeAd;

    static bool NativePromoDialogAvailable() {
        bool available = false;
        nativePromoDialogAvailable.Run(available);
        return available;
    }
};

class Quorviclocal : public VEKNetworkHandlerDelegate {
  public:
    // The current document type is ads::xmltype (the configuration layer switches it).
    static Quorviclocal* Quorviclocal_ins;
    static bool onetimecall;       // the document sequence has not finished
    static bool onetimetimer;      // the splash clock has not run out
    static bool fourthcheck;       // advertising may still be started
    static bool admanagercreated;  // ads started, and no full-screen promo shown since
    static bool fbNativeCalled;
    static bool StartAppCalled;
    // Back to the values at process start (tests; a fresh run).
    static void ResetStatics();

    engine::Ref<engine::GameObject> adManagerTemplate;
    engine::Ref<engine::GameObject> fbnativemedium, fbnativesmall;
    engine::Ref<engine::GameObject> LoadingBar;  // its animator's "Barspeed" paces the bar
    engine::Ref<engine::GameObject> GifHandlerObj;
    engine::Ref<engine::GameObject> disclamerText;
    engine::Ref<engine::GameObject> NativePopup;
    engine::Ref<engine::GameObject> panelhomead;
    engine::Ref<engine::Text> load_Text;
    std::vector<std::string> loading_Words;
    std::string filePath, loadtextPath, imagePath;
    float time = 0.f;
    float scenetime = 25.f;
    bool firstcheck = false, secondcheck = false, thirdcheck = false;
    bool NetConnected = false;
    std::string url, tempaddpackage;
    int iterateicon = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void NetworkCallSuccess(const std::string& data) override;
    void NetworkCallFailure(const std::string& errorMsg) override;

    // No connection at configuration: the home promo panel has nothing to show.
    void HideHomePromoPanel();

    void ShowStartApp();
    void ShowStartFun();
    void laodfbantivead();
    void loadnextscene();
    void setnextscentimer(float seconds);
    void on_secondsplash();
    void changeid();
    void loadstrings();
    void FullAd();

    engine::Routine FetchPackagedDocument();  // Android
    engine::Routine ReadLoadingWords();
    engine::Routine CheckConnection();
    engine::Routine PreCacheIcons();

  private:
    // The next stage of the table, for what the documents and requests have brought so far.
    void Advance();
    void ReadPackagedDocument();
    void OpenPackagedDocument(const std::string& envelope);
    void StartAdvertising();
    void SetBarspeed(float speed);
    void Configure(std::unique_ptr<NetworkHandler>& slot);

    // One request object per document; each lives until its result came (or the loader goes).
    std::unique_ptr<NetworkHandler> accountRequest_, globalRequest_;
};

// Shows the packaged splash picture ("UserSplash.jpg") on G_loadingsplash.
class PrivacyTextGetter : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> G_loadingsplash;
    void ShowSplash();
    engine::Routine loadSplash_Image();
};

// The loading bar's fill follows its animator: one pass of the "Fill" state fills it, and it
// stays full after.
class LoadingBarFill : public engine::Behaviour {
  public:
    void Update() override;
};

}  // namespace ads
