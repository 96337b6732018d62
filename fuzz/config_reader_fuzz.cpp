// Fuzz target for the configuration document reader: each input is read as a packaged, an
// account and a global document in turn (as the splash scene would), then the state is dumped.
// Any input must end in a read or a clean failure: no crash, no hang, no sanitizer report.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ads/config/config_document.h"
#include "ads/config/config_state_json.h"
#include "ads/config/quorvant_ads.h"
#include "platform/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const engine::Subscription installedFilter = [] {
        engine::Log::SetEcho(false);
        return ads::ConfigHooks::packageInstalled.Add(
            [](const std::string& id, bool& installed) { installed = id.size() % 3 == 0; });
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ads::AdIDs::Reset();
    ads::QuorvantAds::Reset();
    ads::ConfigHooks::onAndroid = size % 2 == 1;
    engine::Log::Clear();

    // A read or a clean failure are both fine here; the state dump below is what is exercised.
    // The read alone touches nothing; its value is then applied as the packaged document.
    ads::ConfigDocument doc = ads::ReadConfigDocument(text);
    if (doc.read && doc.root.empty()) __builtin_trap();
    ads::QuorvantAds::dataObj = text;
    (void)ads::QuorvantAds::ApplyDocument(std::move(doc));
    ads::xmltype = ads::XML::AGlobal;
    ads::QuorvantAds::isadIDS_loadcounter = 2;
    (void)ads::QuorvantAds::setDataObj(text);
    ads::xmltype = ads::XML::Global;
    (void)ads::QuorvantAds::setDataObj(text);
    (void)ads::QuorvantAds::GetProductName(text);
    (void)ads::QuorvantAds::decryptID(text);

    (void)ads::ConfigStateJson().dump(-1, ' ', false,
                                      nlohmann::ordered_json::error_handler_t::replace);
    return 0;
}
