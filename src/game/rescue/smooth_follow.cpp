/*
 * Places a camera behind and above a target once per frame and turns it to face the target. The
 * plain switch moves it at once, while the damped one only stores its settings and leaves the move
 * to LateUpdate, which eases from wherever the camera stands.
 */
#include "game/rescue/smooth_follow.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace game {

using engine::GameObject;

namespace {

// Turns the short way round: from 350 to 10 the difference -340 becomes 20, so half way gives 360.
// The result may leave 0..360, which the sine and cosine in Place accept.
float LerpAngle(float from, float to, float t) {
    float d = std::fmod(to - from, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d < -180.f) d += 360.f;
    return from + d * std::clamp(t, 0.f, 1.f);
}

float Bearing(glm::vec3 forward) {
    return glm::degrees(std::atan2(forward.x, forward.z));
}

}  // namespace

void SmoothFollow::CameraSwitch(GameObject* newTarget, float newDistance, float newHeight) {
    target = newTarget ? newTarget->transform() : nullptr;
    distance = newDistance;
    height = newHeight;
    damped = false;
    snap_ = true;
    Place(true);
}

void SmoothFollow::CameraSwitch_damp(GameObject* newTarget, float newDistance, float newHeight,
                                     float newHeightDamping, float newRotationDamping) {
    target = newTarget ? newTarget->transform() : nullptr;
    distance = newDistance;
    height = newHeight;
    heightDamping = newHeightDamping;
    rotationDamping = newRotationDamping;
    damped = true;
    snap_ = false;
}

// Only the first enabled camera found is switched off and remembered, so OnDisable restores
// exactly that one.
void SmoothFollow::OnEnable() {
    for (GameObject* g : GameObject::FindGameObjectsWithTag("MainCamera")) {
        if (g == gameObject()) continue;
        if (auto* c = g->GetComponent<engine::Camera>(); c && c->enabled()) {
            c->SetEnabled(false);
            silenced_ = c;
            break;
        }
    }
    Place(snap_);
}

void SmoothFollow::OnDisable() {
    if (engine::Camera* c = silenced_.get()) c->SetEnabled(true);
    silenced_ = nullptr;
    // The next showing starts in place, unless a damped switch clears this first.
    snap_ = true;
}

void SmoothFollow::LateUpdate() {
    Place(!damped);
}

void SmoothFollow::Place(bool snap) {
    const engine::Transform* t = target.get();
    if (!t) return;
    engine::Transform* me = transform();
    const glm::vec3 at = t->position();
    const float dt = engine::Time::deltaTime();
    float bearing = Bearing(t->forward());
    float y = at.y + height;
    if (!snap) {
        const glm::vec3 mine = me->position();
        const glm::vec3 back = at - mine;
        // Where the camera stands now, seen from the target: the bearing it keeps.
        const float current = std::hypot(back.x, back.z) > 1e-4f ? Bearing(back) : bearing;
        // Damping times dt is the share of the remaining turn made this frame: 3 at 0.02 s gives
        // 6%. Distance isn't eased.
        bearing = LerpAngle(current, bearing, rotationDamping * dt);
        y = mine.y + (y - mine.y) * std::clamp(heightDamping * dt, 0.f, 1.f);
    }
    const float r = glm::radians(bearing);
    glm::vec3 place = at - glm::vec3(std::sin(r), 0.f, std::cos(r)) * distance;
    place.y = y;
    me->SetPosition(place);
    // With camera and target at one point there is no direction to look in.
    if (glm::length(at - place) > 1e-4f) me->LookAt(at);
}

REFLECT(SmoothFollow, fields(target, distance, height, heightDamping, rotationDamping, damped))

}  // namespace game
