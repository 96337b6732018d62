#pragma once
// The two analytics packages the game reports to: the Facebook app events and Flurry. The game
// mostly logs ad events (LogAdEvent); a few places talk to one package directly (the level-fail
// screen sends different names to each, the splash loader starts both SDKs).
//
//   engine::Services::Provide<engine::Analytics>(std::make_shared<engine::DesktopAnalytics>());
//   engine::LogAdEvent("ADShow Admob");

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Analytics {
  public:
    virtual ~Analytics() = default;

    // Facebook app events.
    virtual bool FacebookIsInitialized() = 0;
    // Starts the SDK; `onInitComplete` runs once it is up (at once where nothing is asynchronous).
    virtual void FacebookInit(std::function<void()> onInitComplete) = 0;
    virtual void FacebookActivateApp() = 0;
    // The first application id the SDK reports under.
    virtual void FacebookSetAppId(const std::string& appId) = 0;
    virtual void FacebookLogAppEvent(const std::string& name, double valueToSum) = 0;

    // Flurry.
    virtual void FlurryStart(const std::string& iosKey, const std::string& androidKey) = 0;
    virtual void FlurryLogEvent(const std::string& name) = 0;
};

// The ad event: the app event `name` with value 1.0 when the Facebook SDK is initialised, then
// the Flurry event `name` in every case. Without an analytics service it does nothing.
void LogAdEvent(std::string_view name);

// Desktop: no SDKs, one log line per call. Facebook counts as initialised after FacebookInit.
class DesktopAnalytics : public Analytics {
  public:
    bool FacebookIsInitialized() override { return facebookInitialized_; }
    void FacebookInit(std::function<void()> onInitComplete) override;
    void FacebookActivateApp() override;
    void FacebookSetAppId(const std::string& appId) override;
    void FacebookLogAppEvent(const std::string& name, double valueToSum) override;
    void FlurryStart(const std::string& iosKey, const std::string& androidKey) override;
    void FlurryLogEvent(const std::string& name) override;

  private:
    bool facebookInitialized_ = false;
};

// Tests: records every call. `facebookInitialized` is what the SDK reports; FacebookInit sets it
// and runs the callback at once.
class RecordingAnalytics : public Analytics {
  public:
    bool facebookInitialized = false;
    std::vector<std::pair<std::string, double>> facebookEvents;
    std::vector<std::string> flurryEvents;
    std::vector<std::pair<std::string, std::string>> flurryStarts;  // iOS key, Android key
    std::vector<std::string> facebookAppIds;
    int facebookInits = 0;
    int facebookActivations = 0;

    bool FacebookIsInitialized() override { return facebookInitialized; }
    void FacebookInit(std::function<void()> onInitComplete) override {
        ++facebookInits;
        facebookInitialized = true;
        if (onInitComplete) onInitComplete();
    }
    void FacebookActivateApp() override { ++facebookActivations; }
    void FacebookSetAppId(const std::string& appId) override { facebookAppIds.push_back(appId); }
    void FacebookLogAppEvent(const std::string& name, double valueToSum) override {
        facebookEvents.emplace_back(name, valueToSum);
    }
    void FlurryStart(const std::string& iosKey, const std::string& androidKey) override {
        flurryStarts.emplace_back(iosKey, androidKey);
    }
    void FlurryLogEvent(const std::string& name) override { flurryEvents.push_back(name); }
};

}  // namespace engine
