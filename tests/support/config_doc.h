#pragma once
// Configuration documents for the reader's tests: a complete "IDs" element as an attribute map
// that a test edits before turning it into XML, and a fixture with fresh static state, a
// recording analytics service, an in-memory preference store and a captured log.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/config/quorvant_ads.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/analytics.h"
#include "support/log_capture.h"

namespace config_test {

using Attrs = std::map<std::string, std::string>;

// Every attribute a document of any type requires, with recognisable values.
Attrs FullIds();
// Adds the ten promo addresses PackageA..PackageJ under https://promo.test/icons/.
Attrs WithPackages(Attrs attrs);
// <AdConfig><IDs .../>...</AdConfig>, one element per map, values escaped.
std::string Doc(const std::vector<Attrs>& elements);
inline std::string Doc(const Attrs& element) {
    return Doc(std::vector<Attrs>{element});
}
inline Attrs Without(Attrs attrs, const std::vector<std::string>& names) {
    for (const auto& n : names) attrs.erase(n);
    return attrs;
}
inline Attrs With(Attrs attrs, const Attrs& extra) {
    for (const auto& [k, v] : extra) attrs[k] = v;
    return attrs;
}

class ConfigTest : public ::testing::Test {
  protected:
    ConfigTest();
    ~ConfigTest() override;

    // Reads `text` as a document of `type` (no guards, no envelope).
    bool ReadAs(ads::XML type, const std::string& text);
    bool LogHas(const std::string& text) const;
    std::vector<std::string> Flurry() const { return analytics->flurryEvents; }

    std::shared_ptr<engine::RecordingAnalytics> analytics;
    engine::PrefStore prefs = engine::PrefStore::InMemory();
    const std::string passPhrase = "Test-phrase-0001";
    testing_support::LogCapture capturedLog;
};

}  // namespace config_test
