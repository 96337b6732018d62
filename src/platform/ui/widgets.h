#pragma once
// Interface widgets as components. Panels are plain objects; drawing comes from the renderer.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "platform/core/events.h"
#include "platform/core/game_object.h"

namespace engine {

using Color = glm::vec4;

// Screen-space placement relative to the parent rectangle (or the screen for a root canvas).
class RectTransform : public Behaviour {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.f, 0.f};
    glm::vec2 sizeDelta{100.f, 100.f};
};

class Image : public Behaviour {
public:
    Color color{1.f, 1.f, 1.f, 1.f};
    std::string sprite;  // asset path of the picture, empty for a plain rectangle
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    enum class Type { Simple, Filled };
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f);  // kept within 0 … 1

private:
    float fillAmount_ = 1.f;
};

class RawImage : public Behaviour {
public:
    Color color{1.f, 1.f, 1.f, 1.f};
    std::string texture;
};

class Text : public Behaviour {
public:
    std::string text;
    Color color{0.f, 0.f, 0.f, 1.f};
    int fontSize = 14;
};

class Button : public Behaviour {
public:
    bool interactable = true;
    Event onClick;
    // A click: runs onClick when the button can be clicked; false (and nothing runs) when it is
    // inactive, disabled or not interactable.
    bool Press();
    bool CanPress() const;
};

class Slider : public Behaviour {
public:
    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    float value() const { return value_; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetValue(float v);  // kept within min … max
    bool wholeNumbers = false;
    Event onValueChanged;

private:
    float min_ = 0.f, max_ = 1.f, value_ = 0.f;
};

}  // namespace engine
