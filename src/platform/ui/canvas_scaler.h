#pragma once
// The interface's scale: a CanvasScaler on a canvas root makes the widgets under it keep their
// proportions on any window. Their positions, sizes and text sizes are given in units of
// `referenceResolution`; on the screen one unit is ScaleFactor(screen) pixels, while anchors stay
// fractions of the parent, so an anchored-to-the-edge widget stays at its edge.
//
// Scene-file fields: referenceResolution ([w, h], default [1280, 720]), screenMatchMode
// ("MatchWidthOrHeight", "Expand", "Shrink"), matchWidthOrHeight (0 … 1).

#include <glm/vec2.hpp>

#include "platform/core/game_object.h"

namespace engine {

class CanvasScaler : public Behaviour {
  public:
    enum class ScreenMatchMode {
        MatchWidthOrHeight,  // a mix of the width and height ratios, weighted by matchWidthOrHeight
        Expand,              // the smaller ratio: the whole reference area fits on the screen
        Shrink,              // the larger ratio: the reference area covers the screen
    };
    glm::vec2 referenceResolution{1280.f, 720.f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    // 0 follows the width, 1 the height. The mix is taken between the logarithms of the two
    // ratios, so a screen twice as wide and half as high at 0.5 gives 1, not 1.25.
    float matchWidthOrHeight = 0.f;

    // Screen pixels per reference unit, within kMinScale … kMaxScale; 1 when the screen or the
    // reference has no size (a minimised window, a broken scene value), so layout never
    // multiplies with 0 or infinity.
    float ScaleFactor(glm::vec2 screenSize) const;

    // The scale an object's widgets are laid out with: that of the nearest enabled scaler on the
    // object or above it, 1 without one.
    static float ScaleAt(const GameObject* g, glm::vec2 screenSize);

    static constexpr float kMinScale = 1.f / 1024.f, kMaxScale = 1024.f;

  private:
    static float Bounded(float scale);
};

}  // namespace engine
