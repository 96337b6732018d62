#pragma once
// Decoration: the blinking light (scene type "Flickering light Blink"), the sprite-sheet material
// (`AnimatedMaterial`) and the glow towards a "destroyed" colour (`Change_Color`).

#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/render/components.h"

namespace props {

// Every second after the first: the light's intensity goes up by 8, then a second later to 0.
class FlickeringLightBlink : public engine::Behaviour {
  public:
    bool flickering = true;

    static constexpr float kStep = 8.f;

    void Awake() override;
    engine::Routine Blink();
};

// Shows one cell of a sheet of `colCount` × `rowCount` cells at a time on a renderer's
// "_MainTex", `fps` cells a second through `totalCells` cells from (`colNumber`, `rowNumber`).
class AnimatedMaterial : public engine::Behaviour {
  public:
    engine::Ref<engine::MeshRenderer> MaterialToAnimate;  // its material; the own one if empty
    int colCount = 4;
    int rowCount = 4;
    int rowNumber = 0;
    int colNumber = 0;
    int totalCells = 4;
    float fps = 10.f;

    void Awake() override;
    void Update() override;

  private:
    bool warned_ = false;
};

class Change_Color : public engine::Behaviour {
  public:
    int materialIndex = 0;
    engine::Color DestroyedColor{1.f, 0.f, 0.f, 1.f};
    bool isDestroy = false;

    static constexpr float kRate = 0.125f;

    void Update() override;
    // Switches the glow on.
    void SetDestroyed() { isDestroy = true; }

  private:
    bool warned_ = false;
};

}  // namespace props
