// The state, the reading calls and the placement orders. The reading is split by what it does:
// input_guards.cpp (with well_formed.cpp) refuses documents before they are read,
// attribute_reader.cpp applies the attributes in their table order, id_scramble.cpp undoes the
// scrambled id.

#include "ads/config/quorvant_ads.h"

#include <pugixml.hpp>

#include "ads/config/ad_keys.h"
#include "ads/config/agame_utils.h"
#include "ads/config/attribute_reader.h"
#include "ads/config/input_guards.h"
#include "ads/config/string_cipher.h"
#include "ads/config/utils_vek_sdk.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/prefs/pref_store.h"

namespace ads {

XML xmltype = XML::Local;

#define ADS_DEFINE_FIELD(type, name, initial) type QuorvantAds::name = initial;
ADS_QUORVANT_FIELDS(ADS_DEFINE_FIELD)
#undef ADS_DEFINE_FIELD

bool ConfigHooks::onAndroid = false;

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
    detail::GuardedDocument parsed = detail::ParseGuarded(dataObj ? *dataObj : std::string_view());
    if (!parsed.doc) return ReportFailure(parsed.why);
    xmlObj = std::move(parsed.doc);
    return getIDs();
}

bool QuorvantAds::getIDs() {
    lastReadError.clear();
    if (!xmlObj) return ReportFailure("no parsed document");
    std::string why;
    if (!detail::ReadIdsElements(*xmlObj, why)) return ReportFailure(why);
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

OptText QuorvantAds::getaddsurlpackage() {
    return arrpackages[engine::Random::Range(0, 10)];
}

void QuorvantAds::InitializeAllAdNetworks() {
    keys::kStartAppID.SetText(AdIDs::StartAppID.value_or(""));
}

}  // namespace ads
