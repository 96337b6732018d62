#pragma once
// Interface widgets as components. Panels are plain objects; drawing comes from the renderer.
//
// Scene-file names of the fields: RectTransform anchorMin, anchorMax, pivot, anchoredPosition,
// sizeDelta; Image color, sprite, imageType ("type" is taken by the component's type name),
// fillMethod, fillAmount; RawImage color, texture; Text text, color, fontSize; Button
// interactable, onClick; Slider minValue, maxValue, value, wholeNumbers, onValueChanged.

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "platform/core/events.h"
#include "platform/core/function_ref.h"
#include "platform/core/game_object.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_lists.h"

namespace engine {

using Color = glm::vec4;

// Screen-space placement relative to the parent rectangle (or the screen for a root canvas).
class RectTransform : public Behaviour {
  public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.f, 0.f};  // of the pivot, from the pivot's spot between anchors
    glm::vec2 sizeDelta{100.f, 100.f};     // added to the span of the anchors

    // This widget's rectangle inside the given parent rectangle, with anchoredPosition and
    // sizeDelta in units of `scale` pixels (the canvas scale, see canvas_scaler.h).
    Rect RectIn(const Rect& parent, float scale = 1.f) const;
    // The rectangle on a screen of the given size. Anchors refer to the nearest ancestor with a
    // RectTransform, so plain objects in between only group; with none, to the whole screen.
    // Offsets and sizes are scaled by the canvas scaler above, if any. The Transform's position,
    // rotation and scale play no part.
    Rect ScreenRect(glm::vec2 screenSize) const;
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
    void SetFillAmount(float f);  // kept within 0 … 1; NaN is ignored

    void OnEnable() override { listed_.Join(this); }
    void OnDisable() override { listed_.Leave(); }

  private:
    UiListEntry<UiLists::List::Graphic> listed_;
    float fillAmount_ = 1.f;
};

class RawImage : public Behaviour {
  public:
    Color color{1.f, 1.f, 1.f, 1.f};
    std::string texture;
    void OnEnable() override { listed_.Join(this); }
    void OnDisable() override { listed_.Leave(); }

  private:
    UiListEntry<UiLists::List::Graphic> listed_;
};

class Text : public Behaviour {
  public:
    std::string text;
    Color color{0.f, 0.f, 0.f, 1.f};
    int fontSize = 14;
    void OnEnable() override { listed_.Join(this); }
    void OnDisable() override { listed_.Leave(); }

  private:
    UiListEntry<UiLists::List::Graphic> listed_;
};

class Button : public Behaviour {
  public:
    bool interactable = true;
    Event onClick;
    // A click: runs onClick when the button can be clicked; false (and nothing runs) when it is
    // inactive, disabled or not interactable. Handlers may deactivate or destroy the button. A
    // press reached again from its own onClick (a button wired to press itself, or two that
    // press each other) is refused with an error line instead of running again.
    [[nodiscard]] bool Press();
    bool CanPress() const;

    void OnEnable() override { listed_.Join(this); }
    void OnDisable() override { listed_.Leave(); }

  private:
    UiListEntry<UiLists::List::Button> listed_;
    bool pressing_ = false;
};

// A value within [minValue, maxValue]. Setting one bound past the other drags the other along,
// so the range is never inverted; a scene file that gives an inverted range gets minValue for
// both ends. With wholeNumbers the value is rounded first, then kept in range. onValueChanged runs
// whenever value() changes, re-clamping by a new bound included; NaN arguments are ignored.
class Slider : public Behaviour {
  public:
    float minValue() const { return min_; }
    float maxValue() const;
    float value() const;
    // 0 … 1 along the range (0 for an empty range), for the renderer's handle.
    float normalizedValue() const;
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetValue(float v);
    bool wholeNumbers = false;
    Event onValueChanged;

    void OnEnable() override { listed_.Join(this); }
    void OnDisable() override { listed_.Leave(); }

  private:
    UiListEntry<UiLists::List::Slider> listed_;
    friend struct SliderFields;
    float Constrain(float v) const;
    void Apply(float lo, float hi, float v);
    // As last stored; a scene file stores its numbers as they are, the getters apply the rules,
    // so the order of the fields in the file does not matter.
    float min_ = 0.f, max_ = 1.f, value_ = 0.f;
};

// Visits the active objects of every loaded scene in the order the interface is drawn (scenes in
// load order, each tree in pre-order, inactive subtrees skipped), with the screen rectangle of
// each object that has a RectTransform (nullptr for the others) and the canvas scale it is laid
// out with (screen pixels per unit; text sizes are in units too). It meets every object;
// UiLists::Layout gives the same for the widgets alone, at their cost only.
void ForEachInDrawOrder(glm::vec2 screenSize,
                        FunctionRef<void(GameObject*, const Rect*, float scale)> visit);
void ForEachInDrawOrder(glm::vec2 screenSize, FunctionRef<void(GameObject*, const Rect*)> visit);

// The button a click at `screenPoint` lands on. The click hits the topmost click target whose
// rectangle holds the point (an object with an enabled image, raw image or button), and goes to
// that object's button or its nearest ancestor's; nullptr when that button cannot be pressed or
// there is none. So panels and locked buttons keep clicks from what lies under them.
Button* RaycastButton(glm::vec2 screenPoint, glm::vec2 screenSize);

}  // namespace engine
