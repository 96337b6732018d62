#pragma once
// The ad SDK's links and names: the game's own package and product, the store pages it opens.

#include <string>

namespace ads {

struct AGameUtils {
    static std::string PRODUCT_NAME;
    static std::string PACKAGE_NAME;
    static std::string MORE_APPS_DN;  // the developer name for the more-games page
    static std::string FLURRY_ID;

    // From the build settings ("productName", "packageName"); called once at start.
    static void LoadNames();

    // The store's app-details page of PACKAGE_NAME.
    static void rateUsLink();
    // The store's publisher search for MORE_APPS_DN.
    static void moreAppsLink();

    // The links as they are opened (prefixes from the settings; the name is URL-encoded).
    static std::string AppDetailsUrl(const std::string& packageId);
    static std::string PublisherSearchUrl(const std::string& developerName);
};

}  // namespace ads
