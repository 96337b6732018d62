/*
 * Turns a window size into pixels per interface unit, and finds the scaler that governs an object
 * by walking up its parents. Every result from valid sizes passes through Bounded, and sizes that
 * cannot be divided give 1.
 */
#include "platform/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

#include "platform/core/reflect.h"

namespace engine {

float CanvasScaler::ScaleFactor(glm::vec2 screen) const {
    const glm::vec2 ref = referenceResolution;
    auto usable = [](float v) { return std::isfinite(v) && v > 0.f; };
    if (!usable(screen.x) || !usable(screen.y) || !usable(ref.x) || !usable(ref.y)) return 1.f;
    const float byWidth = screen.x / ref.x, byHeight = screen.y / ref.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            return Bounded(std::min(byWidth, byHeight));
        case ScreenMatchMode::Shrink:
            return Bounded(std::max(byWidth, byHeight));
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    const float m =
        std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.f, 1.f) : 0.f;
    // Averaging the logarithms multiplies the ratios: 2560x720 against 1280x720 at 0.5 gives log2
    // values 1 and 0, mix 0.5, scale about 1.41.
    const float logMix = (1.f - m) * std::log2(byWidth) + m * std::log2(byHeight);
    return Bounded(std::exp2(logMix));
}

// Kept finite, so a reference of 1e-40 pixels cannot turn rectangles into infinities.
float CanvasScaler::Bounded(float scale) {
    return std::clamp(scale, kMinScale, kMaxScale);
}

float CanvasScaler::ScaleAt(const GameObject* g, glm::vec2 screen) {
    // The object's own scaler counts first; a disabled one is passed over and the climb goes on. A
    // null object gives 1.
    for (const Transform* t = g ? g->transform() : nullptr; t; t = t->parent())
        if (const auto* s = t->gameObject()->GetComponent<CanvasScaler>(); s && s->enabled())
            return s->ScaleFactor(screen);
    return 1.f;
}

namespace {
using CanvasScreenMatchMode = CanvasScaler::ScreenMatchMode;
}  // namespace

REFLECT_ENUM(CanvasScreenMatchMode, MatchWidthOrHeight, Expand, Shrink)
REFLECT(CanvasScaler, fields(referenceResolution, screenMatchMode, matchWidthOrHeight))

}  // namespace engine
