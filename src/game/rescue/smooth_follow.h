#pragma once
// The cut-scenes' follow camera: stands `distance` behind its target and `height` above it and
// looks at it. Switched plainly it jumps there; the damped form eases its height and its turn
// round the target (0 keeps the camera's bearing). While its object is shown its own camera
// draws the scene: the main camera's Camera is switched off and back on when it hides.

#include "platform/core/game_object.h"
#include "platform/render/components.h"

namespace game {

class SmoothFollow : public engine::Behaviour {
  public:
    engine::Ref<engine::Transform> target;
    float distance = 10.f;
    float height = 5.f;
    float heightDamping = 0.f;    // 0 with the plain switch: no easing
    float rotationDamping = 0.f;  // 0: the bearing stays where it is
    bool damped = false;

    void CameraSwitch(engine::GameObject* newTarget, float newDistance, float newHeight);
    void CameraSwitch_damp(engine::GameObject* newTarget, float newDistance, float newHeight,
                           float newHeightDamping, float newRotationDamping);

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

  private:
    void Place(bool snap);
    engine::Ref<engine::Camera> silenced_;  // the main camera's, while this one draws
    bool snap_ = true;
};

}  // namespace game
