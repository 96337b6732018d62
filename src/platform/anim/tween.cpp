/*
 * Counts elapsed game time, maps it to a share of the turn from `from` to `to`, and sets the
 * rotation outright, so frames add no drift.
 */
#include "platform/anim/tween.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace engine {

void RotationTween::OnEnable() {
    elapsed_ = 0.f;
    transform()->SetLocalRotation(QuatFromEuler(from));
}

void RotationTween::Update() {
    elapsed_ += Time::deltaTime();
    float u = duration > 0.f ? elapsed_ / duration : 1.f;
    if (pingPong) {
        // Folds time into a swing: 1.25 becomes 0.75, and 2.25 wraps to 0.25.
        u = std::fmod(u, 2.f);
        if (u > 1.f) u = 2.f - u;
    } else {
        u = std::min(u, 1.f);
    }
    transform()->SetLocalRotation(glm::slerp(QuatFromEuler(from), QuatFromEuler(to), u));
}

REFLECT(RotationTween, fields(from, to, duration, pingPong))

}  // namespace engine
