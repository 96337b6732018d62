/*
 * Each behaviour writes its object's transform directly every frame. The sliders keep a running
 * timer and swap their ends, while the y motion is worked out from the game clock alone and stores
 * no progress. The orbit turns the current offset from a fixed centre, so it continues from
 * wherever the camera stands.
 */
#include "props/motion.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace props {

using namespace engine;

// Time is folded into one period of 2 × length and its second half mirrored: with length 2, t = 3
// gives 1 and t = 5 also gives 1. The length check keeps fmod from dividing by zero.
float PingPong(float t, float length) {
    if (length <= 0.f) return 0.f;
    const float u = std::fmod(std::abs(t), 2.f * length);
    return u > length ? 2.f * length - u : u;
}

void SlideStep(Transform* self, int axis, float rate, float& t, float& min, float& max) {
    glm::vec3 p = self->position();
    p[axis] = min + (max - min) * std::clamp(t, 0.f, 1.f);
    self->SetPosition(p);
    t += Time::deltaTime() * rate;
    // After the swap, t = 0 means the end just approached, so motion turns round without a jump.
    // At rate 3 and 0.1 s frames, t runs 0, 0.3, 0.6, 0.9, then 1.2 triggers the swap.
    if (t > 1.f) {
        std::swap(min, max);
        t = 0.f;
    }
}

void MovementToY::Update() {
    glm::vec3 p = transform()->position();
    // With min -1, max 1 and speed 1, y is 0 at 3 s. If max isn't above min, y stays at min.
    p.y = min + PingPong(Time::time() * speed, max - min);
    transform()->SetPosition(p);
}

void MovementCamera::Awake() {
    // The centre is read once, so a target that moves later isn't followed.
    if (const GameObject* g = target.get()) point = g->transform()->position();
}

void MovementCamera::Update() {
    const float degrees = Time::deltaTime() * kDegreesPerSecond * speedMove;
    const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 1.f, 0.f));
    Transform* t = transform();
    // Turning the offset about world up keeps height and radius. The same turn applied to the
    // rotation keeps the view of the centre unchanged; at speedMove 1 a circle takes 18 s.
    t->SetPosition(point + turn * (t->position() - point));
    t->SetRotation(turn * t->rotation());
}

void rotation::Update() {
    transform()->Rotate({0.f, 0.f, RotationSpeed * Time::deltaTime()}, Space::Self);
}

void Keyrotate::Update() {
    transform()->Rotate({0.f, RotationSpeed * Time::deltaTime(), 0.f}, Space::Self);
}

void ObjectRotaion::Update() {
    transform()->Rotate({0.f, kDegreesPerSecond * Time::deltaTime(), 0.f}, Space::Self);
}

void Carrotate::Update() {
    transform()->Rotate({0.f, speed, 0.f}, Space::Self);
}

void TargetPod::Update() {
    if (const GameObject* g = arrowTarget.get()) transform()->LookAt(g->transform());
}

REFLECT(MovementToX, fields(min, max))
REFLECT(MovementToX1, fields(min, max))
REFLECT(MovementToX2, fields(min, max))
REFLECT(MovementToX3, fields(min, max))
REFLECT(MovementToZ, fields(min, max))
REFLECT(MovementToZ1, fields(min, max))
REFLECT(MovementToZ2, fields(min, max))
REFLECT_STATIC(MovementToX, t)
REFLECT_STATIC(MovementToX1, t)
REFLECT_STATIC(MovementToX2, t)
REFLECT_STATIC(MovementToX3, t)
REFLECT_STATIC(MovementToZ, t)
REFLECT_STATIC(MovementToZ1, t)
REFLECT_STATIC(MovementToZ2, t)
REFLECT(MovementToY, fields(speed, min, max))
REFLECT(MovementCamera, fields(target, speedMove, point))
REFLECT(rotation, fields(RotationSpeed))
REFLECT(Keyrotate, fields(RotationSpeed))
REFLECT(ObjectRotaion)
REFLECT(Carrotate, fields(speed))
REFLECT(TargetPod, fields(arrowTarget))

}  // namespace props
