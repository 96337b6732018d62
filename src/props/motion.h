#pragma once
// Self-running scene motion: objects sliding along world x or z on a class-wide timer (the
// `MovementToX` and `MovementToZ` families), bobbing along y on the game clock (`MovementToY`),
// a camera orbiting its target (`MovementCamera`), spinners (`rotation`, `Keyrotate`,
// `ObjectRotaion`, `Carrotate`) and the pointer that faces the current objective (`TargetPod`).

#include <glm/vec3.hpp>

#include "platform/core/game_object.h"

namespace props {

// Rises from 0 to `length` and falls back to 0, repeatedly, as `t` grows.
float PingPong(float t, float length);

// One step of a slider: places `self` at lerp(min, max, t) on world `axis`, advances `t` by
// `rate` × frame time and, once `t` passes 1, swaps the ends and starts `t` over.
void SlideStep(engine::Transform* self, int axis, float rate, float& t, float& min, float& max);

// A slider along world `Axis` at `Rate` per second. Every class made from it (`Self`) has its
// own class-wide `t`, so all objects carrying one class share one timer and advance it together.
template <class Self, int Axis, int Rate>
class AxisSlider : public engine::Behaviour {
  public:
    float min = -1.f;
    float max = 1.f;
    static inline float t = 0.f;

    void Update() override { SlideStep(transform(), Axis, static_cast<float>(Rate), t, min, max); }
};

class MovementToX : public AxisSlider<MovementToX, 0, 3> {};
class MovementToX1 : public AxisSlider<MovementToX1, 0, 3> {};
class MovementToX2 : public AxisSlider<MovementToX2, 0, 3> {};
class MovementToX3 : public AxisSlider<MovementToX3, 0, 3> {};
class MovementToZ : public AxisSlider<MovementToZ, 2, 2> {};
class MovementToZ1 : public AxisSlider<MovementToZ1, 2, 2> {};
class MovementToZ2 : public AxisSlider<MovementToZ2, 2, 2> {};

class MovementToY : public engine::Behaviour {
  public:
    float speed = 1.f;
    float min = -1.f;
    float max = 1.f;
    void Update() override;
};

class MovementCamera : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> target;
    float speedMove = 1.f;
    glm::vec3 point{0.f};  // orbit centre, the target's position at creation

    static constexpr float kDegreesPerSecond = 20.f;

    void Awake() override;
    void Update() override;
};

class rotation : public engine::Behaviour {
  public:
    float RotationSpeed = 0.f;  // degrees per second about its own z
    void Update() override;
};

class Keyrotate : public engine::Behaviour {
  public:
    float RotationSpeed = 0.f;  // degrees per second about its own y
    void Update() override;
};

class ObjectRotaion : public engine::Behaviour {
  public:
    static constexpr float kDegreesPerSecond = 90.f;
    void Update() override;
};

// Turns a fixed angle per frame, whatever the frame rate.
class Carrotate : public engine::Behaviour {
  public:
    float speed = 0.f;  // degrees per frame about its own y
    void Update() override;
};

class TargetPod : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> arrowTarget;
    void Update() override;
    void setarowtarget(engine::GameObject* target) { arrowTarget = target; }
};

}  // namespace props
