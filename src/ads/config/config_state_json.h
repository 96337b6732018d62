#pragma once
// The whole configuration state as one JSON object, for the document checker (vekdoc read) and
// for tests: {"AdIDs": {...}, "QuorvantAds": {...}, "orders": {"0": [...], ... "8": [...]},
// "xmltype": "Local" | "AGlobal" | "Global", "AGameUtils": {"MORE_APPS_DN", "FLURRY_ID"}}. Every
// field appears under its own name; texts never set are null. `xmlObj` shows the name of the parsed
// root element (null when none) and `ni` its entries in store order as [mp_id, network_adname,
// netowrk_adorder].

#include <nlohmann/json.hpp>

namespace ads {

nlohmann::ordered_json ConfigStateJson();

}  // namespace ads
