// The interface pass: widgets in screen space, in draw order, over the world.
#include "platform/render/render_internal.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/input/navigation.h"

namespace engine {

using namespace render_internal;

namespace {

// Where a ray from the rectangle's centre at `angle` (radians, 0 = up, clockwise) leaves it.
glm::vec2 EdgePoint(const Rect& r, float angle) {
    // Sine goes to x and cosine to y, so angle 0 points along +y and growing angles turn
    // clockwise.
    const glm::vec2 d{std::sin(angle), std::cos(angle)};
    const glm::vec2 half = r.size() * 0.5f;
    // The ray leaves through whichever side it meets first, hence the smaller distance. For a 200
    // by 100 rectangle at 45 degrees the sides lie 141 and 70.7 away, so the point is (50, 50)
    // from the centre, on the top side. An axis the ray barely moves along is left out to avoid
    // dividing by almost zero.
    float t = 1e9f;
    if (std::abs(d.x) > 1e-6f) t = std::min(t, half.x / std::abs(d.x));
    if (std::abs(d.y) > 1e-6f) t = std::min(t, half.y / std::abs(d.y));
    return r.center() + d * t;
}

}  // namespace

// Relies on BeginUi having bound the program, the vertex array and the buffer. Each call replaces
// the buffer's contents and costs one draw call; an empty list or a fully transparent colour
// returns before any GL work.
void Renderer::Impl::UiTriangles(const std::vector<UiVertex>& v, Color color, const Texture* tex) {
    if (v.empty() || color.a <= 0.f) return;
    glUniform4fv(Loc(ui, "uColor"), 1, glm::value_ptr(color));
    glUniform1i(Loc(ui, "uUseTex"), tex ? 1 : 0);
    // A picture in a rectangle must not bleed its opposite edge into this one.
    BindTexture(tex ? tex->id : white, GL_CLAMP_TO_EDGE);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(UiVertex)), v.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    ++drawCalls;
}

void Renderer::Impl::UiRect(const Rect& r, Color color, const Texture* tex, glm::vec2 uvMin,
                            glm::vec2 uvMax) {
    // Callers may pass rectangles that have shrunk to nothing, such as a slider's bar at value 0.
    if (r.width <= 0.f || r.height <= 0.f) return;
    const glm::vec2 a = r.min(), b = r.max();
    UiTriangles({{a, uvMin},
                 {{b.x, a.y}, {uvMax.x, uvMin.y}},
                 {b, uvMax},
                 {a, uvMin},
                 {b, uvMax},
                 {{a.x, b.y}, {uvMin.x, uvMax.y}}},
                color, tex);
}

void Renderer::Impl::UiImage(const Rect& r, const Image& image, Color color) {
    const Texture* tex = image.sprite.empty() ? nullptr : TextureAt(image.sprite);
    const float fill = image.type == Image::Type::Filled ? image.fillAmount() : 1.f;
    // Image types other than Filled have a fill of 1 and end here as a plain rectangle.
    if (fill >= 1.f) return UiRect(r, color, tex);
    if (fill <= 0.f) return;
    switch (image.fillMethod) {
        case Image::FillMethod::Horizontal:
            // The rectangle and its texture range shrink together, so the picture is uncovered and
            // not squeezed: 200 pixels at a fill of 0.25 draw 50 pixels with u from 0 to 0.25.
            return UiRect({r.x, r.y, r.width * fill, r.height}, color, tex, {0, 0}, {fill, 1});
        case Image::FillMethod::Vertical:
            return UiRect({r.x, r.y, r.width, r.height * fill}, color, tex, {0, 0}, {1, fill});
        case Image::FillMethod::Radial360: {
            // A fan from the centre, starting at the bottom and going clockwise.
            const int steps = std::max(2, static_cast<int>(std::ceil(128.f * fill)));
            auto uvOf = [&r](glm::vec2 p) { return (p - r.min()) / r.size(); };
            std::vector<UiVertex> v;
            glm::vec2 prev = EdgePoint(r, kPi);
            for (int i = 1; i <= steps; ++i) {
                // Half a fill takes 64 steps from pi to 2 pi: from the bottom, past the left side,
                // to the top. Each slice starts at the previous slice's end point, so no gaps open
                // between them.
                const float angle = kPi + 2.f * kPi * fill * static_cast<float>(i) / steps;
                const glm::vec2 p = EdgePoint(r, angle);
                v.push_back({r.center(), {0.5f, 0.5f}});
                v.push_back({prev, uvOf(prev)});
                v.push_back({p, uvOf(p)});
                prev = p;
            }
            return UiTriangles(v, color, tex);
        }
    }
}

void Renderer::Impl::UiCircle(glm::vec2 c, float radius, Color color) {
    std::vector<UiVertex> v;
    const int steps = 48;
    for (int i = 0; i < steps; ++i) {
        const float a0 = 2.f * kPi * static_cast<float>(i) / steps;
        // Using `i + 1` for the far edge lets the last slice end at a full turn and close the
        // circle.
        const float a1 = 2.f * kPi * static_cast<float>(i + 1) / steps;
        v.push_back({c, {0.5f, 0.5f}});
        v.push_back({c + radius * glm::vec2(std::cos(a0), std::sin(a0)), {0, 0}});
        v.push_back({c + radius * glm::vec2(std::cos(a1), std::sin(a1)), {0, 0}});
    }
    UiTriangles(v, color, nullptr);
}

// The font size is in canvas units, like the rectangle it sits in.
void Renderer::Impl::UiText(const Rect& r, const Text& text, float scale) {
    // A size of 20 at scale 1.5 gives 30 pixels. The clamp below limits how large a text picture
    // is asked for.
    const float scaled = static_cast<float>(text.fontSize) * scale;
    UiLabel(r, text.text, static_cast<int>(std::lround(std::clamp(scaled, 1.f, 512.f))),
            text.color);
}

void Renderer::Impl::UiLabel(const Rect& r, const std::string& text, int points, Color color) {
    if (text.empty()) return;
    // The text wraps at the rectangle's width cut to whole pixels; a negative width counts as 0.
    const int wrap = std::max(0, static_cast<int>(r.width));
    const Texture* t = TextTexture(text, points, wrap);
    if (!t) return;
    // Centred in the rectangle; a text taller than it spills over evenly.
    const glm::vec2 size{static_cast<float>(t->width), static_cast<float>(t->height)};
    // Rounding down to whole pixels keeps the glyphs sharp, since each texel then covers exactly
    // one screen pixel: a left edge at 80.5 moves to 80.
    const glm::vec2 at = glm::floor(r.center() - size * 0.5f);
    UiRect({at.x, at.y, size.x, size.y}, color, t);
}

// A track across the middle (unless an image under it is the track), filled up to the value,
// and a round handle at the value.
void Renderer::Impl::UiSlider(const Rect& r, const Slider& s, bool track) {
    const float n = s.normalizedValue();
    // For a slider 40 high the bar is 14 high and the handle has a radius of 20. The handle is
    // centred on the value, so at either end half of it reaches past the rectangle.
    const float band = r.height * 0.35f;
    const Rect bar{r.x, r.center().y - band * 0.5f, r.width, band};
    if (track) UiRect(bar, {0.25f, 0.25f, 0.3f, 1.f}, nullptr);
    UiRect({bar.x, bar.y, bar.width * n, bar.height}, {0.95f, 0.65f, 0.1f, 1.f}, nullptr);
    UiCircle({r.x + r.width * n, r.center().y}, r.height * 0.5f, {1.f, 1.f, 1.f, 1.f});
}

// The keyboard focus: a bright frame just outside the widget, so its own look stays readable;
// kept on the screen, so a widget as large as the screen still shows it at the edges.
void Renderer::Impl::UiFocusFrame(const Rect& r, float scale) {
    // At scale 1 the frame is 3 pixels thick and its outer edge lies 6 outside the widget, which
    // leaves a gap of 3 between them. Small scales still get 2 pixels.
    const float t = std::max(2.f, std::round(3.f * scale));
    const Color c{1.f, 0.85f, 0.15f, 1.f};
    const glm::vec2 lo = glm::max(r.min() - 2.f * t, glm::vec2(0.f));
    const glm::vec2 hi = glm::min(r.max() + 2.f * t, screen);
    const Rect outer{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    UiRect({outer.x, outer.y, outer.width, t}, c, nullptr);
    UiRect({outer.x, outer.y + outer.height - t, outer.width, t}, c, nullptr);
    // The side bars leave out the corners, which the top and bottom bars already cover.
    UiRect({outer.x, outer.y + t, t, outer.height - 2.f * t}, c, nullptr);
    UiRect({outer.x + outer.width - t, outer.y + t, t, outer.height - 2.f * t}, c, nullptr);
}

// The flat 2D pass the interface and the overlay share: no depth, alpha blending, window pixels.
void Renderer::Impl::BeginUi(glm::ivec2 size) {
    // UiFocusFrame clamps to `screen` and DrawInterface lays the widgets out in it, so it must be
    // set before either is used.
    screen = glm::vec2(size);
    // Depth testing stays off and blending on after the pass: DrawInterface and DrawOverlay undo
    // only the vertex array binding.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui);
    glUniform2f(Loc(ui, "uScreen"), screen.x, screen.y);
    glUniform1i(Loc(ui, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
}

// Paints the widgets in the order Layout returns them, later ones over earlier ones. Within a
// widget the order is image, raw image, joystick, slider, text, focus frame, so a label lands on
// top of its background.
void Renderer::Impl::DrawInterface(glm::ivec2 size) {
    BeginUi(size);
    const Button* hovered = Input::hoveredButton();
    const Button* pressed = Input::pressedButton();
    const GameObject* focused = MenuNavigation::focused();
    auto hasImage = [](GameObject* g) {
        auto* i = g->GetComponent<Image>();
        return i && i->enabled();
    };
    // Without current lists the loop runs over this empty vector, and nothing is drawn beyond the
    // pass's setup.
    static const std::vector<UiLists::Widget> kNoWorld;
    UiLists* lists = UiLists::Current();
    for (const UiLists::Widget& w : lists ? lists->Layout(screen) : kNoWorld) {
        GameObject* g = w.object;
        const Rect* r = &w.rect;
        const float scale = w.scale;
        const Button* button = g->GetComponent<Button>();
        // Tints the image and raw image of a button; its text keeps its own colour. The order of
        // the tests decides: a button that is not interactable is dimmed whatever the pointer
        // does, and pressed comes before hovered because a button under the pointer can be both.
        auto look = [&](Color c) {
            if (!button || !button->enabled()) return c;
            if (!button->interactable)
                return Color{c.r * 0.78f, c.g * 0.78f, c.b * 0.78f, c.a * 0.5f};
            if (button == pressed) return Color{c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, c.a};
            if (button == hovered || g == focused) return Lighten(c, 0.2f);
            return c;
        };
        if (auto* img = g->GetComponent<Image>(); img && img->enabled())
            UiImage(*r, *img, look(img->color));
        if (auto* raw = g->GetComponent<RawImage>(); raw && raw->enabled())
            UiRect(*r, look(raw->color), raw->texture.empty() ? nullptr : TextureAt(raw->texture));
        if (auto* j = g->GetComponent<Joystick>(); j && j->enabled()) {
            // The shorter side sets the radius, so the stick stays round in an oblong rectangle.
            // With radius 50 and a handleRange of 1, a value of (0.5, 0) moves the handle 25
            // pixels to the right.
            const float radius = 0.5f * std::min(r->width, r->height);
            if (!g->GetComponent<Image>()) UiCircle(r->center(), radius, {1, 1, 1, 0.25f});
            UiCircle(r->center() + j->value() * radius * j->handleRange, radius * 0.4f,
                     {1, 1, 1, j->held() ? 0.8f : 0.55f});
        }
        if (auto* s = g->GetComponent<Slider>(); s && s->enabled()) UiSlider(*r, *s, !hasImage(g));
        if (auto* t = g->GetComponent<Text>(); t && t->enabled()) UiText(*r, *t, scale);
        // The frame is drawn with its widget, not after the loop, so a later widget that overlaps
        // it can cover it.
        if (g == focused) UiFocusFrame(*r, scale);
    }
    // A vertex array records element buffer bindings, so leaving `uiVao` bound would let later
    // code change it.
    glBindVertexArray(0);
}

void Renderer::Impl::DrawOverlay(const std::vector<Renderer::OverlayBox>& boxes, glm::ivec2 size) {
    // Returns before BeginUi, so an empty overlay leaves the GL state and `screen` as they were.
    if (boxes.empty()) return;
    BeginUi(size);
    for (const Renderer::OverlayBox& b : boxes) {
        // The vector holds the position in x and y, and the width and height in z and w.
        const Rect r{b.rect.x, b.rect.y, b.rect.z, b.rect.w};
        if (b.color.a > 0) UiRect(r, b.color, nullptr);
        // The box and its label are independent: a transparent box still shows its text, and a
        // text size below 1 draws the box alone.
        if (b.textPixels >= 1)
            UiLabel(r, b.text, static_cast<int>(std::lround(std::min(b.textPixels, 512.f))),
                    b.textColor);
    }
    glBindVertexArray(0);
}

}  // namespace engine
