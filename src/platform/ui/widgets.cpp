/*
 * Places widgets on the screen, finds the button under a point and applies clicks, fill amounts
 * and slider values. Rectangles are worked out from the parent down, either for one object through
 * ScreenRect or for whole scenes through ForEachInDrawOrder, and both end in RectIn. RaycastButton
 * uses the cached lists of UiLists instead of a full walk. The slider's setters go through Apply,
 * while its getters constrain the raw numbers a scene file stores. The static initialisers at the
 * end make the fields known to the registry.
 */
#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/ui/canvas_scaler.h"

namespace engine {

// ---- layout ----

Rect RectTransform::RectIn(const Rect& parent, float scale) const {
    // Offsets are scaled but anchors are not. On an 800 × 600 parent at scale 2, centred anchors
    // and pivot with a sizeDelta of 100 × 100 give lo = hi = (400, 300), a size of 200 × 200 and a
    // corner at (300, 200).
    const glm::vec2 lo = parent.min() + anchorMin * parent.size();
    const glm::vec2 hi = parent.min() + anchorMax * parent.size();
    const glm::vec2 size = hi - lo + sizeDelta * scale;
    const glm::vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition * scale;
    const glm::vec2 corner = pivotAt - pivot * size;
    return {corner.x, corner.y, size.x, size.y};
}

Rect RectTransform::ScreenRect(glm::vec2 screenSize) const {
    Rect parent{0.f, 0.f, screenSize.x, screenSize.y};
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* rt = t->gameObject()->GetComponent<RectTransform>()) {
            // The ancestor's own call climbs the rest of the way, so the loop stops at the first
            // RectTransform it meets.
            parent = rt->ScreenRect(screenSize);
            break;
        }
    return RectIn(parent, CanvasScaler::ScaleAt(gameObject(), screenSize));
}

namespace {

void VisitTree(GameObject* g, const Rect& parent, float scale, glm::vec2 screenSize,
               FunctionRef<void(GameObject*, const Rect*, float)> visit) {
    if (!g->activeInHierarchy()) return;
    // `scale` is this call's own copy, so a scaler affects its object and subtree but not its
    // siblings. A nested scaler replaces the outer scale; the two are not multiplied.
    if (const auto* s = g->GetComponent<CanvasScaler>(); s && s->enabled())
        scale = s->ScaleFactor(screenSize);
    const RectTransform* rt = g->GetComponent<RectTransform>();
    // An object without a RectTransform hands its parent's rectangle on, so its children are
    // anchored as if it were not there.
    const Rect own = rt ? rt->RectIn(parent, scale) : parent;
    visit(g, rt ? &own : nullptr, scale);
    for (Transform* c : g->transform()->children())
        VisitTree(c->gameObject(), own, scale, screenSize, visit);
}

}  // namespace

void ForEachInDrawOrder(glm::vec2 screenSize,
                        FunctionRef<void(GameObject*, const Rect*, float)> visit) {
    const Rect screen{0.f, 0.f, screenSize.x, screenSize.y};
    for (auto& s : World::current().scenes()) {
        if (!s->isLoaded()) continue;
        for (GameObject* g : s->roots()) VisitTree(g, screen, 1.f, screenSize, visit);
    }
}

void ForEachInDrawOrder(glm::vec2 screenSize, FunctionRef<void(GameObject*, const Rect*)> visit) {
    ForEachInDrawOrder(screenSize, [visit](GameObject* g, const Rect* r, float) { visit(g, r); });
}

Button* RaycastButton(glm::vec2 screenPoint, glm::vec2 screenSize) {
    UiLists* lists = UiLists::Current();
    if (!lists) return nullptr;
    GameObject* top = nullptr;
    const auto& widgets = lists->Layout(screenSize);
    auto enabled = [](const Behaviour* b) { return b && b->enabled(); };
    // Later widgets are drawn over earlier ones, so the search runs backwards and ends at the
    // first hit. The list also holds objects with only a text or a slider; those let the click
    // through.
    for (auto w = widgets.rbegin(); w != widgets.rend() && !top; ++w) {
        GameObject* g = w->object;
        if (w->rect.Contains(screenPoint) &&
            (enabled(g->GetComponent<Image>()) || enabled(g->GetComponent<RawImage>()) ||
             enabled(g->GetComponent<Button>())))
            top = g;
    }
    if (!top) return nullptr;
    // The first enabled button decides: if it cannot be pressed the result is nullptr, and a
    // button further up does not get the click instead.
    for (Transform* t = top->transform(); t; t = t->parent())
        if (Button* b = t->gameObject()->GetComponent<Button>(); b && b->enabled())
            return b->CanPress() ? b : nullptr;
    return nullptr;
}

// ---- widgets ----

void Image::SetFillAmount(float f) {
    // std::clamp would let NaN through, as every comparison with it is false.
    if (!std::isnan(f)) fillAmount_ = std::clamp(f, 0.f, 1.f);
}

bool Button::CanPress() const {
    return interactable && isActiveAndEnabled();
}

bool Button::Press() {
    if (!CanPress()) return false;
    if (pressing_) {
        Debug::LogError(fmt::format(
            "Button {}: pressed again by its own onClick; the press that runs is not run again",
            PathExcerpt(gameObject())));
        return false;
    }
    pressing_ = true;
    // The handle is taken before the handlers run, since `this` may be gone afterwards; the flag
    // is cleared only if the handle still resolves to a button.
    const Handle self = handle();
    // A copy, as a handler may destroy this button or add listeners while the calls run.
    const Event click = onClick;
    click.Invoke();
    if (auto* b = dynamic_cast<Button*>(Object::Resolve(self))) b->pressing_ = false;
    return true;
}

float Slider::maxValue() const {
    return std::max(min_, max_);
}

float Slider::Constrain(float v) const {
    // Rounding comes first, so the bounds win even when they are not whole: in 0 … 2.5, 2.7 rounds
    // to 3 and ends as 2.5. maxValue() is used because std::clamp needs ordered bounds.
    if (wholeNumbers) v = std::round(v);
    return std::clamp(v, min_, maxValue());
}

float Slider::value() const {
    return Constrain(value_);
}

float Slider::normalizedValue() const {
    const float span = maxValue() - min_;
    // An empty range would otherwise divide 0 by 0.
    return span > 0.f ? (value() - min_) / span : 0.f;
}

void Slider::Apply(float lo, float hi, float v) {
    // Read before the bounds change, so the comparison is between what callers saw and what they
    // see now. The constrained value is stored, so narrowing is lasting: 8 in 0 … 10 becomes 5
    // under a maximum of 5 and stays 5 when the maximum goes back to 10.
    const float before = value();
    min_ = lo;
    max_ = hi;
    value_ = Constrain(v);
    if (value() == before) return;
    // Runs from a copy and as the last step, so no member is touched after a handler may have
    // destroyed the slider.
    const Event changed = onValueChanged;
    changed.Invoke();
}

void Slider::SetValue(float v) {
    if (!std::isnan(v)) Apply(min_, maxValue(), v);
}

void Slider::SetMinValue(float v) {
    // From 0 … 1, a minimum of 3 gives 3 … 3 and moves the value to 3.
    if (!std::isnan(v)) Apply(v, std::max(v, maxValue()), value_);
}

void Slider::SetMaxValue(float v) {
    if (!std::isnan(v)) Apply(std::min(min_, v), v, value_);
}

// ---- reflection ----

namespace {

// A number field that a scene file sets through `set` and copies read back through `get`.
template <class T, class Get, class Set>
void AddNumberField(const char* name, Get get, Set set) {
    // `name` is kept as a pointer, so it must outlive the registry entry, as a string literal
    // does. T must already be registered, because the result of Find is used unchecked.
    FieldInfo f;
    f.name = name;
    f.typeName = FieldCodec<float>::kName;
    f.read = [name, set](void* o, const json& j, LoadContext& ctx) {
        float v = 0.f;
        std::string err;
        if (FieldCodec<float>::Read(v, j, ctx, err))
            set(*detail::TypeBuilder<T>::Self(o), v);
        else
            ctx.Error(fmt::format("field \"{}\": {}", name, err));
    };
    f.write = [get](const void* o, const SaveContext&) -> json {
        return get(*detail::TypeBuilder<T>::Self(o));
    };
    Registry::Get().Find(typeid(T))->fields.push_back(std::move(f));
}

using ImageType = Image::Type;
using ImageFillMethod = Image::FillMethod;

}  // namespace

REFLECT_ENUM(ImageType, Simple, Filled)
REFLECT_ENUM(ImageFillMethod, Horizontal, Vertical, Radial360)

REFLECT(RectTransform, fields(anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta))
REFLECT(Image, fields(color, sprite, fillMethod), methods(SetFillAmount))
REFLECT(RawImage, fields(color, texture))
REFLECT(Text, fields(text, color, fontSize))
REFLECT(Button, fields(interactable, onClick), methods(Press))
REFLECT(Slider, fields(wholeNumbers, onValueChanged), methods(SetValue, SetMinValue, SetMaxValue))

// Raw stores: the getters apply the range, whatever order the file's fields are read in.
struct SliderFields {
    // With the default range 0 … 1, SetValue would cut a `value` of 50 to 1 if it were read before
    // a `maxValue` of 100. Storing directly keeps the 50 and raises no onValueChanged while
    // loading.
    static void Register() {
        AddNumberField<Slider>(
            "minValue", [](const Slider& s) { return s.minValue(); },
            [](Slider& s, float v) { s.min_ = v; });
        AddNumberField<Slider>(
            "maxValue", [](const Slider& s) { return s.maxValue(); },
            [](Slider& s, float v) { s.max_ = v; });
        AddNumberField<Slider>(
            "value", [](const Slider& s) { return s.value(); },
            [](Slider& s, float v) { s.value_ = v; });
    }
};

namespace {

// After the REFLECT lines above: static initialisers in one file run in order.
[[maybe_unused]] const bool kWidgetExtraFields = [] {
    // The setter can be used here, as the range 0 … 1 depends on no other field.
    AddNumberField<Image>(
        "fillAmount", [](const Image& i) { return i.fillAmount(); },
        [](Image& i, float v) { i.SetFillAmount(v); });
    TypeInfo& image = *Registry::Get().Find(typeid(Image));
    detail::TypeBuilder<Image>(image).field("imageType", &Image::type);
    SliderFields::Register();
    return true;
}();

}  // namespace

}  // namespace engine
