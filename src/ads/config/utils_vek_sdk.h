#pragma once
// The ad SDK's debug log and connectivity test.

#include <string_view>

namespace ads {

struct UtilsVekSdk {
    static bool isDebugOn;

    // Writes `msg` to the console only while isDebugOn is set.
    static void Log(std::string_view msg);
    // The device reports reachability through a carrier data network or a local area network.
    static bool isInternetConnected();
};

}  // namespace ads
