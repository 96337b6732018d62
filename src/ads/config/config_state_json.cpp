/*
 * Builds a JSON snapshot of the static configuration fields by expanding the field-list macros, so
 * a field added to a list is dumped without an edit here. The field's type picks the ToJson
 * overload that converts it, and Append stores the result in list order. The state is only read,
 * and the returned object owns its values.
 */
#include "ads/config/config_state_json.h"

#include <utility>

#include "ads/config/agame_utils.h"
#include "ads/config/quorvant_ads.h"

namespace ads {
namespace {

using json = nlohmann::ordered_json;

// Without this overload a bool would promote to int and be dumped as 0 or 1.
json ToJson(bool v) {
    return v;
}
json ToJson(int v) {
    return v;
}
json ToJson(const std::string& v) {
    return v;
}
json ToJson(const OptText& v) {
    return v ? json(*v) : json(nullptr);
}
json ToJson(const TextList& v) {
    return v;
}
json ToJson(const PackageSlots& v) {
    json out = json::array();
    for (const OptText& slot : v) out.push_back(ToJson(slot));
    return out;
}
json ToJson(const OptTextArray& v) {
    // An absent array gives null, while a present but empty one gives [].
    if (!v) return nullptr;
    json out = json::array();
    for (const OptText& entry : *v) out.push_back(ToJson(entry));
    return out;
}
json ToJson(const XmlDocumentPtr& v) {
    if (!v || !v->read) return nullptr;
    return v->root;
}
json ToJson(const NativeInsterAdOrder& v) {
    json out = json::array();
    for (const ADNetwork& e : v.idnetowrk.adnetwork)
        out.push_back(json::array({e.mp_id, e.network_adname, e.netowrk_adorder}));
    return out;
}

// Field names are unique, so each is appended: the ordered map's operator[] looks every key up
// first, which made the dump quadratic in the number of fields.
void Append(json& object, const char* name, json value) {
    // Going to the underlying vector skips the duplicate check, so a repeated name would be
    // written twice. get_ref throws unless the value is already an object, hence json::object() at
    // the callers.
    static_cast<json::object_t::Container&>(object.get_ref<json::object_t&>())
        .emplace_back(name, std::move(value));
}

}  // namespace

nlohmann::ordered_json ConfigStateJson() {
    json ids = json::object();
#define ADS_DUMP_ADIDS(name, initial) Append(ids, #name, ToJson(AdIDs::name));
    ADS_ADIDS_TEXT_FIELDS(ADS_DUMP_ADIDS)
    ADS_ADIDS_INT_FIELDS(ADS_DUMP_ADIDS)
#undef ADS_DUMP_ADIDS

    json quorvant = json::object();
#define ADS_DUMP_QUORVANT(type, name, initial) Append(quorvant, #name, ToJson(QuorvantAds::name));
    ADS_QUORVANT_FIELDS(ADS_DUMP_QUORVANT)
#undef ADS_DUMP_QUORVANT

    json orders = json::object();
    // Ids 0 to 8 each get a key.
    for (int mp_id = 0; mp_id < 9; ++mp_id)
        orders[std::to_string(mp_id)] = QuorvantAds::ni.Tokens(mp_id);

    json out = json::object();
    out["AdIDs"] = std::move(ids);
    out["QuorvantAds"] = std::move(quorvant);
    out["orders"] = std::move(orders);
    out["xmltype"] = XmlName(xmltype);
    // The two names the documents set outside these classes.
    out["AGameUtils"] =
        json{{"MORE_APPS_DN", AGameUtils::MORE_APPS_DN}, {"FLURRY_ID", AGameUtils::FLURRY_ID}};
    return out;
}

}  // namespace ads
