#include "ads/config/quorvant_ads.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>

#include "ads/config/agame_utils.h"
#include "ads/config/string_cipher.h"
#include "ads/config/utils_vek_sdk.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/analytics.h"

namespace ads {

XML xmltype = XML::Local;

#define ADS_DEFINE_FIELD(type, name, initial) type QuorvantAds::name = initial;
ADS_QUORVANT_FIELDS(ADS_DEFINE_FIELD)
#undef ADS_DEFINE_FIELD

bool ConfigHooks::onAndroid = false;
std::function<bool(const std::string&)> ConfigHooks::packageInstalled;
std::function<void()> ConfigHooks::hideHomePromoPanel;
std::function<void()> ConfigHooks::adNetworksInitialized;

const char* XmlName(XML type) {
    switch (type) {
        case XML::Local:
            return "Local";
        case XML::Global:
            return "Global";
        case XML::AGlobal:
            return "AGlobal";
    }
    return "Local";
}

namespace {

std::string lastReadError;

// Limits on what a document may be; real ones are a few kilobytes and two levels deep.
constexpr size_t kMaxDocumentBytes = 1 << 20;
constexpr int kMaxDepth = 32;
// A promo list longer than this is no list the maker would publish, and its empty entries would
// still be allocated.
constexpr int kMaxPopupCount = 1000;

struct DefaultOrder {
    const char* attribute;
    const char* order;
};
// Placement ids 0 to 8, in that order.
constexpr DefaultOrder kOrders[] = {
    {"SelectionAdOrder", "fb,admob,orreryad,chartboost,ironsource,applovin"},
    {"GpAdOrder", "fb,admob,orreryad,chartboost,ironsource,applovin"},
    {"ExitAdOrder", "fb,orreryad,chartboost,ironsource,applovin"},
    {"BannerAdOrder", "admob,fb,applovin,orrery"},
    {"RewardVideoAdOrder", "admob,fb,orreryad,chartboost,ironsource,applovin"},
    {"NativeAdOrderLoading", "fb,admob"},
    {"NativeAdOrder", "fb,admob"},
    {"NativeAdOrderPanal", "fb,admob"},
    {"SplashAdOrder", "startapp,fb,admob,orreryad,chartboost,ironsource,applovin"},
};

bool PassesTrueTest(std::string_view value) {
    return value.find_first_of("tT") != std::string_view::npos;
}

bool Contains(std::string_view value, const char* chars) {
    return value.find_first_of(chars) != std::string_view::npos;
}

// Stops reading at the first failure and says why.
struct ReadFailure {
    std::string why;
};

[[noreturn]] void Fail(std::string why) {
    throw ReadFailure{std::move(why)};
}

// The attribute reads of one "IDs" element, in the document's value kinds.
class Element {
  public:
    explicit Element(pugi::xml_node node) : node_(node) {}

    std::optional<std::string> Get(const char* name) const {
        pugi::xml_attribute a = node_.attribute(name);
        if (!a) return std::nullopt;
        return std::string(a.value());
    }
    bool Has(const char* name) const { return static_cast<bool>(node_.attribute(name)); }

    std::string Required(const char* name) const {
        auto v = Get(name);
        if (!v) Fail(std::string("required attribute \"") + name + "\" is missing");
        return *v;
    }
    std::string Optional(const char* name, const char* fallback) const {
        return Get(name).value_or(fallback);
    }
    void OptionalKept(const char* name, OptText& field) const {
        if (auto v = Get(name)) field = *v;
    }
    std::string WithFallback(const char* first, const char* second) const {
        if (auto v = Get(first)) return *v;
        auto v = Get(second);
        if (!v)
            Fail(std::string("attribute \"") + first + "\" and its fallback \"" + second +
                 "\" are both missing");
        return *v;
    }
    bool FlagFalseWhenAbsent(const char* name) const {
        auto v = Get(name);
        return v && PassesTrueTest(*v);
    }
    bool FlagTrueWhenAbsent(const char* name) const {
        auto v = Get(name);
        return !v || PassesTrueTest(*v);
    }
    bool RequiredFlag(const char* name) const { return PassesTrueTest(Required(name)); }

    // "NativePopupCount": a non-negative decimal integer, 0 when absent.
    int PopupCount() const {
        auto v = Get("NativePopupCount");
        if (!v) return 0;
        const std::string& s = *v;
        int count = 0;
        const char* begin = s.data();
        const char* end = s.data() + s.size();
        if (begin != end && *begin == '+') ++begin;
        auto [ptr, ec] = std::from_chars(begin, end, count);
        if (begin == end || ec != std::errc() || ptr != end)
            Fail("\"NativePopupCount\" is not a decimal integer: \"" + s + "\"");
        if (count < 0) Fail("\"NativePopupCount\" is negative: " + s);
        if (count > kMaxPopupCount)
            Fail("\"NativePopupCount\" is too large: " + s + " (at most " +
                 std::to_string(kMaxPopupCount) + ")");
        return count;
    }

  private:
    pugi::xml_node node_;
};

// One native promo list (the local or the global one): names and links by index, then a random
// pick when the list is not empty.
void ReadPromoList(const Element& e, int& countField, OptTextArray& names, OptTextArray& links,
                   OptText& pickedName, OptText& pickedLink) {
    const int count = e.PopupCount();
    countField = count;
    names = std::vector<OptText>(count);
    links = std::vector<OptText>(count);
    for (int i = 0; i < count; ++i) {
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
    if (!address) return;
    OptText package = QuorvantAds::GetProductName(*address);
    if (!package) return;
    if (QuorvantAds::isapppresent(*package)) return;
    list.push_back(*address);
}

const char* const kPackageNames[10] = {"PackageA", "PackageB", "PackageC", "PackageD", "PackageE",
                                       "PackageF", "PackageG", "PackageH", "PackageI", "PackageJ"};

std::string* PackageField(int i) {
    static std::string* const fields[10] = {&QuorvantAds::PackageA, &QuorvantAds::PackageB,
                                            &QuorvantAds::PackageC, &QuorvantAds::PackageD,
                                            &QuorvantAds::PackageE, &QuorvantAds::PackageF,
                                            &QuorvantAds::PackageG, &QuorvantAds::PackageH,
                                            &QuorvantAds::PackageI, &QuorvantAds::PackageJ};
    return fields[i];
}

// The ids, flags and orders (packaged and global documents).
void ReadIdsFlagsAndOrders(const Element& e, XML type) {
    using Q = QuorvantAds;
    using A = AdIDs;
    const bool global = type == XML::Global;

    if (auto v = e.Get("IronSource")) {
        A::IronSourceId = *v;
    } else {
        A::IronSourceId = "";
        engine::Debug::Log("!!!!!!!!  Here We Go !!!!!!!");
    }
    A::AppLovinId = e.Optional("AppLovin", "");
    A::AdmobBannerID = e.Required("AdmobBanner");
    A::AdmobBigBannerID = e.Optional("AdmobBigBanner", "");
    A::AdmobNormalBannerID = e.Optional("AdmobNormalBanner", "");
    A::AdmobInterID = e.Required("AdmobInter");
    A::LeadboltAppTrackerID = Q::decryptID(e.Required("LeadboltAppTrackerID"));
    A::HeyZapPublisherKey = e.Required("HeyZapPublisherKey");
    A::FlurryID = e.Required("FlurryID");
    A::GoogleAnalyticsID = e.Required("GoogleAnalyticsID");
    A::OrreryAdID = e.Required("OrreryAdID");
    A::StartAppID = e.Required("StartApp");
    A::FBAnalyticID = e.Required("FBAnalyticID");
    A::FBNativeID = e.Required("FBNativeID");
    A::FBInterID = e.Required("FBInterestialID");
    A::FBBannerID = e.Required("FBBannerID");
    A::AdmobNative = e.Required("ADmobnative");
    e.OptionalKept("AdmobVideo", A::AdmobVideoID);
    A::ChartAppID = e.Optional("CBAppID", "");
    A::ChartSignID = e.Optional("CBSignatureID", "");
    e.OptionalKept("FBVideoID", A::FBVideoID);
    e.OptionalKept("FBVideoID_AllID", A::FBVideoID_All);
    e.OptionalKept("FBVideoID_CustomID", A::FBVideoID_Custom);
    e.OptionalKept("FBNativeLoadingID", A::FBNativeLoadingID);
    e.OptionalKept("FBNativeExitID", A::FBNativeExitID);
    e.OptionalKept("FBNativeFailID", A::FBNativeFailID);
    e.OptionalKept("FBNativePauseID", A::FBNativePauseID);
    e.OptionalKept("FBNativeSuccessID", A::FBNativeSucessID);
    e.OptionalKept("FBNativeFullScreenID", A::FBNativeFullScreenID);

    struct Fallback {
        const char* first;
        const char* second;
        OptText* field;
    };
    const Fallback fallbacks[] = {
        {"FBNative_AllID", "FBNativeID", &A::FBNativeID_All},
        {"FBNative_Loading_AllID", "FBNativeLoadingID", &A::FBNativeLoadingID_All},
        {"FBNative_Exit_AllID", "FBNativeExitID", &A::FBNativeExitID_All},
        {"FBNative_Fail_AllID", "FBNativeFailID", &A::FBNativeFailID_All},
        {"FBNative_Pause_AllID", "FBNativePauseID", &A::FBNativePauseID_All},
        {"FBNative_Success_AllID", "FBNativeSuccessID", &A::FBNativeSucessID_All},
        {"FBNative_CustomID", "FBNativeID", &A::FBNativeID_Custom},
        {"FBNative_Loading_CustomID", "FBNativeLoadingID", &A::FBNativeLoadingID_Custom},
        {"FBNative_Exit_CustomID", "FBNativeExitID", &A::FBNativeExitID_Custom},
        {"FBNative_Fail_CustomID", "FBNativeFailID", &A::FBNativeFailID_Custom},
        {"FBNative_Pause_CustomID", "FBNativePauseID", &A::FBNativePauseID_Custom},
        {"FBNative_Success_CustomID", "FBNativeSuccessID", &A::FBNativeSucessID_Custom},
        {"FBInterestial_CustomID", "FBInterestialID", &A::FBInter_CustomID},
        {"FBInterestial_AllID", "FBInterestialID", &A::FBInter_AllID},
        {"FBInterestial_ExitID", "FBInterestialID", &A::FBInterExitID},
        {"FBInterestial_Exit_AllID", "FBInterestialID", &A::FBInterExit_AllID},
        {"FBInterestial_Exit_CustomID", "FBInterestialID", &A::FBInterExit_CustomID},
        {"FBInterestial_PanelID", "FBInterestialID", &A::FBInterPanelID},
        {"FBInterestial_Panel_AllID", "FBInterestialID", &A::FBInterPanel_AllID},
        {"FBInterestial_Panel_CustomID", "FBInterestialID", &A::FBInterPanel_CustomID},
        {"AdmobInter_Custom", "AdmobInter", &A::AdmobInter_CustomID},
        {"AdmobInter_High", "AdmobInter", &A::AdmobInter_HighID},
    };
    for (const Fallback& f : fallbacks) *f.field = e.WithFallback(f.first, f.second);

    struct Flag {
        const char* attribute;
        bool* field;
    };
    const Flag firstFlags[] = {
        {"FBLoadingFill", &Q::FBloadingFill}, {"FBPanelFill", &Q::FBpanelFill},
        {"FBSplashFill", &Q::FBSplashFill},   {"AD_RoundRobin", &Q::Ad_RoundRobin},
        {"AD_BigBanner", &Q::AdmobBigBanner},
    };
    for (const Flag& f : firstFlags) *f.field = e.FlagFalseWhenAbsent(f.attribute);
    Q::AdmobBigBannerSplash = e.FlagTrueWhenAbsent("AD_BigBannerSplash");
    Q::AdmobBigBannerLoading = e.FlagTrueWhenAbsent("AD_BigBannerLoading");
    Q::AdmobBigBannerPanel = e.FlagTrueWhenAbsent("AD_BigBannerPanel");
    const Flag secondFlags[] = {
        {"AD_BannerRoundRobin", &Q::BannerAd_RoundRobin},
        {"AD_DailyReward", &Q::AD_DailyRewardFlag},
        {"AD_FullScreenHome", &Q::AD_FullScreenHomeFlag},
        {"AD_WelComeReward", &Q::AD_WellcomeRewardFlag},
        {"DisableStartApp", &Q::AD_DisableStartApp},
    };
    for (const Flag& f : secondFlags) *f.field = e.FlagFalseWhenAbsent(f.attribute);

    if (global) Q::NativeLocalFlag = e.FlagTrueWhenAbsent("LocalNativePopup");
    if (Q::NativeLocalFlag)
        ReadPromoList(e, A::LocalNativePopupCount, Q::LocalNativeGameNamePopupList,
                      Q::LocalNativeGameLinkPopupList, A::LocalNativeGameName, A::LocalNativeURL);
    A::NativeTitle = e.Optional("NativeTitle", "New Game Available");
    A::NativeBodyText = e.Optional("NativeBodyText", "Do you want to download a new version ?");
    if (global) {
        Q::AD_NativePopupFlag = e.FlagFalseWhenAbsent("AD_NativePopup");
        A::AdDelayValue = e.Optional("adDelay", "1");
    }

    const Flag thirdFlags[] = {
        {"AD_VideoRoundRobin", &Q::VideoAd_RoundRobin},
        {"RatePanelMainD", &Q::RatePanelMainD},
        {"FBLevelFill", &Q::FBLevelFill},
        {"FBPauseFill", &Q::FBPauseFill},
        {"FBSucessFill", &Q::FBSucessFill},
        {"FBFailFill", &Q::FBFailFill},
        {"FBExitFill", &Q::FBExitFill},
        {"FBClickFill", &Q::FBClickFill},
    };
    for (const Flag& f : thirdFlags) *f.field = e.FlagFalseWhenAbsent(f.attribute);
    Q::FBClickFillAdjustSplash = e.Optional("FBClickFillAdjust", "-1");
    Q::FBClickFillAdjustPanal = e.Optional("FBClickFillAdjustPanal", "-1");
    Q::FBClickFillAdjustLoading = e.Optional("FBClickFillAdjustLoading", "-1");

    for (int mp_id = 0; mp_id < 9; ++mp_id)
        Q::setdata_orderstring(mp_id, e.Optional(kOrders[mp_id].attribute, kOrders[mp_id].order));

    Q::FBClickLoadingFill = e.FlagFalseWhenAbsent("FBClickLoadingFill");
    Q::FBClickPanelFill = e.FlagFalseWhenAbsent("FBClickPanelFill");
    Q::FBDelayFill = e.FlagTrueWhenAbsent("FBDelayFill");
    Q::FBDelayLoadingFill = e.FlagTrueWhenAbsent("FBDelayLoadingFill");
    Q::FBDelayPanelFill = e.FlagTrueWhenAbsent("FBDelayPanelFill");
    Q::FBBtnInteractableFill = e.FlagTrueWhenAbsent("FB_BtnInterActableFill");

    if (auto v = e.Get("OverrideFlag")) {
        if (v->empty()) {
            engine::Debug::LogWarning("OverrideFlag attribute have no value");
            Q::OverrideFlag = false;
        } else if (PassesTrueTest(*v)) {
            Q::OverrideFlag = true;
        } else if (Contains(*v, "fF")) {
            Q::OverrideFlag = false;
        }  // anything else leaves the flag as it was
    } else {
        engine::Debug::LogWarning("OverrideFlag attribute not found");
        Q::OverrideFlag = false;
    }
    Q::AdmobFill = e.RequiredFlag("ADMobFill");
}

// The promo lists and addresses (network documents whose back fill is on).
void ReadPromos(const Element& e) {
    using Q = QuorvantAds;
    using A = AdIDs;
    ReadPromoList(e, A::NativePopupCount, Q::NativeGameNamePopupList, Q::NativeGameLinkPopupList,
                  A::NativeGameName, A::NativeURL);
    for (int i = 0; i < 10; ++i) *PackageField(i) = e.Required(kPackageNames[i]);

    static const char* const gifs[10] = {"GICONUR",   "GICONUR_A", "GICONUR_B", "GICONUR_C",
                                         "GICONUR_D", "GICONUR_E", "GICONUR_F", "GICONUR_G",
                                         "GICONUR_H", "GICONUR_I"};
    Q::arlistgif.clear();
    for (const char* name : gifs) Admit(e, name, Q::arlistgif);

    static const char* const fulls[10] = {
        "FullInsterUR_A", "FullInsterUR_B", "FullInsterUR_C", "FullInsterUR_D", "FullInsterUR_E",
        "FullInsterUR_F", "FullInsterUR_G", "FullInsterUR_H", "FullInsterUR_I", "FullInsterUR_J"};
    Q::arlistfullinster.clear();
    for (const char* name : fulls) Admit(e, name, Q::arlistfullinster);

    if (ConfigHooks::onAndroid) {
        Q::arlist.clear();
        for (const char* name : kPackageNames) Admit(e, name, Q::arlist);
    } else {
        for (int i = 0; i < 10; ++i) Q::arrpackages[i] = *PackageField(i);
    }
}

void ReadElement(const Element& e) {
    using Q = QuorvantAds;
    const XML type = xmltype;
    const bool idsTypes = type == XML::Local || type == XML::Global;

    if (idsTypes) ReadIdsFlagsAndOrders(e, type);

    const std::string backFill = e.Required("BackFillEnabled");
    if (PassesTrueTest(backFill))
        Q::isBackFilledEnabled = true;
    else if (Contains(backFill, "nN"))
        Q::isBackFilledEnabled = false;
    else if (type != XML::Global)
        Q::isBackFilledEnabled = false;

    std::string joined;
    for (int i = 0; i < 5; ++i) {
        if (i) joined += "*";
        joined += e.Required(kPackageNames[i]);
    }
    Q::CrossPromoPackages = joined;

    if ((type == XML::Global || type == XML::AGlobal) && PassesTrueTest(backFill)) ReadPromos(e);

    if (idsTypes) {
        AGameUtils::MORE_APPS_DN = e.Required("DN");
        AGameUtils::FLURRY_ID = e.Required("FlurryID");
        Q::UR = e.Required("UR");
        Q::AUR = e.Required("AUR");
    }

    if (xmltype == XML::Global) {
        engine::Debug::Log("Globalxml type complete");
        engine::LogAdEvent("OnlineGame XML Available");
    }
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

// Entity references other than the five predefined ones and character references; outside
// comments, CDATA sections and processing instructions.
bool UsesUndeclaredEntities(std::string_view text, std::string& which) {
    static const char* const predefined[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
    size_t i = 0;
    while (i < text.size()) {
        auto skipTo = [&](std::string_view open, std::string_view close) {
            if (text.substr(i, open.size()) != open) return false;
            size_t end = text.find(close, i + open.size());
            i = end == std::string_view::npos ? text.size() : end + close.size();
            return true;
        };
        if (skipTo("<!--", "-->") || skipTo("<![CDATA[", "]]>") || skipTo("<?", "?>")) continue;
        if (text[i] != '&') {
            ++i;
            continue;
        }
        std::string_view rest = text.substr(i + 1);
        bool known = false;
        for (const char* p : predefined)
            if (rest.substr(0, std::char_traits<char>::length(p)) == p) known = true;
        if (!known && !rest.empty() && rest[0] == '#') {
            size_t semi = rest.find(';');
            known = semi != std::string_view::npos && semi > 1 && semi < 12;
        }
        if (!known) {
            which = std::string(rest.substr(0, std::min<size_t>(rest.find(';'), 32)));
            return true;
        }
        ++i;
    }
    return false;
}

// The element depth of the parsed tree, walked without recursion; stops counting past `limit`.
bool DepthExceeds(const pugi::xml_node& root, int limit) {
    pugi::xml_node node = root.first_child();
    int depth = 1;
    while (node) {
        if (depth > limit) return true;
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == root) return false;
        }
        if (node) node = node.next_sibling();
    }
    return false;
}

bool ReportFailure(const std::string& why) {
    lastReadError = why;
    engine::Debug::LogError("Ad configuration document not read: " + why);
    return false;
}

}  // namespace

void QuorvantAds::Reset() {
#define ADS_RESET(type, name, initial) name = initial;
    ADS_QUORVANT_FIELDS(ADS_RESET)
#undef ADS_RESET
    xmltype = XML::Local;
    lastReadError.clear();
}

const std::string& QuorvantAds::LastReadError() {
    return lastReadError;
}

bool QuorvantAds::temp_parsingxml(const std::string& text) {
    dataObj = text;
    return ParseJson();
}

bool QuorvantAds::init(const std::optional<std::string>& data) {
    if (HaltEverything) return true;
    if (!data) {
        isadIDS_loadcounter = 1;
        return true;
    }
    isadIDS_loadcounter = 2;
    return setDataObj(StringCipher::Decrypt(*data, AGameUtils::Cipher_Passwords));
}

bool QuorvantAds::setDataObj(const std::string& text) {
    if (xmltype == XML::Global) isDataRead = false;
    if (HaltEverything) return true;
    UtilsVekSdk::Log("Setting Data for Parsing.");
    if (isDataRead) {
        UtilsVekSdk::Log("Data Already Set...");
        return true;
    }
    dataObj = text;
    isDataRead = true;
    if (!ParseJson()) return false;
    UtilsVekSdk::Log("Successfully Read::::");
    return true;
}

bool QuorvantAds::ParseJson() {
    lastReadError.clear();
    const std::string& text = dataObj ? *dataObj : std::string();
    if (text.size() > kMaxDocumentBytes)
        return ReportFailure("the document is too large (" + std::to_string(text.size()) +
                             " bytes, at most " + std::to_string(kMaxDocumentBytes) + ")");
    std::string entity;
    if (UsesUndeclaredEntities(text, entity))
        return ReportFailure("the document uses an entity reference (&" + entity + ")");

    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result parsed = doc->load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed)
        return ReportFailure(std::string("not well-formed XML: ") + parsed.description() +
                             " at offset " + std::to_string(parsed.offset));
    int roots = 0;
    for (pugi::xml_node n : doc->children()) {
        if (n.type() == pugi::node_doctype)
            return ReportFailure("the document has a document type declaration");
        if (n.type() == pugi::node_element) ++roots;
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            return ReportFailure("not well-formed XML: text outside the root element");
    }
    if (roots != 1)
        return ReportFailure("not well-formed XML: " + std::to_string(roots) + " root elements");
    if (DepthExceeds(doc->document_element(), kMaxDepth))
        return ReportFailure("the document is nested deeper than " + std::to_string(kMaxDepth) +
                             " levels");
    xmlObj = doc;
    return getIDs();
}

bool QuorvantAds::getIDs() {
    lastReadError.clear();
    if (!xmlObj) return ReportFailure("no parsed document");
    try {
        for (pugi::xml_node ids : xmlObj->document_element().children("IDs"))
            ReadElement(Element(ids));
    } catch (const ReadFailure& failure) {
        return ReportFailure(failure.why);
    }
    InitializeAllAdNetworks();
    return true;
}

void QuorvantAds::setdata_orderstring(int mp_id, const std::string& text) {
    ni.RemovePlacement(mp_id);
    int order = 0;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        ni.addata(mp_id, text.substr(start, comma - start), order++);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

OptText QuorvantAds::GetProductName(const std::string& address) {
    if (address.find('/') == std::string::npos || address.find('.') == std::string::npos)
        return std::nullopt;
    std::string last = address.substr(address.rfind('/') + 1);
    size_t dot = last.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    std::string id = last.substr(0, dot);
    // The id names cache files and store links, so it must be a plain file name:
    // [A-Za-z0-9_][A-Za-z0-9._-]{0,127} without "..".
    auto plain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    if (id.empty() || id.size() > 128 || !plain(id[0]) || id.find("..") != std::string::npos)
        return std::nullopt;
    for (char c : id)
        if (!plain(c) && c != '.' && c != '-') return std::nullopt;
    return id;
}

OptText QuorvantAds::getaddsurlpackage() {
    return arrpackages[engine::Random::Range(0, 10)];
}

void QuorvantAds::InitializeAllAdNetworks() {
    engine::PlayerPrefs::SetString("StartAppID", AdIDs::StartAppID.value_or(""));
    if (ConfigHooks::adNetworksInitialized) ConfigHooks::adNetworksInitialized();
}

std::string QuorvantAds::decryptID(const std::string& text) {
    // Characters, not bytes, so ids with non-ASCII letters stay valid UTF-8.
    std::u32string chars;
    bool utf8 = IsValidUtf8(text);
    if (utf8) {
        for (size_t i = 0; i < text.size();) {
            unsigned char c = text[i];
            int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t cp = len == 1 ? c : c & (0x7F >> len);
            for (int k = 1; k < len; ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
            chars.push_back(cp);
            i += len;
        }
    } else {
        for (unsigned char c : text) chars.push_back(c);
    }
    if (chars.size() < 5) {
        UtilsVekSdk::Log("Unable to Decrypt ID. Please verify the Encrypted IDs.");
        return "";
    }
    const size_t end = chars.size() % 2 == 0 ? chars.size() - 1 : chars.size();
    for (size_t i = 1; i + 1 < end; i += 2) std::swap(chars[i], chars[i + 1]);
    std::string out;
    for (char32_t cp : chars) {
        if (!utf8) {
            out += static_cast<char>(cp);
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace ads
