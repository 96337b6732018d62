/*
 * Applies the attributes of "IDs" elements to the static state of AdIDs, QuorvantAds and
 * AGameUtils. ApplyIdsElements hands each such element to ReadElement, which walks kRows from top
 * to bottom; ElementRead decides by document type whether a row is read, and std::visit picks the
 * call operator for the row's kind of field. Element supplies the attribute or the row's default.
 * A failure is thrown as ReadFailure and becomes a false result at the top, with no rollback. The
 * shared xmltype may move on after an element, so the next one can be read by different rows.
 */
#include "ads/config/apply_document.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <variant>

#include "ads/config/agame_utils.h"
#include "ads/config/quorvant_ads.h"
#include "ads/config/utils_vek_sdk.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/services/analytics.h"

namespace ads {

// Off Android and for an empty name the answer is false without running the hook. The hook reports
// through its second argument, so one that leaves it alone also means "not installed".
bool QuorvantAds::isapppresent(const std::string& appname) {
    if (!ConfigHooks::onAndroid || appname.empty()) return false;
    try {
        bool installed = false;
        ConfigHooks::packageInstalled.Run(appname, installed);
        return installed;
    } catch (...) {
        // The package manager reports a missing package as an error.
        return false;
    }
}

}  // namespace ads

namespace ads::detail {
namespace {

using Q = QuorvantAds;
using A = AdIDs;

// A promo list longer than this is no list the maker would publish, and its empty entries would
// still be allocated.
constexpr int kMaxPopupCount = 1000;

// Passes when a t or T stands anywhere in the value: "true", "T" and "not" pass, while "1", "yes"
// and "" do not.
bool PassesTrueTest(std::string_view value) {
    return value.find_first_of("tT") != std::string_view::npos;
}

// `chars` is a set of characters, not a substring: "nN" asks for either letter.
bool Contains(std::string_view value, const char* chars) {
    return value.find_first_of(chars) != std::string_view::npos;
}

// Stops reading at the first failure and says why.
struct ReadFailure {
    std::string why;
};

// Unwinds to ApplyIdsElements, where ReadFailure is caught, so the remaining rows of the element
// are not read.
[[noreturn]] void Fail(std::string why) {
    throw ReadFailure{std::move(why)};
}

// ---- the table ----

// What a row does when its attribute is absent.
struct Required {};  // the document fails
struct Kept {};      // the field keeps its value
struct FallBackTo {  // that attribute is read instead, and is required
    const char* attribute;
};
struct Value {  // this value, with `note` logged
    const char* text;
    const char* note = nullptr;
};
using Default = std::variant<Required, Kept, FallBackTo, Value, bool>;  // bool: a flag's value

// Where a row goes. Text and flag fields take the attribute as it reads; the others are the
// document's few rows that do more than assign.
struct Unscrambled {  // a required text, through QuorvantAds::decryptID
    OptText* field;
};
struct Placement {  // a placement's network order (comma-separated tokens)
    int id;
};
struct ThreeWay {  // true on the true test, false on "f" or empty, else unchanged
    bool* field;
};
struct LocalPromoList {};  // the count of the local promo list, read while NativeLocalFlag is on
struct BackFill {};        // isBackFilledEnabled, kept when undecided in the global document
struct CrossPromo {};      // CrossPromoPackages: PackageA to PackageE joined by "*"
struct Promos {};          // the promo lists and addresses (their own rows below)
using Field = std::variant<OptText*, std::string*, bool*, Unscrambled, Placement, ThreeWay,
                           LocalPromoList, BackFill, CrossPromo, Promos>;

// Which documents read a row.
enum class When {
    Every,
    Ids,           // the packaged and the global document
    Global,        // the global document only
    BackFilledNet  // the account and the global document, while this element's back fill is on
};

// One line of the table. Unless `when` says otherwise, a row is read for the packaged and the
// global document and skipped for the account document.
struct Row {
    const char* attribute;
    Field field;
    Default absent;
    When when = When::Ids;
};

constexpr bool kTrue = true;
constexpr bool kFalse = false;

// In document order: a failing row leaves the rows before it applied and those after it not.
constexpr Row kRows[] = {
    {"IronSource", &A::IronSourceId, Value{"", "!!!!!!!!  Here We Go !!!!!!!"}},
    {"AppLovin", &A::AppLovinId, Value{""}},
    {"AdmobBanner", &A::AdmobBannerID, Required{}},
    {"AdmobBigBanner", &A::AdmobBigBannerID, Value{""}},
    {"AdmobNormalBanner", &A::AdmobNormalBannerID, Value{""}},
    {"AdmobInter", &A::AdmobInterID, Required{}},
    {"LeadboltAppTrackerID", Unscrambled{&A::LeadboltAppTrackerID}, Required{}},
    {"HeyZapPublisherKey", &A::HeyZapPublisherKey, Required{}},
    {"FlurryID", &A::FlurryID, Required{}},
    {"GoogleAnalyticsID", &A::GoogleAnalyticsID, Required{}},
    {"OrreryAdID", &A::OrreryAdID, Required{}},
    {"StartApp", &A::StartAppID, Required{}},
    {"FBAnalyticID", &A::FBAnalyticID, Required{}},
    {"FBNativeID", &A::FBNativeID, Required{}},
    {"FBInterestialID", &A::FBInterID, Required{}},
    {"FBBannerID", &A::FBBannerID, Required{}},
    {"ADmobnative", &A::AdmobNative, Required{}},
    {"AdmobVideo", &A::AdmobVideoID, Kept{}},
    {"CBAppID", &A::ChartAppID, Value{""}},
    {"CBSignatureID", &A::ChartSignID, Value{""}},
    {"FBVideoID", &A::FBVideoID, Kept{}},
    {"FBVideoID_AllID", &A::FBVideoID_All, Kept{}},
    {"FBVideoID_CustomID", &A::FBVideoID_Custom, Kept{}},
    {"FBNativeLoadingID", &A::FBNativeLoadingID, Kept{}},
    {"FBNativeExitID", &A::FBNativeExitID, Kept{}},
    {"FBNativeFailID", &A::FBNativeFailID, Kept{}},
    {"FBNativePauseID", &A::FBNativePauseID, Kept{}},
    {"FBNativeSuccessID", &A::FBNativeSucessID, Kept{}},
    {"FBNativeFullScreenID", &A::FBNativeFullScreenID, Kept{}},
    {"FBNative_AllID", &A::FBNativeID_All, FallBackTo{"FBNativeID"}},
    {"FBNative_Loading_AllID", &A::FBNativeLoadingID_All, FallBackTo{"FBNativeLoadingID"}},
    {"FBNative_Exit_AllID", &A::FBNativeExitID_All, FallBackTo{"FBNativeExitID"}},
    {"FBNative_Fail_AllID", &A::FBNativeFailID_All, FallBackTo{"FBNativeFailID"}},
    {"FBNative_Pause_AllID", &A::FBNativePauseID_All, FallBackTo{"FBNativePauseID"}},
    {"FBNative_Success_AllID", &A::FBNativeSucessID_All, FallBackTo{"FBNativeSuccessID"}},
    {"FBNative_CustomID", &A::FBNativeID_Custom, FallBackTo{"FBNativeID"}},
    {"FBNative_Loading_CustomID", &A::FBNativeLoadingID_Custom, FallBackTo{"FBNativeLoadingID"}},
    {"FBNative_Exit_CustomID", &A::FBNativeExitID_Custom, FallBackTo{"FBNativeExitID"}},
    {"FBNative_Fail_CustomID", &A::FBNativeFailID_Custom, FallBackTo{"FBNativeFailID"}},
    {"FBNative_Pause_CustomID", &A::FBNativePauseID_Custom, FallBackTo{"FBNativePauseID"}},
    {"FBNative_Success_CustomID", &A::FBNativeSucessID_Custom, FallBackTo{"FBNativeSuccessID"}},
    {"FBInterestial_CustomID", &A::FBInter_CustomID, FallBackTo{"FBInterestialID"}},
    {"FBInterestial_AllID", &A::FBInter_AllID, FallBackTo{"FBInterestialID"}},
    {"FBInterestial_ExitID", &A::FBInterExitID, FallBackTo{"FBInterestialID"}},
    {"FBInterestial_Exit_AllID", &A::FBInterExit_AllID, FallBackTo{"FBInterestialID"}},
    {"FBInterestial_Exit_CustomID", &A::FBInterExit_CustomID, FallBackTo{"FBInterestialID"}},
    {"FBInterestial_PanelID", &A::FBInterPanelID, FallBackTo{"FBInterestialID"}},
    {"FBInterestial_Panel_AllID", &A::FBInterPanel_AllID, FallBackTo{"FBInterestialID"}},
    {"FBInterestial_Panel_CustomID", &A::FBInterPanel_CustomID, FallBackTo{"FBInterestialID"}},
    {"AdmobInter_Custom", &A::AdmobInter_CustomID, FallBackTo{"AdmobInter"}},
    {"AdmobInter_High", &A::AdmobInter_HighID, FallBackTo{"AdmobInter"}},
    {"FBLoadingFill", &Q::FBloadingFill, kFalse},
    {"FBPanelFill", &Q::FBpanelFill, kFalse},
    {"FBSplashFill", &Q::FBSplashFill, kFalse},
    {"AD_RoundRobin", &Q::Ad_RoundRobin, kFalse},
    {"AD_BigBanner", &Q::AdmobBigBanner, kFalse},
    {"AD_BigBannerSplash", &Q::AdmobBigBannerSplash, kTrue},
    {"AD_BigBannerLoading", &Q::AdmobBigBannerLoading, kTrue},
    {"AD_BigBannerPanel", &Q::AdmobBigBannerPanel, kTrue},
    {"AD_BannerRoundRobin", &Q::BannerAd_RoundRobin, kFalse},
    {"AD_DailyReward", &Q::AD_DailyRewardFlag, kFalse},
    {"AD_FullScreenHome", &Q::AD_FullScreenHomeFlag, kFalse},
    {"AD_WelComeReward", &Q::AD_WellcomeRewardFlag, kFalse},
    {"DisableStartApp", &Q::AD_DisableStartApp, kFalse},
    {"LocalNativePopup", &Q::NativeLocalFlag, kTrue, When::Global},
    {"NativePopupCount", LocalPromoList{}, Value{"0"}},
    {"NativeTitle", &A::NativeTitle, Value{"New Game Available"}},
    {"NativeBodyText", &A::NativeBodyText, Value{"Do you want to download a new version ?"}},
    {"AD_NativePopup", &Q::AD_NativePopupFlag, kFalse, When::Global},
    {"adDelay", &A::AdDelayValue, Value{"1"}, When::Global},
    {"AD_VideoRoundRobin", &Q::VideoAd_RoundRobin, kFalse},
    {"RatePanelMainD", &Q::RatePanelMainD, kFalse},
    {"FBLevelFill", &Q::FBLevelFill, kFalse},
    {"FBPauseFill", &Q::FBPauseFill, kFalse},
    {"FBSucessFill", &Q::FBSucessFill, kFalse},
    {"FBFailFill", &Q::FBFailFill, kFalse},
    {"FBExitFill", &Q::FBExitFill, kFalse},
    {"FBClickFill", &Q::FBClickFill, kFalse},
    {"FBClickFillAdjust", &Q::FBClickFillAdjustSplash, Value{"-1"}},
    {"FBClickFillAdjustPanal", &Q::FBClickFillAdjustPanal, Value{"-1"}},
    {"FBClickFillAdjustLoading", &Q::FBClickFillAdjustLoading, Value{"-1"}},
    // Placement ids 0 to 8.
    {"SelectionAdOrder", Placement{0}, Value{"fb,admob,orreryad,chartboost,ironsource,applovin"}},
    {"GpAdOrder", Placement{1}, Value{"fb,admob,orreryad,chartboost,ironsource,applovin"}},
    {"ExitAdOrder", Placement{2}, Value{"fb,orreryad,chartboost,ironsource,applovin"}},
    {"BannerAdOrder", Placement{3}, Value{"admob,fb,applovin,orrery"}},
    {"RewardVideoAdOrder", Placement{4}, Value{"admob,fb,orreryad,chartboost,ironsource,applovin"}},
    {"NativeAdOrderLoading", Placement{5}, Value{"fb,admob"}},
    {"NativeAdOrder", Placement{6}, Value{"fb,admob"}},
    {"NativeAdOrderPanal", Placement{7}, Value{"fb,admob"}},
    {"SplashAdOrder", Placement{8},
     Value{"startapp,fb,admob,orreryad,chartboost,ironsource,applovin"}},
    {"FBClickLoadingFill", &Q::FBClickLoadingFill, kFalse},
    {"FBClickPanelFill", &Q::FBClickPanelFill, kFalse},
    {"FBDelayFill", &Q::FBDelayFill, kTrue},
    {"FBDelayLoadingFill", &Q::FBDelayLoadingFill, kTrue},
    {"FBDelayPanelFill", &Q::FBDelayPanelFill, kTrue},
    {"FB_BtnInterActableFill", &Q::FBBtnInteractableFill, kTrue},
    {"OverrideFlag", ThreeWay{&Q::OverrideFlag}, kFalse},
    {"ADMobFill", &Q::AdmobFill, Required{}},
    {"BackFillEnabled", BackFill{}, Required{}, When::Every},
    {"PackageA", CrossPromo{}, Required{}, When::Every},  // and PackageB to PackageE
    {"NativePopupCount", Promos{}, Value{"0"}, When::BackFilledNet},
    {"DN", &AGameUtils::MORE_APPS_DN, Required{}},
    {"FlurryID", &AGameUtils::FLURRY_ID, Required{}},
    {"UR", &Q::UR, Required{}},
    {"AUR", &Q::AUR, Required{}},
};

// The promo addresses, in slot order (arrpackages 0 to 9).
constexpr Row kPackageRows[] = {
    {"PackageA", &Q::PackageA, Required{}}, {"PackageB", &Q::PackageB, Required{}},
    {"PackageC", &Q::PackageC, Required{}}, {"PackageD", &Q::PackageD, Required{}},
    {"PackageE", &Q::PackageE, Required{}}, {"PackageF", &Q::PackageF, Required{}},
    {"PackageG", &Q::PackageG, Required{}}, {"PackageH", &Q::PackageH, Required{}},
    {"PackageI", &Q::PackageI, Required{}}, {"PackageJ", &Q::PackageJ, Required{}},
};
// CrossPromoPackages is built from the first rows of kPackageRows, so this must not exceed the
// size of that table.
constexpr int kCrossPromoPackages = 5;

// Tried in this order by Admit, which skips some of them, so a name's place here need not be its
// index in arlistgif.
constexpr const char* kGifAddresses[] = {"GICONUR",   "GICONUR_A", "GICONUR_B", "GICONUR_C",
                                         "GICONUR_D", "GICONUR_E", "GICONUR_F", "GICONUR_G",
                                         "GICONUR_H", "GICONUR_I"};
constexpr const char* kFullAddresses[] = {
    "FullInsterUR_A", "FullInsterUR_B", "FullInsterUR_C", "FullInsterUR_D", "FullInsterUR_E",
    "FullInsterUR_F", "FullInsterUR_G", "FullInsterUR_H", "FullInsterUR_I", "FullInsterUR_J"};

// A flag takes a flag's default (or Required), a text a text default, and the other rows the
// default their reading expects; checked when the table is compiled.
constexpr bool DefaultFits(const Row& row) {
    // Kept is shut out for flags because Element::Flag would then dereference an empty optional
    // when the attribute is absent.
    const bool flagDefault =
        std::holds_alternative<bool>(row.absent) || std::holds_alternative<Required>(row.absent);
    if (std::holds_alternative<bool*>(row.field)) return flagDefault;
    // The ThreeWay operator calls std::get<bool> on the default, which would throw for another
    // kind.
    if (std::holds_alternative<ThreeWay>(row.field))
        return std::holds_alternative<bool>(row.absent);
    if (std::holds_alternative<Unscrambled>(row.field) ||
        std::holds_alternative<BackFill>(row.field) ||
        std::holds_alternative<CrossPromo>(row.field))
        return std::holds_alternative<Required>(row.absent);
    // These rows must yield a text even when the attribute is absent; a default that carries a
    // note does not pass.
    if (std::holds_alternative<Placement>(row.field) ||
        std::holds_alternative<LocalPromoList>(row.field) ||
        std::holds_alternative<Promos>(row.field))
        return std::holds_alternative<Value>(row.absent) && !std::get<Value>(row.absent).note;
    // What remains are the two kinds of text field, which may use any default except a flag's.
    return !std::holds_alternative<bool>(row.absent);
}
// A mismatched row stops the build here instead of throwing or reading an empty optional while a
// document is being applied.
static_assert(std::all_of(std::begin(kRows), std::end(kRows), DefaultFits));
static_assert(std::all_of(std::begin(kPackageRows), std::end(kPackageRows), DefaultFits));
// The Promos reading copies addresses into slots by index, so there must be one slot for each row.
static_assert(std::size(kPackageRows) == std::tuple_size_v<PackageSlots>);

// ---- the walk ----

// The attribute reads of one "IDs" element.
class Element {
  public:
    // Keeps a reference, so the ConfigElement must outlive this object.
    explicit Element(const ConfigElement& element) : element_(element) {}

    // Returns a copy. An attribute that is present but empty gives "", not nullopt, so neither a
    // default nor a fallback replaces it.
    std::optional<std::string> Get(const char* name) const {
        const std::string* value = element_.Find(name);
        if (!value) return std::nullopt;
        return *value;
    }

    // The row's text: the attribute, else the row's default; nullopt only for a kept field.
    std::optional<std::string> Text(const Row& row) const {
        if (auto v = Get(row.attribute)) return v;
        if (std::holds_alternative<Required>(row.absent))
            Fail(std::string("required attribute \"") + row.attribute + "\" is missing");
        // The fallback is another attribute of this same element, not the field it fills, and it
        // goes one step deep. FBNative_Loading_AllID therefore fails the document when
        // FBNativeLoadingID is missing too, although the row of the latter would merely keep its
        // field.
        if (auto* other = std::get_if<FallBackTo>(&row.absent)) {
            auto v = Get(other->attribute);
            if (!v)
                Fail(std::string("attribute \"") + row.attribute + "\" and its fallback \"" +
                     other->attribute + "\" are both missing");
            return v;
        }
        if (auto* value = std::get_if<Value>(&row.absent)) {
            if (value->note) engine::Debug::Log(value->note);
            return std::string(value->text);
        }
        return std::nullopt;  // Kept
    }
    // Must not be called for a Kept row, whose Text can be nullopt; DefaultFits keeps such rows
    // away from the callers.
    std::string RequiredText(const Row& row) const { return *Text(row); }

    // The default counts just when the attribute is absent. Without FBDelayFill the flag becomes
    // true, but FBDelayFill="" or "0" makes it false, since neither holds a t.
    bool Flag(const Row& row) const {
        if (auto* absent = std::get_if<bool>(&row.absent)) {
            auto v = Get(row.attribute);
            return v ? PassesTrueTest(*v) : *absent;
        }
        return PassesTrueTest(RequiredText(row));
    }

  private:
    const ConfigElement& element_;
};

// A promo count: a non-negative decimal integer.
int PopupCount(const char* attribute, const std::string& s) {
    int count = 0;
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    // std::from_chars accepts no plus sign, so one is stepped over here: "+12" gives 12.
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, count);
    // The number must reach the end of the text, which refuses "12a" and "5 ". An empty text, a
    // lone "+" and a number too large for int fail here as well.
    if (begin == end || ec != std::errc() || ptr != end)
        Fail(std::string("\"") + attribute + "\" is not a decimal integer: \"" + s + "\"");
    if (count < 0) Fail(std::string("\"") + attribute + "\" is negative: " + s);
    // Checked before the caller allocates its lists: 1000 passes and 1001 fails.
    if (count > kMaxPopupCount)
        Fail(std::string("\"") + attribute + "\" is too large: " + s + " (at most " +
             std::to_string(kMaxPopupCount) + ")");
    return count;
}

// One native promo list (the local or the global one): names and links by index, then a random
// pick when the list is not empty.
void ReadPromoList(const Element& e, const Row& countRow, int& countField, OptTextArray& names,
                   OptTextArray& links, OptText& pickedName, OptText& pickedLink) {
    // A bad count fails before anything is written, so the former count and lists stay in place.
    const int count = PopupCount(countRow.attribute, e.RequiredText(countRow));
    countField = count;
    // Both lists are replaced by `count` null entries. An index whose attribute is missing stays
    // null rather than being left out, so that name i and link i keep belonging together.
    names = std::vector<OptText>(count);
    links = std::vector<OptText>(count);
    for (int i = 0; i < count; ++i) {
        // A count of 2 reads NativeGameName0, NativeURL0, NativeGameName1 and NativeURL1; higher
        // indexes in the element are ignored. The local and the global list read the same
        // attribute names.
        const std::string index = std::to_string(i);
        if (auto name = e.Get(("NativeGameName" + index).c_str())) {
            (*names)[i] = *name;
            engine::Debug::Log("NativeGameNamePopupList[" + index + "] = " + *name);
        }
        if (auto link = e.Get(("NativeURL" + index).c_str())) {
            (*links)[i] = *link;
            engine::Debug::Log("NativeGameLinkPopupList[" + index + "] = " + *link);
        }
    }
    // One index serves both fields, so the picked name and link come from the same entry, and
    // either may be null. With a count of 0 the earlier pick stays.
    if (count > 0) {
        const int k = engine::Random::Range(0, count);
        pickedLink = (*links)[k];
        pickedName = (*names)[k];
    }
}

// Appends the address of `attribute` to `list` when it has a package id of a game that is not
// installed.
void Admit(const Element& e, const char* attribute, TextList& list) {
    auto address = e.Get(attribute);
    // A missing address is skipped here and does not fail the document, unlike a missing required
    // row.
    if (!address) return;
    OptText package = QuorvantAds::GetProductName(*address);
    if (!package) return;
    // Off Android isapppresent answers false, so there an address with a package id is added
    // whatever is installed.
    if (QuorvantAds::isapppresent(*package)) return;
    list.push_back(*address);
}

// Gives the static field itself, not a copy. `slot` must be a valid index of kPackageRows, and its
// row must hold a std::string pointer, or std::get throws.
std::string& PackageField(int slot) {
    return *std::get<std::string*>(kPackageRows[slot].field);
}

// What one element's rows share: its document type and its back-fill verdict.
struct ElementRead {
    const Element& e;
    XML type;
    // Starts false for each element and is set by the BackFill row, which must therefore stand
    // before the BackFilledNet row in kRows.
    bool backFillOn = false;

    bool Reads(When when) const {
        switch (when) {
            case When::Every:
                return true;
            case When::Ids:
                return type == XML::Local || type == XML::Global;
            case When::Global:
                return type == XML::Global;
            case When::BackFilledNet:
                return (type == XML::Global || type == XML::AGlobal) && backFillOn;
        }
        return false;
    }

    // Text gives nullopt for an absent Kept attribute; the field then stays as an earlier document
    // left it.
    void operator()(const Row& row, OptText* field) const {
        if (auto v = e.Text(row)) *field = std::move(*v);
    }
    void operator()(const Row& row, std::string* field) const {
        if (auto v = e.Text(row)) *field = std::move(*v);
    }
    void operator()(const Row& row, bool* field) const { *field = e.Flag(row); }
    void operator()(const Row& row, Unscrambled u) const {
        *u.field = Q::decryptID(e.RequiredText(row));
    }
    // An absent order attribute still sets the placement, from the row's default tokens.
    void operator()(const Row& row, Placement p) const {
        Q::setdata_orderstring(p.id, e.RequiredText(row));
    }
    // The true test comes before the "f" test, so a value with both letters, such as "left", sets
    // the flag. "off" clears it and "1" leaves it alone.
    void operator()(const Row& row, ThreeWay t) const {
        auto v = e.Get(row.attribute);
        if (!v) {
            engine::Debug::LogWarning(std::string(row.attribute) + " attribute not found");
            *t.field = std::get<bool>(row.absent);
        } else if (v->empty()) {
            engine::Debug::LogWarning(std::string(row.attribute) + " attribute have no value");
            *t.field = false;
        } else if (PassesTrueTest(*v)) {
            *t.field = true;
        } else if (Contains(*v, "fF")) {
            *t.field = false;
        }  // anything else leaves the flag as it was
    }
    // Relies on the LocalNativePopup row standing earlier in kRows. That row is read in the global
    // document alone, so for the packaged one the flag still has its former value. While the flag
    // is off, the count is not even checked.
    void operator()(const Row& row, LocalPromoList) const {
        if (Q::NativeLocalFlag)
            ReadPromoList(e, row, A::LocalNativePopupCount, Q::LocalNativeGameNamePopupList,
                          Q::LocalNativeGameLinkPopupList, A::LocalNativeGameName,
                          A::LocalNativeURL);
    }
    // Gives two results: backFillOn steers the later promo row of this element, while
    // isBackFilledEnabled is shared state. "true" turns both on and "no" turns both off. "0" holds
    // none of the letters: it leaves backFillOn false, and clears the shared flag unless the
    // document is the global one.
    void operator()(const Row& row, BackFill) {
        const std::string value = e.RequiredText(row);
        backFillOn = PassesTrueTest(value);
        if (backFillOn)
            Q::isBackFilledEnabled = true;
        else if (Contains(value, "nN") || type != XML::Global)
            Q::isBackFilledEnabled = false;
    }
    // Joins in a local and assigns last, so a missing address leaves the old text in place. The
    // reads go through kPackageRows, so a failure names the attribute that is really missing
    // rather than the PackageA of this row.
    void operator()(const Row&, CrossPromo) const {
        std::string joined;
        for (int i = 0; i < kCrossPromoPackages; ++i) {
            if (i) joined += "*";
            joined += e.RequiredText(kPackageRows[i]);
        }
        Q::CrossPromoPackages = joined;
    }
    // The steps run in order and are not undone: the promo lists, the ten package fields, then the
    // address lists. If PackageD is missing, the new PackageA to PackageC are already stored and
    // the address lists are still the old ones.
    void operator()(const Row& row, Promos) const {
        ReadPromoList(e, row, A::NativePopupCount, Q::NativeGameNamePopupList,
                      Q::NativeGameLinkPopupList, A::NativeGameName, A::NativeURL);
        for (const Row& package : kPackageRows)
            (*this)(package, std::get<std::string*>(package.field));

        // Cleared first because another element may have filled the list before; without this the
        // addresses would pile up.
        Q::arlistgif.clear();
        for (const char* name : kGifAddresses) Admit(e, name, Q::arlistgif);
        Q::arlistfullinster.clear();
        for (const char* name : kFullAddresses) Admit(e, name, Q::arlistfullinster);

        // Android gets a list of varying length without the installed games. Elsewhere the ten
        // addresses go to fixed slots, with PackageA in slot 0, and arlist is not touched.
        if (ConfigHooks::onAndroid) {
            Q::arlist.clear();
            for (const Row& package : kPackageRows) Admit(e, package.attribute, Q::arlist);
        } else {
            for (int i = 0; i < static_cast<int>(std::size(kPackageRows)); ++i)
                Q::arrpackages[i] = PackageField(i);
        }
    }
};

void ReadElement(const Element& e) {
    // The type is copied once, so the rows of this element are chosen by the type in force when it
    // began.
    ElementRead read{e, xmltype};
    // The lambda receives the pointer or tag that the row holds, and overload resolution picks the
    // operator for it. A new kind of Field needs its own operator, or this line does not compile.
    for (const Row& row : kRows)
        if (read.Reads(row.when)) std::visit([&](auto field) { read(row, field); }, row.field);

    if (xmltype == XML::Global) {
        engine::Debug::Log("Globalxml type complete");
        engine::LogAdEvent("OnlineGame XML Available");
    }
    // An element moves the type one step at most: after a packaged element it is AGlobal even if
    // the load counter is already set. The account step waits for a nonzero isadIDS_loadcounter
    // and uses it up by resetting it to 0. Global is the last state.
    if (xmltype == XML::Local) {
        xmltype = XML::AGlobal;
        engine::Debug::Log("localadscomplete");
        engine::LogAdEvent("InGame XML Available");
    } else if (xmltype == XML::AGlobal && Q::isadIDS_loadcounter != 0) {
        xmltype = XML::Global;
        Q::isadIDS_loadcounter = 0;
        engine::Debug::Log("Acount type complete");
        engine::LogAdEvent("Account XML Available");
    }
    UtilsVekSdk::Log(Q::CrossPromoPackages.value_or(""));
}

}  // namespace

// A document without "IDs" elements succeeds and changes nothing; `why` is written on failure
// alone.
bool ApplyIdsElements(const ConfigDocument& doc, std::string& why) {
    try {
        // Each element is read under the type the previous one left, so two "IDs" elements in one
        // document may be applied by different rows.
        for (const ConfigElement& ids : doc.children)
            if (ids.name == "IDs") ReadElement(Element(ids));
    } catch (const ReadFailure& failure) {
        // The failing element did not reach the type switch, so a later document is read under the
        // same type again.
        why = failure.why;
        return false;
    }
    return true;
}

}  // namespace ads::detail
