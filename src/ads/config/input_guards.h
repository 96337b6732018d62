#pragma once
// What a configuration document must be before its attributes are read: small, well-formed XML
// (well_formed.h) without entity references or a document type declaration, shallow. The
// package-id rule of promo addresses (QuorvantAds::GetProductName) is defined with these guards.

#include <cstddef>
#include <string>
#include <string_view>

#include "ads/config/quorvant_ads.h"

namespace ads {

// Real documents are a few kilobytes; a larger text is refused before it is parsed.
inline constexpr size_t kMaxDocumentBytes = 1 << 20;

}  // namespace ads

namespace ads::detail {

// The parsed document, or why the text is refused (doc null, why set).
struct GuardedDocument {
    XmlDocumentPtr doc;
    std::string why;
};
[[nodiscard]] GuardedDocument ParseGuarded(std::string_view text);

}  // namespace ads::detail
