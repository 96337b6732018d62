#pragma once
// The ad SDK's configuration state and its document reader. Three documents of one XML grammar
// are read in turn during the splash scene (packaged, account, global) into this static state;
// the ad layer, the promos and the reward panels read it afterwards.
//
//   QuorvantAds::temp_parsingxml(packagedText);  // type Local -> AGlobal
//   QuorvantAds::init(accountEnvelope);          // type AGlobal -> Global
//   QuorvantAds::init(globalEnvelope);           // stays Global
//
// Every document is read into a value (ReadConfigDocument) and written by the one apply step
// (ApplyDocument); a network document passes the guards of setDataObj first, through
// ApplyNetworkDocument, which the loader's fetch results and vekdoc share.
//   QuorvantAds::ni.get_adnetworkname(3, 0);     // first banner network, or "no_namefound"
//
// A document that fails stops where it fails: what was assigned before stays, nothing after is
// assigned, and its type switch does not happen. The reading calls then return false and
// LastReadError() says why (also logged as an error line).

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/config/ad_ids.h"
#include "ads/config/ad_order.h"
#include "ads/config/config_document.h"
#include "platform/core/hooks.h"

namespace ads {

class NetworkHandler;

// The kind of configuration document expected next.
enum class XML { Local = 0, Global = 1, AGlobal = 2 };
const char* XmlName(XML type);

// The current document type. It belongs to the splash loader (its `xmltype`), which sits above
// this folder and refers to this variable; the reader and the requests read and switch it here.
extern XML xmltype;

using TextList = std::vector<std::string>;
using OptTextArray = std::optional<std::vector<OptText>>;  // null until a promo list is read
using PackageSlots = std::array<OptText, 10>;
using XmlDocumentPtr = std::shared_ptr<const ConfigDocument>;  // the last document read

// Every field with its type and initial value, in one list: the definitions, Reset() and the
// state dump all expand it.
#define ADS_QUORVANT_FIELDS(X)                                          \
    X(std::string, VEK_SDK_Version, "Version 3.4 Updated on 30/9/2015") \
    X(OptText, dataObj, std::nullopt)                                   \
    X(XmlDocumentPtr, xmlObj, nullptr)                                  \
    X(bool, isDataRead, false)                                          \
    X(bool, HaltEverything, false)                                      \
    X(int, isadIDS_loadcounter, 0)                                      \
    X(OptText, packageName, std::nullopt)                               \
    X(std::string, UR, "")                                              \
    X(std::string, AUR, "")                                             \
    X(std::string, PackageA, "")                                        \
    X(std::string, PackageB, "")                                        \
    X(std::string, PackageC, "")                                        \
    X(std::string, PackageD, "")                                        \
    X(std::string, PackageE, "")                                        \
    X(std::string, PackageF, "")                                        \
    X(std::string, PackageG, "")                                        \
    X(std::string, PackageH, "")                                        \
    X(std::string, PackageI, "")                                        \
    X(std::string, PackageJ, "")                                        \
    X(OptText, CrossPromoPackages, std::nullopt)                        \
    X(PackageSlots, arrpackages, PackageSlots{})                        \
    X(TextList, arlist, TextList{})                                     \
    X(TextList, arlistgif, TextList{})                                  \
    X(TextList, arlistfullinster, TextList{})                           \
    X(OptTextArray, NativeGameNamePopupList, std::nullopt)              \
    X(OptTextArray, NativeGameLinkPopupList, std::nullopt)              \
    X(OptTextArray, LocalNativeGameNamePopupList, std::nullopt)         \
    X(OptTextArray, LocalNativeGameLinkPopupList, std::nullopt)         \
    X(NativeInsterAdOrder, ni, NativeInsterAdOrder{})                   \
    X(bool, isBackFilledEnabled, false)                                 \
    X(bool, OverrideFlag, false)                                        \
    X(bool, Ad_RoundRobin, false)                                       \
    X(bool, BannerAd_RoundRobin, false)                                 \
    X(bool, VideoAd_RoundRobin, false)                                  \
    X(bool, AdmobBigBanner, false)                                      \
    X(bool, AdmobBigBannerSplash, true)                                 \
    X(bool, AdmobBigBannerLoading, true)                                \
    X(bool, AdmobBigBannerPanel, true)                                  \
    X(bool, AdmobFill, false)                                           \
    X(bool, FBloadingFill, false)                                       \
    X(bool, FBpanelFill, false)                                         \
    X(bool, FBSplashFill, false)                                        \
    X(bool, FBLevelFill, false)                                         \
    X(bool, FBPauseFill, false)                                         \
    X(bool, FBSucessFill, false)                                        \
    X(bool, FBFailFill, false)                                          \
    X(bool, FBExitFill, false)                                          \
    X(bool, FBClickFill, false)                                         \
    X(bool, FBClickLoadingFill, false)                                  \
    X(bool, FBClickPanelFill, false)                                    \
    X(bool, FBDelayFill, false)                                         \
    X(bool, FBDelayLoadingFill, false)                                  \
    X(bool, FBDelayPanelFill, false)                                    \
    X(bool, FBBtnInteractableFill, false)                               \
    X(std::string, FBClickFillAdjustSplash, "")                         \
    X(std::string, FBClickFillAdjustPanal, "")                          \
    X(std::string, FBClickFillAdjustLoading, "")                        \
    X(bool, AD_DailyRewardFlag, false)                                  \
    X(bool, AD_WellcomeRewardFlag, false)                               \
    X(bool, RatePanelMainD, false)                                      \
    X(bool, AD_FullScreenHomeFlag, false)                               \
    X(bool, AD_NativePopupFlag, false)                                  \
    X(bool, AD_DisableStartApp, false)                                  \
    X(bool, NativeLocalFlag, false)                                     \
    X(int, ScreenOrientation_Landscape, 1)                              \
    X(int, ScreenOrientation_Portrait, 2)                               \
    X(int, Current_ScreenOrientation, 1)

class QuorvantAds {
  public:
#define ADS_DECLARE_FIELD(type, name, initial) static type name;
    ADS_QUORVANT_FIELDS(ADS_DECLARE_FIELD)
#undef ADS_DECLARE_FIELD

    // Back to the initial values, the document type to Local and the last error cleared (a fresh
    // run; tests call it). AdIDs is reset separately.
    static void Reset();

    // Reads the packaged document (deciphered text), without the guards of setDataObj.
    [[nodiscard]] static bool temp_parsingxml(const std::string& text);
    // The result of a network document fetch: the envelope, or nullopt when the fetch failed.
    [[nodiscard]] static bool init(const std::optional<std::string>& data);
    // A fetched network document once opened (deciphered text): counted as fetched, then
    // setDataObj. Ignored while HaltEverything is set.
    [[nodiscard]] static bool ApplyNetworkDocument(const std::string& text);
    // Guarded entry for network documents (deciphered text): ignored while HaltEverything is
    // set, and a second account document is ignored ("Data Already Set...").
    [[nodiscard]] static bool setDataObj(const std::string& text);
    // Reads dataObj (XML) and applies it.
    [[nodiscard]] static bool ParseJson();
    // The one step that writes a read document into the state: kept as xmlObj, then applied
    // (false with the document's reason when it was refused).
    [[nodiscard]] static bool ApplyDocument(ConfigDocument doc);
    // Applies xmlObj to the state.
    [[nodiscard]] static bool getIDs();
    // Why the last reading call returned false ("" after a success).
    static const std::string& LastReadError();

    // Replaces the whole order of one placement with the comma-separated tokens of `text`
    // (pieces are not trimmed; empty pieces stay as empty tokens).
    static void setdata_orderstring(int mp_id, const std::string& text);
    // The package id of a promo address: the last path segment without its extension; nullopt
    // when there is none or it is not a safe file name.
    [[nodiscard]] static OptText GetProductName(const std::string& address);
    // A random slot of arrpackages (all ten, empty ones too).
    static OptText getaddsurlpackage();
    // Stores AdIDs.StartAppID in the preference store under "StartAppID".
    static void InitializeAllAdNetworks();
    // Unscrambles the one scrambled id of the document (its own inverse); "" under 5 characters.
    static std::string decryptID(const std::string& text);

    // Configures the SDK and starts one document request (defined with the requests,
    // network_handler.cpp).
    static void setConfig(bool debugMode, std::string mpackageName, std::string AppName,
                          std::string AppBundleVersion, NetworkHandler* networkHandObj,
                          int screen_Orientation);
    // True when the game with that package id is installed (defined with the promo rows): false
    // off Android; on Android ConfigHooks::packageInstalled answers, and any failure is false.
    static bool isapppresent(const std::string& appname);
};

// What the configuration layer needs from the platform and from the layers above it; the
// composition root (or a tool, or a test) subscribes, and each is harmless with no subscriber.
struct ConfigHooks {
    // The game runs on Android: promo icons go through the installed-game filter into `arlist`
    // instead of straight into `arrpackages`.
    static bool onAndroid;
    // Asks the device's package manager whether `packageId` is installed and sets `installed`
    // (vekdoc's --installed fills it on the desktop). No subscriber: nothing counts as installed.
    static inline engine::HookList<const std::string& /*packageId*/, bool& /*installed*/>
        packageInstalled;
    // No connection at configuration, so no promo: the splash screen's home promo panel hides.
    static inline engine::HookList<> homePromoPanelUnneeded;
};

}  // namespace ads
