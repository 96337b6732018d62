#pragma once
// The identifier store: every ad network id, the native promo dialog texts and the picked promo
// entries, as the configuration documents leave them. Plain static state for the whole run.

#include <optional>
#include <string>

namespace ads {

// A text that may never have been set (null until a document sets it).
using OptText = std::optional<std::string>;

// Every text field with its initial value, in one list: the definitions, Reset() and the state
// dump all expand it.
#define ADS_ADIDS_TEXT_FIELDS(X)              \
    X(AdmobBannerID, std::nullopt)            \
    X(AdmobNormalBannerID, std::nullopt)      \
    X(AdmobBigBannerID, std::nullopt)         \
    X(AdmobInterID, std::nullopt)             \
    X(AdmobInter_CustomID, std::nullopt)      \
    X(AdmobInter_HighID, std::nullopt)        \
    X(AdmobVideoID, std::nullopt)             \
    X(AdmobNative, std::nullopt)              \
    X(LeadboltAppTrackerID, std::nullopt)     \
    X(HeyZapPublisherKey, std::nullopt)       \
    X(GoogleAnalyticsID, std::nullopt)        \
    X(FlurryID, std::nullopt)                 \
    X(AppName, std::nullopt)                  \
    X(AppBundleID, std::nullopt)              \
    X(OrreryAdID, std::nullopt)               \
    X(StartAppID, std::nullopt)               \
    X(FBAnalyticID, std::nullopt)             \
    X(FBBannerID, std::nullopt)               \
    X(FBInterID, std::nullopt)                \
    X(FBInter_CustomID, std::nullopt)         \
    X(FBInter_AllID, std::nullopt)            \
    X(FBInterPanelID, std::nullopt)           \
    X(FBInterPanel_CustomID, std::nullopt)    \
    X(FBInterPanel_AllID, std::nullopt)       \
    X(FBInterExitID, std::nullopt)            \
    X(FBInterExit_CustomID, std::nullopt)     \
    X(FBInterExit_AllID, std::nullopt)        \
    X(FBVideoID, std::nullopt)                \
    X(FBVideoID_Custom, std::nullopt)         \
    X(FBVideoID_All, std::nullopt)            \
    X(FBNativeID, std::nullopt)               \
    X(FBNativeLoadingID, std::nullopt)        \
    X(FBNativeExitID, std::nullopt)           \
    X(FBNativePauseID, std::nullopt)          \
    X(FBNativeSucessID, std::nullopt)         \
    X(FBNativeFailID, std::nullopt)           \
    X(FBNativeFullScreenID, std::nullopt)     \
    X(FBNativeID_Custom, std::nullopt)        \
    X(FBNativeLoadingID_Custom, std::nullopt) \
    X(FBNativeExitID_Custom, std::nullopt)    \
    X(FBNativePauseID_Custom, std::nullopt)   \
    X(FBNativeSucessID_Custom, std::nullopt)  \
    X(FBNativeFailID_Custom, std::nullopt)    \
    X(FBNativeID_All, std::nullopt)           \
    X(FBNativeLoadingID_All, std::nullopt)    \
    X(FBNativeExitID_All, std::nullopt)       \
    X(FBNativePauseID_All, std::nullopt)      \
    X(FBNativeSucessID_All, std::nullopt)     \
    X(FBNativeFailID_All, std::nullopt)       \
    X(ChartAppID, std::nullopt)               \
    X(ChartSignID, std::nullopt)              \
    X(IronSourceId, std::nullopt)             \
    X(AppLovinId, std::nullopt)               \
    X(NativeTitle, std::nullopt)              \
    X(NativeBodyText, std::nullopt)           \
    X(NativeGameName, std::nullopt)           \
    X(NativeURL, std::nullopt)                \
    X(LocalNativeGameName, std::nullopt)      \
    X(LocalNativeURL, std::nullopt)           \
    X(AdDelayValue, std::string("1"))

#define ADS_ADIDS_INT_FIELDS(X) \
    X(NativePopupCount, 0)      \
    X(LocalNativePopupCount, 0)

struct AdIDs {
#define ADS_DECLARE_TEXT(name, initial) static OptText name;
#define ADS_DECLARE_INT(name, initial) static int name;
    ADS_ADIDS_TEXT_FIELDS(ADS_DECLARE_TEXT)
    ADS_ADIDS_INT_FIELDS(ADS_DECLARE_INT)
#undef ADS_DECLARE_TEXT
#undef ADS_DECLARE_INT

    // Back to the initial values (a fresh run; tests call it).
    static void Reset();
};

}  // namespace ads
