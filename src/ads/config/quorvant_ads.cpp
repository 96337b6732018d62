// The state, the reading calls and the placement orders. The reading is split by what it does:
// config_document.cpp reads a text into a value (through expat) or refuses it,
// apply_document.cpp writes its attributes in their table order, id_scramble.cpp undoes the
// scrambled id.

#include "ads/config/quorvant_ads.h"

#include <cctype>

#include "ads/config/ad_keys.h"
#include "ads/config/agame_utils.h"
#include "ads/config/apply_document.h"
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

// The return after the switch covers a value outside the enumerators, which reads as "Local".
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

// Returns false in every case, so a reading call can record the reason and fail in one statement.
bool ReportFailure(const std::string& why) {
    lastReadError = why;
    engine::Debug::LogError("Ad configuration document not read: " + why);
    return false;
}

}  // namespace

// Expands the same list as the definitions, so a field added there is reset too. The ConfigHooks
// members are not touched.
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
    return ApplyDocument(ReadConfigDocument(text));
}

bool QuorvantAds::init(const std::optional<std::string>& data) {
    if (HaltEverything) return true;
    if (!data) {
        isadIDS_loadcounter = 1;
        return true;
    }
    return ApplyNetworkDocument(StringCipher::Decrypt(*data, AGameUtils::Cipher_Passwords));
}

bool QuorvantAds::ApplyNetworkDocument(const std::string& text) {
    if (HaltEverything) return true;
    isadIDS_loadcounter = 2;
    return setDataObj(text);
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
    if (!ApplyDocument(ReadConfigDocument(text))) return false;
    UtilsVekSdk::Log("Successfully Read::::");
    return true;
}

bool QuorvantAds::ParseJson() {
    return ApplyDocument(ReadConfigDocument(dataObj ? *dataObj : std::string_view()));
}

bool QuorvantAds::ApplyDocument(ConfigDocument doc) {
    lastReadError.clear();
    if (!doc.read) return ReportFailure(doc.why);
    xmlObj = std::make_shared<const ConfigDocument>(std::move(doc));
    return getIDs();
}

bool QuorvantAds::getIDs() {
    lastReadError.clear();
    if (!xmlObj) return ReportFailure("no parsed document");
    std::string why;
    if (!detail::ApplyIdsElements(*xmlObj, why)) return ReportFailure(why);
    InitializeAllAdNetworks();
    return true;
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

// Tokens are numbered from 0 by position, empty ones included: "a,,b" stores "a" as 0, "" as 1 and
// "b" as 2. Empty text still stores one empty token.
void QuorvantAds::setdata_orderstring(int mp_id, const std::string& text) {
    ni.RemovePlacement(mp_id);
    int order = 0;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        // For the last token comma is npos, and substr cuts the huge count down to the end of the
        // text.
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
