/*
 * Runs full-screen ads one at a time and turns the ad and the banners into boxes to paint. The
 * frame loop drives it: Hold compares whether an ad is up with whether the world is already
 * paused, and Advance feeds held time into shownFor_, from which the countdown, the closing rule
 * and the progress bar are derived. Manual and automatic closes meet in CloseNow, which brings up
 * the next queued ad before it reports the finished one. Click and Layout both take the button
 * from Measure, so the painted button and the pressable area agree.
 */
#include "platform/services/ad_presenter.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/world.h"
#include "platform/services/services.h"

namespace engine {

namespace {
constexpr glm::vec4 kShade{0.f, 0.f, 0.f, 0.72f};
constexpr glm::vec4 kPanel{0.08f, 0.09f, 0.13f, 1.f};
constexpr glm::vec4 kEdge{0.30f, 0.34f, 0.45f, 1.f};
constexpr glm::vec4 kInterstitialAccent{0.16f, 0.44f, 0.86f, 1.f};
constexpr glm::vec4 kRewardedAccent{0.93f, 0.63f, 0.10f, 1.f};
constexpr glm::vec4 kMuted{0.70f, 0.73f, 0.80f, 1.f};
constexpr glm::vec4 kCloseOn{0.18f, 0.62f, 0.30f, 1.f};
constexpr glm::vec4 kCloseOff{0.28f, 0.30f, 0.36f, 1.f};
constexpr glm::vec4 kBanner{0.11f, 0.12f, 0.17f, 0.96f};

struct PanelRects {
    glm::vec4 panel;
    glm::vec4 close;
};

// Rects are x, y, width, height with y growing upwards, so z and w are sizes. A 1280x720 window
// gives a 922x518 panel at (179, 101) and a 221x62 button at (529.5, 132), 31 pixels above the
// panel's lower edge. The minimums stop the button from shrinking with a small window.
PanelRects Measure(glm::ivec2 size) {
    const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
    const float pw = std::round(w * 0.72f), ph = std::round(h * 0.72f);
    const glm::vec4 panel{std::round((w - pw) * 0.5f), std::round((h - ph) * 0.5f), pw, ph};
    const float bw = std::round(std::max(140.f, pw * 0.24f));
    const float bh = std::round(std::max(44.f, ph * 0.12f));
    const float margin = std::round(ph * 0.06f);
    const glm::vec4 close{panel.x + (pw - bw) * 0.5f, panel.y + margin, bw, bh};
    return {panel, close};
}

float BannerHeight(glm::ivec2 size) {
    return std::round(std::max(48.f, static_cast<float>(size.y) * 0.085f));
}
}  // namespace

AdPresenter::AdPresenter(double rewardedCountdownSeconds, double autoCloseSeconds)
    : rewardedCountdown_(std::max(0.0, rewardedCountdownSeconds)),
      autoClose_(std::max(0.0, autoCloseSeconds)) {}

void AdPresenter::Show(FullScreenAd ad) {
    if (current_) {
        // shownFor_ stays untouched here, since it still times the ad that is up.
        queue_.push_back(std::move(ad));
        return;
    }
    current_ = std::move(ad);
    shownFor_ = 0;
}

void AdPresenter::ShowBanner(const std::string& network, bool top) {
    for (Banner& b : banners_)
        if (b.network == network) {
            b.top = top;
            return;
        }
    banners_.push_back({network, top});
}

void AdPresenter::HideBanner(const std::string& network) {
    std::erase_if(banners_, [&](const Banner& b) { return b.network == network; });
}

bool AdPresenter::Hold(World& world) {
    if (current_ && !holding_) {
        // An ad that follows another directly finds holding_ still set, so the world gets one
        // pause and one resume around the whole run of ads.
        holding_ = true;
        world.SendApplicationPause(true);
    } else if (!current_ && holding_) {
        holding_ = false;
        world.SendApplicationPause(false);
    }
    return holding_;
}

void AdPresenter::Advance(double seconds) {
    // The negated test also turns away NaN, which would otherwise stay in shownFor_ and spoil each
    // later comparison.
    if (!current_ || !(seconds > 0)) return;
    shownFor_ += seconds;
    // An unattended ad goes away by itself, a rewarded one not before it has run.
    if (autoClose_ > 0 && shownFor_ >= autoClose_ && countdown() <= 0) CloseNow();
}

double AdPresenter::countdown() const {
    if (!current_ || !current_->rewarded) return 0;
    return std::max(0.0, rewardedCountdown_ - shownFor_);
}

bool AdPresenter::Close() {
    if (!canClose()) return false;
    CloseNow();
    return true;
}

void AdPresenter::CloseNow() {
    FullScreenAd done = std::move(*current_);
    // Must come before the reset of current_ and shownFor_, because countdown() reads both; the
    // move leaves the rewarded flag in current_ as it was.
    const bool watched = done.rewarded && countdown() <= 0;
    current_.reset();
    if (!queue_.empty()) {
        current_ = std::move(queue_.front());
        queue_.erase(queue_.begin());
    }
    shownFor_ = 0;
    // Runs last, when the presenter is consistent again, so the handler may call Show: its ad
    // comes up at once if nothing was queued, and otherwise waits its turn.
    if (done.closed) done.closed(watched);
}

bool AdPresenter::Click(glm::vec2 pixel, glm::ivec2 size) {
    if (!up()) return false;
    const glm::vec4 r = CloseRect(size);
    if (pixel.x < r.x || pixel.x >= r.x + r.z || pixel.y < r.y || pixel.y >= r.y + r.w)
        return false;
    return Close();
}

glm::vec4 AdPresenter::CloseRect(glm::ivec2 size) const {
    return Measure(size).close;
}

std::string AdPresenter::StateText() const {
    std::string s = "none";
    if (current_) {
        s = fmt::format("{} {} {}", current_->rewarded ? "rewarded" : "interstitial",
                        current_->network, current_->placement);
        // Rounded up, so 4.2 s left reads as 5 and 0 appears only once the ad can be closed.
        if (current_->rewarded) s += fmt::format(" {}", static_cast<int>(std::ceil(countdown())));
    }
    for (const Banner& b : banners_)
        s += fmt::format(" banner:{}:{}", b.top ? "top" : "bottom", b.network);
    return s;
}

std::vector<AdPresenter::Box> AdPresenter::Layout(glm::ivec2 size) const {
    std::vector<Box> out;
    const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
    // Banners first: a full-screen ad covers them as it covers the game.
    const float bh = BannerHeight(size);
    // Banners stack inwards from both edges. At a height of 720 a strip is 61 high, so two top
    // banners start at y 659 and 598, while the first bottom one starts at 0.
    float topAt = h, bottomAt = 0;
    for (const Banner& b : banners_) {
        const float y = b.top ? topAt - bh : bottomAt;
        (b.top ? topAt : bottomAt) += b.top ? -bh : bh;
        out.push_back({{0, y, w, bh}, kBanner, {}, 0});
        out.push_back({{0, b.top ? y : y + bh - 3, w, 3}, kInterstitialAccent, {}, 0});
        out.push_back({{w * 0.02f, y, 70, bh},
                       {0.93f, 0.63f, 0.10f, 1.f},
                       "AD",
                       bh * 0.34f,
                       {0.08f, 0.09f, 0.13f, 1.f}});
        out.push_back({{0, y, w, bh}, {0, 0, 0, 0}, "Banner ad · " + b.network, bh * 0.42f});
    }
    if (!current_) return out;

    const FullScreenAd& ad = *current_;
    const PanelRects m = Measure(size);
    const glm::vec4 p = m.panel;
    const glm::vec4 accent = ad.rewarded ? kRewardedAccent : kInterstitialAccent;
    out.push_back({{0, 0, w, h}, kShade, {}, 0});
    // Three pixels larger on each side than the panel painted over it next, so what remains
    // visible is a border.
    out.push_back({{p.x - 3, p.y - 3, p.z + 6, p.w + 6}, kEdge, {}, 0});
    out.push_back({p, kPanel, {}, 0});
    // Header band with the kind of ad.
    const float band = std::round(p.w * 0.12f);
    out.push_back({{p.x, p.y + p.w - band, p.z, band},
                   accent,
                   ad.rewarded ? "REWARDED VIDEO" : "ADVERTISEMENT",
                   band * 0.45f,
                   {0.05f, 0.05f, 0.08f, 1.f}});
    // The network, big, and the placement under it.
    const float nameY = p.y + p.w * 0.58f;
    out.push_back(
        {{p.x, nameY, p.z, p.w * 0.18f}, {0, 0, 0, 0}, ad.network, std::round(p.w * 0.13f)});
    out.push_back({{p.x, nameY - p.w * 0.10f, p.z, p.w * 0.08f},
                   {0, 0, 0, 0},
                   "Placement: " + (ad.placement.empty() ? std::string("-") : ad.placement),
                   std::round(p.w * 0.05f),
                   kMuted});
    const glm::vec4 c = m.close;
    if (ad.rewarded) {
        // Progress of the video and what is left of it.
        const double total = rewardedCountdown_ > 0 ? rewardedCountdown_ : 1;
        const float done = static_cast<float>(std::clamp(1.0 - countdown() / total, 0.0, 1.0));
        const glm::vec4 bar{p.x + p.z * 0.15f, c.y + c.w + p.w * 0.12f, p.z * 0.70f,
                            std::max(8.f, p.w * 0.025f)};
        out.push_back({bar, {0.22f, 0.24f, 0.30f, 1.f}, {}, 0});
        out.push_back({{bar.x, bar.y, bar.z * done, bar.w}, accent, {}, 0});
        const std::string left =
            countdown() > 0
                ? fmt::format("Reward in {} s", static_cast<int>(std::ceil(countdown())))
                : std::string("Reward earned");
        out.push_back({{bar.x, bar.y + bar.w, bar.z, p.w * 0.09f},
                       {0, 0, 0, 0},
                       left,
                       std::round(p.w * 0.055f),
                       countdown() > 0 ? kMuted : kRewardedAccent});
    }
    const bool open = canClose();
    out.push_back({c, open ? kCloseOn : kCloseOff,
                   open ? std::string("Close")
                        : fmt::format("Close in {}", static_cast<int>(std::ceil(countdown()))),
                   std::round(c.w * 0.45f), open ? glm::vec4{1, 1, 1, 1} : kMuted});
    // Under the button, what the keys do.
    out.push_back({{p.x, p.y, p.z, c.y - p.y},
                   {0, 0, 0, 0},
                   open ? "Esc or Enter closes" : "The video can be closed when it ends",
                   std::round(std::max(12.f, p.w * 0.03f)),
                   kMuted});
    return out;
}

bool StepOrHold(World& world, float delta) {
    if (AdPresenter* presenter = Services::Get<AdPresenter>();
        presenter && presenter->Hold(world)) {
        presenter->Advance(delta);
        return false;
    }
    world.Step(delta);
    return true;
}

}  // namespace engine
