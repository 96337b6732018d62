/*
 * Keeps brief sparks and a single camera shake for a world. Spark and Shake only record a request
 * with its start time; the readers derive age and strength from the clock when asked, so no
 * per-frame update is needed.
 */
#include "platform/render/effects.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine {
namespace {
const bool registered = World::RegisterExtension<WorldEffects>(
    [](World& w) { return std::make_unique<WorldEffects>(w); });
}  // namespace

void WorldEffects::Spark(glm::vec3 at, glm::vec4 color, float size) {
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) return;
    if (bursts_.size() >= kMostSparks) bursts_.erase(bursts_.begin());
    bursts_.push_back({at, color, std::clamp(size, 0.05f, 5.f), Now()});
}

void WorldEffects::Shake(float metres, float seconds) {
    // Written as negations so that NaN is turned away along with zero and negatives.
    if (!(metres > 0.f) || !(seconds > 0.f)) return;
    // Compares with what is left of the running shake: 0.4 m over 1 s has 0.1 m left at half time,
    // so 0.2 m then replaces it.
    if (shakeReach() >= metres) return;
    shakeMetres_ = std::min(metres, 1.f);
    shakeSeconds_ = std::min(seconds, 2.f);
    shakeStart_ = Now();
}

// The returned reference is to a buffer that the next call refills.
const std::vector<WorldEffects::SparkNow>& WorldEffects::Sparks() {
    const double now = Now();
    std::erase_if(bursts_, [&](const Burst& b) { return now - b.born >= kSparkSeconds; });
    now_.clear();
    for (const Burst& b : bursts_)
        now_.push_back({b.at, b.color, b.size,
                        std::clamp(static_cast<float>(now - b.born) / kSparkSeconds, 0.f, 1.f)});
    return now_;
}

float WorldEffects::shakeReach() const {
    if (shakeSeconds_ <= 0.f) return 0.f;
    const float left = 1.f - static_cast<float>(Now() - shakeStart_) / shakeSeconds_;
    return left <= 0.f ? 0.f : shakeMetres_ * left * left;
}

glm::vec2 WorldEffects::ShakeOffset() const {
    // Two unrelated quick wobbles, dying away: no pattern the eye follows.
    const float a = shakeReach();
    const auto t = static_cast<float>(Now() - shakeStart_);
    return {a * std::sin(t * 97.f), a * std::sin(t * 131.f + 1.3f)};
}

}  // namespace engine
