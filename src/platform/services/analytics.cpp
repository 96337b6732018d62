/*
 * Sends an ad event to both analytics packages through the Analytics service, and implements that
 * service for the desktop with log lines. The flag that FacebookInit sets decides whether
 * LogAdEvent reaches Facebook; Flurry gets the event either way.
 */
#include "platform/services/analytics.h"

#include "platform/core/log.h"
#include "platform/services/services.h"

namespace engine {

void LogAdEvent(std::string_view name) {
    Analytics* analytics = Services::Get<Analytics>();
    if (!analytics) return;
    const std::string event(name);
    if (analytics->FacebookIsInitialized()) analytics->FacebookLogAppEvent(event, 1.0);
    analytics->FlurryLogEvent(event);
}

void DesktopAnalytics::FacebookInit(std::function<void()> onInitComplete) {
    // Set before the callback runs, so an ad event logged from inside onInitComplete already goes
    // to Facebook too.
    facebookInitialized_ = true;
    Debug::Log("Analytics: Facebook initialised");
    if (onInitComplete) onInitComplete();
}

void DesktopAnalytics::FacebookActivateApp() {
    Debug::Log("Analytics: Facebook app activated");
}

void DesktopAnalytics::FacebookSetAppId(const std::string& appId) {
    Debug::Log("Analytics: Facebook app id " + appId);
}

void DesktopAnalytics::FacebookLogAppEvent(const std::string& name, double valueToSum) {
    Debug::Logf("Analytics: Facebook event {} ({})", name, valueToSum);
}

void DesktopAnalytics::FlurryStart(const std::string& iosKey, const std::string& androidKey) {
    // The keys are account ids, not secrets; naming them shows which account a run reports to.
    Debug::Logf("Analytics: Flurry started (iOS key {}, Android key {})", iosKey, androidKey);
}

void DesktopAnalytics::FlurryLogEvent(const std::string& name) {
    Debug::Log("Analytics: Flurry event " + name);
}

}  // namespace engine
