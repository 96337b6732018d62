#pragma once
// How an ad looks on the desktop. A full-screen ad (interstitial or video) is a dark panel over
// the game naming the network and the placement, with a Close button; a rewarded video counts
// down first and can be closed only when it has run. A banner is a strip at the top or the
// bottom of the window naming its network, drawn over the running game.
//
// While a full-screen ad is up the game stands still, as under a real ad on a phone: the frame
// loops ask `Hold` before each frame, and while it says so they step no frame and call `Advance`
// with the time that passed instead. The first held pass sends the world
// OnApplicationPause(true); the pass after the close sends OnApplicationPause(false), and the
// world steps again. An ad that is never closed closes itself after "autoCloseSeconds" of held
// time (0: never), so an unattended headless run goes on.
//
//   auto presenter = std::make_shared<engine::AdPresenter>();
//   engine::Services::Provide<engine::AdPresenter>(presenter);
//   if (presenter->Hold(world)) presenter->Advance(dt); else world.Step(dt);
//
// The presenter draws nothing itself: `Layout` gives boxes in window pixels (y up) that the
// window's renderer paints over the interface; clicks and keys come in through `Click` and
// `CloseKey`. Headless runs close with the driver's `ad-close`.

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class World;

struct FullScreenAd {
    uint64_t viewId = 0;
    std::string network;  // as shown ("Chartboost")
    std::string placement;
    bool rewarded = false;
    // After the close; `watched` is true when a rewarded view ran to its end.
    std::function<void(bool watched)> closed;
};

class AdPresenter {
  public:
    // `rewardedCountdownSeconds` before a rewarded video may close; `autoCloseSeconds` of held
    // time after which any full-screen ad closes itself (0: never).
    explicit AdPresenter(double rewardedCountdownSeconds = 5, double autoCloseSeconds = 8);

    // A full-screen ad. One is up at a time; one shown while another is up waits for it.
    void Show(FullScreenAd ad);
    // A banner strip naming `network`; one per network, the latest position wins.
    void ShowBanner(const std::string& network, bool top);
    void HideBanner(const std::string& network);

    // Before each frame of a loop: true while a full-screen ad holds the world (step nothing,
    // Advance instead). Sends the world its pause and resume as the hold begins and ends.
    [[nodiscard]] bool Hold(World& world);
    // Time under the ad (real time in the window, the fixed delta headless).
    void Advance(double seconds);

    // Closes the ad that is up; false (nothing happens) when none is up or a rewarded
    // countdown still runs.
    [[nodiscard]] bool Close();
    // Escape or Enter: Close when allowed.
    bool CloseKey() { return Close(); }
    // A left click at `pixel` (y up) in a window of `size`: true when it landed on the Close
    // button and closed the ad. Any click while an ad is up is the ad's (the game gets none).
    bool Click(glm::vec2 pixel, glm::ivec2 size);

    bool up() const { return current_.has_value(); }
    bool holding() const { return holding_; }
    const FullScreenAd* current() const { return current_ ? &*current_ : nullptr; }
    // Seconds left before the Close button works (0 when it does).
    double countdown() const;
    bool canClose() const { return up() && countdown() <= 0; }
    size_t queued() const { return queue_.size(); }

    struct Banner {
        std::string network;
        bool top = false;
    };
    const std::vector<Banner>& banners() const { return banners_; }

    // One line for the driver's `ad-state`: "none", or "interstitial <network> <placement>",
    // "rewarded <network> <placement> <whole seconds left>"; then " banner:top:<network>" for
    // each banner.
    std::string StateText() const;

    // What to paint, back to front, in window pixels with y up.
    struct Box {
        glm::vec4 rect;  // x, y, width, height
        glm::vec4 color;
        std::string text;  // centred in the rect when not empty
        float textPixels = 0;
        glm::vec4 textColor{1, 1, 1, 1};
    };
    std::vector<Box> Layout(glm::ivec2 size) const;
    // Where the Close button is in a window of `size` (also while it cannot be pressed).
    glm::vec4 CloseRect(glm::ivec2 size) const;

  private:
    void CloseNow();

    double rewardedCountdown_;
    double autoClose_;
    std::optional<FullScreenAd> current_;
    std::vector<FullScreenAd> queue_;
    double shownFor_ = 0;  // held seconds since the current ad came up
    bool holding_ = false;
    std::vector<Banner> banners_;
};

// One pass of a loop with a fixed frame delta (headless, the driver, screenshots): steps `world`,
// or, while the presenter service's full-screen ad holds it, gives the ad the `delta` instead.
// True when the world was stepped.
bool StepOrHold(World& world, float delta);

}  // namespace engine
