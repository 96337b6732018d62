/*
 * Turns attribute maps into XML text for the configuration reader and gives each test a known
 * starting state. A test takes the full map, edits its copy, renders it with Doc and passes the
 * text to ReadAs. The reader keeps its settings and results in static members, so the fixture
 * resets them both before and after a test. The services and preferences it installs are global
 * too, and are removed again when it goes.
 */
#include "support/config_doc.h"

#include "ads/config/agame_utils.h"
#include "ads/config/utils_vek_sdk.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/services/services.h"

namespace config_test {

// Flags are the strings "true" and "false", as in the XML. Only PackageA to PackageE are here;
// WithPackages extends them to PackageJ.
Attrs FullIds() {
    return {
        {"AdmobBanner", "ca-banner"},
        {"AdmobInter", "ca-inter"},
        {"LeadboltAppTrackerID", "lacbedf"},
        {"HeyZapPublisherKey", "heyzap"},
        {"FlurryID", "FLURRY1"},
        {"GoogleAnalyticsID", "UA-1"},
        {"OrreryAdID", "orrery-1"},
        {"StartApp", "startapp-1"},
        {"FBAnalyticID", "fb-app"},
        {"FBNativeID", "fb-native"},
        {"FBInterestialID", "fb-inter"},
        {"FBBannerID", "fb-banner"},
        {"ADmobnative", "ca-native"},
        {"FBNativeLoadingID", "fb-native-loading"},
        {"FBNativeExitID", "fb-native-exit"},
        {"FBNativeFailID", "fb-native-fail"},
        {"FBNativePauseID", "fb-native-pause"},
        {"FBNativeSuccessID", "fb-native-success"},
        {"ADMobFill", "true"},
        {"OverrideFlag", "false"},
        {"BackFillEnabled", "true"},
        {"PackageA", "https://promo.test/icons/com.maker.a.png"},
        {"PackageB", "https://promo.test/icons/com.maker.b.png"},
        {"PackageC", "https://promo.test/icons/com.maker.c.png"},
        {"PackageD", "https://promo.test/icons/com.maker.d.png"},
        {"PackageE", "https://promo.test/icons/com.maker.e.png"},
        {"DN", "Maker Studio"},
        {"UR", "https://promo.test/global.xml"},
        {"AUR", "https://promo.test/account.xml"},
    };
}

// Works on its own copy, so the caller's map is unchanged. The last letter of the address is the
// key's letter in lower case: for PackageC, 'C' - 'A' + 'a' is 'c', giving com.maker.c.png.
// Entries already present are overwritten.
Attrs WithPackages(Attrs attrs) {
    for (char c = 'A'; c <= 'J'; ++c)
        attrs[std::string("Package") + c] =
            std::string("https://promo.test/icons/com.maker.") + char(c - 'A' + 'a') + ".png";
    return attrs;
}

namespace {
// Covers what would break a double-quoted attribute value; '>' and the apostrophe may stand there
// as they are. Each input character is handled once, so the ampersand of an added entity is not
// escaped again: a&"b becomes a&amp;&quot;b.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}
}  // namespace

// Attributes come out sorted by name, since the map is ordered. Names are written unescaped, so
// they must be valid XML names. An empty vector gives an AdConfig with no elements.
std::string Doc(const std::vector<Attrs>& elements) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<AdConfig>\n";
    for (const Attrs& attrs : elements) {
        xml += "  <IDs";
        for (const auto& [k, v] : attrs) xml += "\n    " + k + "=\"" + Escape(v) + "\"";
        xml += " />\n";
    }
    return xml + "</AdConfig>\n";
}

// The members are built before this body runs, so prefs and passPhrase are ready to use here. The
// analytics recorder is shared with the service registry, which lets a test read the events the
// code under test sends.
ConfigTest::ConfigTest() : analytics(std::make_shared<engine::RecordingAnalytics>()) {
    ads::AdIDs::Reset();
    ads::QuorvantAds::Reset();
    ads::ConfigHooks::onAndroid = false;
    ads::ConfigHooks::packageInstalled.Clear();
    ads::AGameUtils::MORE_APPS_DN = "";
    ads::AGameUtils::FLURRY_ID = "";
    ads::AGameUtils::Cipher_Passwords = passPhrase;
    ads::UtilsVekSdk::isDebugOn = true;
    engine::Services::Provide<engine::Analytics>(analytics);
    engine::PlayerPrefs::Use(&prefs);
    // A fixed seed makes random choices repeat from run to run.
    engine::Random::InitState(7);
}

ConfigTest::~ConfigTest() {
    // The global preferences hold a pointer to prefs, which is destroyed right after this body, so
    // it has to be dropped here.
    engine::PlayerPrefs::Use(nullptr);
    engine::Services::Reset();
    ads::UtilsVekSdk::isDebugOn = false;
    ads::ConfigHooks::onAndroid = false;
    ads::ConfigHooks::packageInstalled.Clear();
    ads::AdIDs::Reset();
    ads::QuorvantAds::Reset();
}

bool ConfigTest::ReadAs(ads::XML type, const std::string& text) {
    // The reader takes the document type from this global, so it must be set before parsing; it
    // keeps the value after the call.
    ads::xmltype = type;
    return ads::QuorvantAds::temp_parsingxml(text);
}

bool ConfigTest::LogHas(const std::string& text) const {
    return testing_support::LogHasLine(text);
}

}  // namespace config_test
