/*
 * Runs the splash: reads the packaged configuration document, asks for the online configuration,
 * starts advertising once and leaves for the next scene. Start reads the document and arms the
 * check flags. Advance() is then called again after each piece of news (document read, request
 * answered or failed) and takes whichever step is now possible. Update runs a countdown beside it,
 * so the splash moves on even when no answer comes. Both paths lead to StartAdvertising, where
 * fourthcheck lets only the first caller through. The static flags outlive the scene and need
 * ResetStatics to start afresh.
 */
#include "ads/mediation/splash_loader.h"

#include <filesystem>
#include <fstream>

#include "ads/config/ad_ids.h"
#include "ads/config/agame_utils.h"
#include "ads/config/config_document.h"
#include "ads/config/quorvant_ads.h"
#include "ads/config/string_cipher.h"
#include "ads/mediation/ads_chartboost_controller.h"
#include "ads/mediation/ads_fb_controllers.h"
#include "ads/mediation/ads_main_manager_controller.h"
#include "ads/mediation/ads_manager_main_menu.h"
#include "ads/mediation/ads_startapp_ad_controller.h"
#include "ads/mediation/native_ad_test.h"
#include "ads/mediation/packaged_files.h"
#include "ads/promo/full_inster_image_controller.h"
#include "ads/promo/house_promos.h"
#include "platform/anim/animator.h"
#include "platform/core/bounded_read.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/net/web_request.h"
#include "platform/services/ad_networks.h"
#include "platform/services/analytics.h"
#include "platform/services/services.h"
#include "platform/ui/widgets.h"

namespace ads {
namespace {

// The full-screen house promo, loaded over the current scene.
constexpr int kFullScreenPromoScene = 3;

// The packaged document's envelope is Base64 of at most a document's worth of cipher text.
constexpr size_t kMaxPackagedBytes = 2 * kMaxDocumentBytes;

const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}

// A reference with no object behind it is passed over, so callers need not test their panels
// first.
void SetShown(const engine::Ref<engine::GameObject>& r, bool shown) {
    if (engine::GameObject* g = r.get()) g->SetActive(shown);
}

engine::Analytics* Analytics() {
    return engine::Services::Get<engine::Analytics>();
}

bool FullScreenPromoCached() {
    return HousePromos::FirstFullImageCached();
}

// The file's bytes, or nullopt with the reason when it cannot be read (missing, a folder, larger
// than any envelope the game reads).
std::optional<std::string> ReadSmallFile(const std::string& path, std::string& why) {
    // A regular file only: a FIFO or a device in its place would hold the splash for ever.
    std::string text;
    if (!engine::ReadBounded(path, kMaxPackagedBytes, engine::ReadKind::RegularOnly, text, why)) {
        why = "cannot read " + path + " (" + why + ")";
        return std::nullopt;
    }
    return text;
}

// Written to a temporary name and renamed, so a cut download never stands under the real name.
bool WriteCacheFile(const std::string& path, std::span<const uint8_t> bytes) {
    const std::string temp = path + ".part";
    {
        // The inner block closes the stream before the rename below, so the data is flushed and
        // the file is no longer held open.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // One test covers both steps: if the open failed, the write fails as well and the stream
        // reads false.
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    // When the rename fails the temporary file is removed, and the caller gets false with no file
    // under the real name from this attempt.
    std::filesystem::rename(temp, path, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

// Every network asked for an interstitial: AdMob, Audience Network, Chartboost, IronSource,
// AppLovin, StartApp. The adapters are those of the ad manager just spawned; IronSource and
// AppLovin are asked through their packages, as the manager asks them.
void PreloadInterstitials() {
    if (AdsManagerMainMenu* admob = AdsManagerMainMenu::instance.get())
        admob->request_interestitial();
    if (AdsFBInterstitialController* audience = AdsFBInterstitialController::instance.get())
        audience->LoadInterstitial();
    if (AdsChartboostController* chartboost = AdsChartboostController::instance.get())
        chartboost->casheinstertital();
    engine::AdNetworks* networks = engine::Services::Get<engine::AdNetworks>();
    if (networks) networks->ironsource().LoadInterstitial();
    if (networks) networks->applovin().PreloadInterstitial();
    if (AdsStartappAdController* startapp = AdsStartappAdController::instance.get())
        startapp->request_interstad();
}

// The ad manager's StartApp splash ad.
void ShowSplashAd() {
    if (AdsMainManagerController* manager = AdsMainManagerController::instance)
        manager->Load_Splash_Ad();
}

// The native ad holder starts loading its ad.
void StartNativeAd() {
    NativeAdTest::native_Start = true;
}

}  // namespace

Quorviclocal* Quorviclocal::Quorviclocal_ins = nullptr;
// True until the account stage is settled or the countdown ends. While it is true Start reads the
// document and Advance() acts; once false, late answers change nothing here.
bool Quorviclocal::onetimecall = true;
bool Quorviclocal::onetimetimer = true;
bool Quorviclocal::fourthcheck = false;
bool Quorviclocal::admanagercreated = false;
bool Quorviclocal::fbNativeCalled = false;
bool Quorviclocal::StartAppCalled = false;

// These values must match the initialisers above, or a reset run would start in another state than
// a fresh process.
void Quorviclocal::ResetStatics() {
    Quorviclocal_ins = nullptr;
    onetimecall = true;
    onetimetimer = true;
    fourthcheck = false;
    admanagercreated = false;
    fbNativeCalled = false;
    StartAppCalled = false;
}

void Quorviclocal::Awake() {
    SetBarspeed(0.2f);
    iterateicon = 0;
    if (onetimecall) {
        // The two forms are not interchangeable: Android fetches an address through the web
        // request, elsewhere the file is opened directly by its path.
        filePath = ConfigHooks::onAndroid ? PackagedAddress("UserDetails.xml")
                                          : PackagedFilePath("UserDetails.xml");
        // Advance() does nothing for Local, so no request goes out until the type has changed.
        xmltype = XML::Local;
    }
}

void Quorviclocal::Start() {
    Quorviclocal_ins = this;
    // StartAdvertising can leave the scale at 0 behind a promo, so a splash that starts again has
    // to restore it.
    engine::Time::SetTimeScale(1.f);
    time = 0.f;
    if (onetimecall) {
        ReadPackagedDocument();
        // Armed before the Advance() at the end of Start, which tests them. Each check is cleared
        // when its step is taken, so repeated calls do not repeat the step.
        firstcheck = secondcheck = thirdcheck = fourthcheck = true;
    }
    StartCoroutine("ReadLoadingWords");
    imagePath = PackagedAddress("Disclaimer.png");
    StartCoroutine(LoadPackagedPicture(imagePath, disclamerText, true));
    StartCoroutine("CheckConnection");
    // The packaged document was read at once off Android; the account stage may start now.
    Advance();
}

void Quorviclocal::OnDestroy() {
    // Clears the pointer only if it is still its own: when another splash has already registered
    // itself, that registration must survive.
    if (Quorviclocal_ins == this) Quorviclocal_ins = nullptr;
}

void Quorviclocal::ReadPackagedDocument() {
    // On Android the packaged folder lies inside the app package and is read through the web
    // request; elsewhere it is a plain folder, read at once.
    if (ConfigHooks::onAndroid) {
        StartCoroutine("FetchPackagedDocument");
        return;
    }
    std::string why;
    const std::optional<std::string> envelope = ReadSmallFile(filePath, why);
    if (!envelope) {
        engine::Debug::Log("filenotfound");
        engine::Debug::LogWarning("Packaged configuration document: " + why);
        return;
    }
    OpenPackagedDocument(*envelope);
}

engine::Routine Quorviclocal::FetchPackagedDocument() {
    auto request = engine::WebRequest::GetPackaged(filePath);
    co_await *request;
    if (!request->error().empty()) {
        // No Advance() follows a failed read; the countdown in Update then ends the splash.
        engine::Debug::Log("filenotfound");
        co_return;
    }
    OpenPackagedDocument(request->text());
    Advance();
}

void Quorviclocal::OpenPackagedDocument(const std::string& envelope) {
    // A document that does not read leaves the type at Local; the reader says why.
    (void)QuorvantAds::temp_parsingxml(
        StringCipher::Decrypt(envelope, AGameUtils::Cipher_Passwords));
}

engine::Routine Quorviclocal::ReadLoadingWords() {
    loadtextPath = ConfigHooks::onAndroid ? PackagedAddress("LoadText.txt")
                                          : PackagedAddressUnprefixed("LoadText.txt");
    auto request = engine::WebRequest::GetPackaged(loadtextPath);
    co_await *request;
    if (!request->error().empty()) {
        engine::Debug::Log("filenotfound" + request->error());
        co_return;
    }
    const std::string text = StringCipher::Decrypt(request->text(), AGameUtils::Cipher_Passwords);
    // Split at "\n" only: a file with Windows line ends keeps a "\r" at the end of each word.
    loading_Words.clear();
    std::string::size_type from = 0;
    for (;;) {
        const auto at = text.find('\n', from);
        // For "ab\ncd" the first break is at 2, giving substr(0, 2) = "ab" and from = 3; the
        // second search finds none, and substr(3, npos) gives "cd". A final line break leaves an
        // empty last entry, and an empty text gives one empty word.
        loading_Words.push_back(text.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    // Started only once the words are in: the first change comes after 1 s, then one every 2 s. If
    // the file could not be read the text is never changed from here.
    InvokeRepeating("loadstrings", 1.f, 2.f);
}

void Quorviclocal::loadstrings() {
    if (loading_Words.empty() || !load_Text) return;
    const int i = engine::Random::Range(0, static_cast<int>(loading_Words.size()));
    load_Text->text = loading_Words[static_cast<size_t>(i)] + "...";
}

// Any request error counts as no connection. StartAdvertising reads NetConnected without waiting
// for this answer, so if it runs first it uses the value the field held before.
engine::Routine Quorviclocal::CheckConnection() {
    auto request = engine::WebRequest::Get(engine::Settings::GetString(
        "connectivityCheckUrl", "http://connectivitycheck.gstatic.com/generate_204"));
    co_await *request;
    const bool connected = request->error().empty();
    engine::Debug::Log(std::string("NET (((((((((((((((((((((((((    = ") + TrueFalse(connected));
    NetConnected = connected;
    if (!connected) SetShown(panelhomead, false);
}

void Quorviclocal::Update() {
    // The countdown ends on the first frame where time is strictly above scenetime, and the static
    // flag keeps it from firing again in a later splash.
    if (time > scenetime && onetimetimer) {
        onetimetimer = false;
        // Cleared first, so an account answer arriving from now on finds Advance() closed. The
        // StartAdvertising call does nothing if the account stage has already made it.
        onetimecall = false;
        StartAdvertising();
        engine::Debug::Log("nextscene");
        SetBarspeed(30.f);
        if (NativeAdTest::NativeLoaded)
            if (NativeAdTest* holder = NativeAdTest::native_ins.get()) holder->OnDisable();
        Invoke("loadnextscene", 1.f);
    } else {
        time += engine::Time::deltaTime();
    }
}

// One step of the account stage, safe to call again because each step clears its own check. Global
// requests its configuration, then acts on the load counter: both outcomes start advertising, and
// 2 also caches the promo icons. Neither outcome changes scene here; that is left to the
// countdown. AGlobal shows its own splash picture before its request, and on a counter of 1 leaves
// early.
void Quorviclocal::Advance() {
    if (!onetimecall) return;
    switch (xmltype) {
        case XML::Global:
            if (!QuorvantAds::UR.empty() && thirdcheck) {
                // Cleared before the request is made, so a call that comes back into Advance()
                // cannot make a second one. The counter is tested right after, in the same pass,
                // since the result may already be known.
                thirdcheck = false;
                Configure(globalRequest_);
            }
            if (QuorvantAds::isadIDS_loadcounter == 1 && secondcheck) {
                engine::Debug::Log("L");
                onetimecall = secondcheck = false;
                StartAdvertising();
            } else if (QuorvantAds::isadIDS_loadcounter == 2 && secondcheck) {
                engine::Debug::Log("G");
                onetimecall = secondcheck = false;
                StartCoroutine("PreCacheIcons");
                StartAdvertising();
            }
            break;
        case XML::AGlobal:
            if (QuorvantAds::AUR.empty()) break;
            if (firstcheck) {
                if (auto* splash = GetComponent<PrivacyTextGetter>()) splash->ShowSplash();
                // Clearing this first also ends the recursion below: the nested Advance() finds it
                // false and goes to the second branch.
                firstcheck = false;
                Configure(accountRequest_);
                // No connection made no request: its failure is known now.
                if (QuorvantAds::isadIDS_loadcounter == 1) Advance();
            } else if (QuorvantAds::isadIDS_loadcounter == 1 && secondcheck) {
                engine::Debug::Log("L");
                onetimecall = secondcheck = false;
                StartAdvertising();
                SetBarspeed(10.f);
                // Leaves 3 s after the failure instead of waiting for the countdown to run out.
                Invoke("loadnextscene", 3.f);
            }
            break;
        case XML::Local:
            break;
    }
}

// The slot owns the handler while setConfig is given only a plain pointer, so the slot must live
// as long as the request. Account and global requests have separate slots: starting the global one
// does not destroy the account's handler, which may still be in the middle of its callback.
void Quorviclocal::Configure(std::unique_ptr<NetworkHandler>& slot) {
    // The screen never sleeps under SDL while the game runs, so there is no timeout to lift.
    slot = std::make_unique<NetworkHandler>(this);
    QuorvantAds::setConfig(false, AGameUtils::PACKAGE_NAME, AGameUtils::PRODUCT_NAME, "1",
                           slot.get(), QuorvantAds::ScreenOrientation_Landscape);
}

void Quorviclocal::NetworkCallSuccess(const std::string& data) {
    (void)QuorvantAds::init(data);
    // The result of init is ignored; Advance() judges by the state it left in QuorvantAds. A
    // failed request takes the same way, with no data handed to init.
    Advance();
}

void Quorviclocal::NetworkCallFailure(const std::string& /*errorMsg*/) {
    (void)QuorvantAds::init(std::nullopt);
    Advance();
}

// Starts analytics, spawns the ad manager, preloads the interstitials and then picks at most one
// opening promo. The native popup comes first, then the cached full-screen promo, then either the
// native ad or StartApp, depending on AD_DisableStartApp. Offline, the promos are skipped but the
// analytics at the end still run.
void Quorviclocal::StartAdvertising() {
    if (!fourthcheck) return;
    fourthcheck = false;
    engine::Analytics* analytics = Analytics();
    if (analytics) analytics->FacebookSetAppId(AdIDs::FBAnalyticID.value_or(""));
    AGameUtils::initAnalytics();
    // Has to come before PreloadInterstitials, which reaches the adapters through their instance
    // references and skips those not there yet. The quaternion, written w first, means no
    // rotation.
    if (engine::GameObject* tmpl = adManagerTemplate.get())
        engine::Instantiate(tmpl, transform()->position(), glm::quat(1.f, 0.f, 0.f, 0.f));
    PreloadInterstitials();
    admanagercreated = true;
    SetShown(GifHandlerObj, true);
    if (NetConnected) {
        if (QuorvantAds::AD_NativePopupFlag && StartupPromotions::NativePromoDialogAvailable()) {
            SetShown(NativePopup, true);
            StartupPromotions::openNativePromoDialog.Run();
            engine::Debug::Log(" native true");
            // Game time stands still behind the dialog; nothing here sets it running again.
            engine::Time::SetTimeScale(0.f);
        } else if (QuorvantAds::AD_FullScreenHomeFlag && FullScreenPromoCached()) {
            engine::Debug::Log("FULL HOME ADD =============================");
            engine::Time::SetTimeScale(1.f);
            SetShown(panelhomead, false);
            // Uses up the flag FullAd tests, so the full-screen promo is not opened a second time
            // from there.
            admanagercreated = false;
            FullInster_ImageController::isLoadingScene = true;
            // Additive keeps the splash loaded under the promo, with its game time stopped by the
            // next line.
            engine::SceneManager::LoadScene(kFullScreenPromoScene, engine::LoadSceneMode::Additive);
            engine::Time::SetTimeScale(0.f);
        } else {
            engine::Debug::Log("startApp in else =============================");
            SetShown(panelhomead, false);
            engine::Time::SetTimeScale(1.f);
            if (QuorvantAds::AD_DisableStartApp) {
                engine::Debug::Log("fbnative =============================");
                if (!fbNativeCalled) {
                    fbNativeCalled = true;
                    laodfbantivead();
                }
            } else {
                engine::Debug::Log("startApp =============================");
                ShowStartApp();
            }
        }
    }
    if (analytics) {
        if (analytics->FacebookIsInitialized()) {
            analytics->FacebookActivateApp();
        } else {
            // The callback captures nothing and looks the service up again, so it does not depend
            // on this splash still existing. The level event is logged only on this path, not when
            // Facebook was already initialised.
            analytics->FacebookInit([] {
                if (engine::Analytics* a = Analytics()) {
                    a->FacebookActivateApp();
                    a->FacebookLogAppEvent("fb_mobile_level_achieved", 1.0);
                }
            });
        }
    }
    engine::LogAdEvent("Consent Check");
}

// Initialises the ad networks, shows the splash ad on Android only, and leaves the next choice to
// FullAd one second later. ShowStartFun reaches it by name after 1.5 s.
void Quorviclocal::ShowStartApp() {
    StartAppCalled = true;
    engine::Debug::Log("ShowStartApp FuctionCalled*****************");
    QuorvantAds::InitializeAllAdNetworks();
    if (ConfigHooks::onAndroid) {
        engine::Debug::Log("ShowStartApp*****************");
        ShowSplashAd();
    }
    engine::Debug::Log(fmt::format("AD_FullScreenHomeFlag {} admanagercreated {} full image {}",
                                   TrueFalse(QuorvantAds::AD_FullScreenHomeFlag),
                                   TrueFalse(admanagercreated),
                                   TrueFalse(FullScreenPromoCached())));
    Invoke("FullAd", 1.f);
}

void Quorviclocal::FullAd() {
    // The cache is tested again here, because a promo image may have arrived since the earlier
    // test. Without one the native ad panel is shown instead.
    if (QuorvantAds::AD_FullScreenHomeFlag && admanagercreated && FullScreenPromoCached()) {
        admanagercreated = false;
        FullInster_ImageController::isLoadingScene = true;
        engine::Debug::Log("HomeAd Called");
        StartupPromotions::openHomeAd.Run();
    } else {
        Invoke("laodfbantivead", 0.f);
    }
}

void Quorviclocal::HideHomePromoPanel() {
    SetShown(panelhomead, false);
}

void Quorviclocal::ShowStartFun() {
    Invoke("ShowStartApp", 1.5f);
}

// Swaps the disclaimer for the medium native panel. It sets fbNativeCalled itself, so
// StartAdvertising will not call it again after another path has.
void Quorviclocal::laodfbantivead() {
    fbNativeCalled = true;
    engine::Debug::Log("loading Native called . . . . . . . . .");
    StartNativeAd();
    SetShown(disclamerText, false);
    SetShown(fbnativemedium, true);
}

void Quorviclocal::loadnextscene() {
    engine::Debug::Log("loadnextscene");
    engine::SceneManager::LoadScene(4);
}

void Quorviclocal::setnextscentimer(float seconds) {
    // Adds to the limit and does not replace it: 8 s and a call with 3 give 11 s. It has no effect
    // once the countdown has fired.
    scenetime += seconds;
}

void Quorviclocal::on_secondsplash() {
    SetShown(fbnativesmall, true);
}

void Quorviclocal::changeid() {
    if (engine::Analytics* a = Analytics()) a->FacebookSetAppId(AdIDs::FBAnalyticID.value_or(""));
}

// The splash starts at 0.2 and speeds up to 10 or 30 when it is about to leave. A missing bar or
// animator is ignored.
void Quorviclocal::SetBarspeed(float speed) {
    engine::GameObject* bar = LoadingBar.get();
    if (auto* animator = bar ? bar->GetComponent<engine::Animator>() : nullptr)
        animator->SetFloat("Barspeed", speed);
}

// Downloads promo icons one after another into the persistent data folder, named by package id.
// Android takes its addresses from arlist, and only with back-fill enabled; elsewhere arrpackages
// is used. The position is kept in iterateicon, which Awake sets back to 0.
engine::Routine Quorviclocal::PreCacheIcons() {
    for (;;) {
        std::optional<std::string> address;
        if (ConfigHooks::onAndroid) {
            if (!QuorvantAds::isBackFilledEnabled ||
                iterateicon >= static_cast<int>(QuorvantAds::arlist.size()))
                co_return;
            address = QuorvantAds::arlist[static_cast<size_t>(iterateicon)];
        } else {
            if (iterateicon >= static_cast<int>(QuorvantAds::arrpackages.size())) co_return;
            address = QuorvantAds::arrpackages[static_cast<size_t>(iterateicon)];
        }
        // An address without a safe package id names no cache file and is skipped.
        const OptText package = address ? QuorvantAds::GetProductName(*address) : std::nullopt;
        if (package) {
            url = *address;
            tempaddpackage = *package;
            const std::string cacheFile =
                engine::Application::persistentDataPath() + "/" + tempaddpackage + ".png";
            std::error_code ec;
            // A failed lookup gives false instead of throwing, so the icon is simply downloaded
            // again. A file already there is not refreshed.
            if (std::filesystem::exists(cacheFile, ec)) {
                // Gives up the frame, so a long list of icons already on disk is not checked all
                // in one frame.
                co_await engine::NextFrame{};
            } else {
                auto request = engine::WebRequest::Get(url);
                co_await *request;
                if (!request->error().empty()) {
                    engine::Debug::Log("Internet not connected-- couldnot find icon");
                    // The first failed download ends the whole run, since the others would
                    // probably fail too. A failed write below only warns, and the loop goes on.
                    co_return;
                }
                if (!WriteCacheFile(cacheFile, request->bytes()))
                    engine::Debug::LogWarning("Promo icon not cached: cannot write " + cacheFile);
            }
        }
        ++iterateicon;
    }
}

void PrivacyTextGetter::ShowSplash() {
    StartCoroutine("loadSplash_Image");
}

engine::Routine PrivacyTextGetter::loadSplash_Image() {
    // Not a coroutine itself: it passes on the routine of LoadPackagedPicture, which the caller
    // then runs.
    return LoadPackagedPicture(PackagedAddress("UserSplash.jpg"), G_loadingsplash, true);
}

void LoadingBarFill::Update() {
    const auto* animator = GetComponent<engine::Animator>();
    auto* image = GetComponent<engine::Image>();
    if (!animator || !image || !animator->runtimeController()) return;
    // The fill follows the progress of the animator's current state on layer 0: halfway through,
    // at 0.5, the bar is half full. If the animator, its controller or the image is missing, the
    // fill stays as it was.
    image->SetFillAmount(animator->GetCurrentAnimatorStateInfo(0).normalizedTime);
}

// StartCoroutine and Invoke above find their methods by the names listed here. Renaming one means
// changing the method, this list and each string that names it; the compiler does not check the
// strings.
REFLECT(Quorviclocal,
        fields(adManagerTemplate, fbnativemedium, fbnativesmall, LoadingBar, GifHandlerObj,
               disclamerText, NativePopup, panelhomead, load_Text, loading_Words, scenetime),
        methods(ShowStartApp, ShowStartFun, laodfbantivead, loadnextscene, setnextscentimer,
                on_secondsplash, changeid, loadstrings, FullAd, ReadLoadingWords, CheckConnection,
                PreCacheIcons, FetchPackagedDocument))
REFLECT(PrivacyTextGetter, fields(G_loadingsplash), methods(ShowSplash, loadSplash_Image))
REFLECT(LoadingBarFill)

}  // namespace ads
