/*
 * Checks that UI built for one reference size scales to other screens, and that layout, drawing
 * and clicking agree on the result. The factor is tested first on a bare CanvasScaler. Then scenes
 * are loaded from JSON and each widget's rectangle is compared with a hand-made formula, with the
 * draw pass and with where a click lands. The screen size must be given to Input as well as to the
 * layout calls, or clicks would be judged against another size.
 */
#include "platform/ui/canvas_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"
#include "support/world_fixture.h"

namespace engine {
namespace {

using testing_support::WorldTest;

class CanvasScalerTest : public WorldTest {};

class ScalerTestMenu : public Behaviour {
  public:
    std::vector<std::string> clicks;
    void Play() { clicks.push_back("Play"); }
    void Pause() { clicks.push_back("Pause"); }
    void Close() { clicks.push_back("Close"); }
};
// The scene text names these methods in its onClick lists, so they have to be registered here.
REFLECT(ScalerTestMenu, methods(Play, Pause, Close))

constexpr float kQuietNaN = std::numeric_limits<float>::quiet_NaN();

// The mixed mode gives (width ratio)^(1 - match) times (height ratio)^match. For 1600 x 100 over
// 100 x 100 at 0.25 that is 16^0.75 times 1, which is 8. For 800 x 600 over 1280 x 720 the ratios
// are 0.625 and 0.833: Expand takes the smaller, Shrink the larger. A match that is not a number
// counts as 0.
TEST(CanvasScalerFactor, FollowsTheModeAndItsMix) {
    using M = CanvasScaler::ScreenMatchMode;
    const struct {
        M mode;
        float match;
        glm::vec2 reference, screen;
        float want;
    } cases[] = {
        {M::MatchWidthOrHeight, 0.f, {1280, 720}, {1280, 720}, 1.f},
        {M::MatchWidthOrHeight, 0.f, {1280, 720}, {2560, 1440}, 2.f},
        {M::MatchWidthOrHeight, 0.f, {1280, 720}, {800, 600}, 0.625f},
        {M::MatchWidthOrHeight, 1.f, {1280, 720}, {800, 600}, 600.f / 720.f},
        // Log-averaged: twice as wide and half as high is the reference size.
        {M::MatchWidthOrHeight, 0.5f, {1280, 720}, {2560, 360}, 1.f},
        {M::MatchWidthOrHeight, 0.5f, {1280, 720}, {800, 600}, std::sqrt(0.625f * 600 / 720)},
        {M::MatchWidthOrHeight, 0.25f, {100, 100}, {1600, 100}, 8.f},
        {M::MatchWidthOrHeight, 3.f, {1280, 720}, {800, 600}, 600.f / 720.f},  // kept to 0 … 1
        {M::MatchWidthOrHeight, kQuietNaN, {1280, 720}, {800, 600}, 0.625f},
        {M::Expand, 0.f, {1280, 720}, {800, 600}, 0.625f},
        {M::Expand, 0.f, {1280, 720}, {1920, 1440}, 1.5f},
        {M::Shrink, 0.f, {1280, 720}, {800, 600}, 600.f / 720.f},
        {M::Shrink, 0.f, {1280, 720}, {1920, 1440}, 2.f},
        // Nothing to scale by: no screen yet (a minimised window) or a broken reference.
        {M::MatchWidthOrHeight, 0.5f, {1280, 720}, {0, 0}, 1.f},
        {M::Expand, 0.f, {0, 720}, {800, 600}, 1.f},
        {M::Shrink, 0.f, {-1280, 720}, {800, 600}, 1.f},
        {M::MatchWidthOrHeight, 0.f, {kQuietNaN, 720}, {800, 600}, 1.f},
        {M::MatchWidthOrHeight, 0.f, {1e-30f, 720}, {800, 600}, CanvasScaler::kMaxScale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << static_cast<int>(c.mode) << " match " << c.match << " ref " << c.reference.x
                     << "x" << c.reference.y << " screen " << c.screen.x << "x" << c.screen.y);
        CanvasScaler s;
        s.screenMatchMode = c.mode;
        s.matchWidthOrHeight = c.match;
        s.referenceResolution = c.reference;
        // The tolerance grows with the expected factor, so the row that ends at kMaxScale is held
        // to the same relative precision as the small ones.
        EXPECT_NEAR(s.ScaleFactor(c.screen), c.want, 1e-4f * c.want);
    }
}

// A menu laid out for 1280 x 720: a centred button, one in the top-right corner, a panel that
// stretches with an inset and a button inside it, and a text.
constexpr const char* kMenu = R"({"name": "Menu", "objects": [
  {"name": "Menu", "components": [{"type": "ScalerTestMenu"}]},
  {"name": "Canvas", "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
    {"type": "CanvasScaler", "referenceResolution": [1280, 720],
     "screenMatchMode": "MatchWidthOrHeight", "matchWidthOrHeight": 0.5}], "children": [
    {"name": "Play", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, 40], "sizeDelta": [320, 64]},
      {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "/Menu", "method": "Play"}]}], "children": [
      {"name": "Label", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Text", "text": "Play", "fontSize": 28}]}]},
    {"name": "Pause", "components": [
      {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
       "anchoredPosition": [-20, -20], "sizeDelta": [80, 80]},
      {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "/Menu", "method": "Pause"}]}]},
    {"name": "Panel", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0.5], "pivot": [0, 0],
       "sizeDelta": [-100, -50], "anchoredPosition": [50, 25]}], "children": [
      {"name": "Close", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [10, 10], "sizeDelta": [120, 40]},
        {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "/Menu", "method": "Close"}]}]}]}]}
]})";

TEST_F(CanvasScalerTest, WidgetsKeepTheirProportionsAndClicksLandWhereTheyAreDrawn) {
    LoadSceneJson("Menu", kMenu);
    auto* menu = Obj("/Menu")->GetComponent<ScalerTestMenu>();
    const struct {
        const char* path;
        // Gives the expected pixels from screen width, screen height and scale. Rectangles start
        // at their lower left corner, with y counting upwards.
        std::function<Rect(float w, float h, float s)> want;
    } widgets[] = {
        {"/Canvas",
         [](float w, float h, float) {
             // Anchored to the whole screen with no inset, so the scale does not enter.
             return Rect{0, 0, w, h};
         }},
        {"/Canvas/Play",
         [](float w, float h, float s) {
             // The centre sits 40 units above the middle and half the height is 32, which puts the
             // lower edge 8 units above it.
             return Rect{w / 2 - 160 * s, h / 2 + 8 * s, 320 * s, 64 * s};
         }},
        {"/Canvas/Pause",
         [](float w, float h, float s) {
             // The pivot is the top right corner, 20 units in from the screen's; taking off the 80
             // units of size gives 100.
             return Rect{w - 100 * s, h - 100 * s, 80 * s, 80 * s};
         }},
        {"/Canvas/Panel",
         [](float w, float h, float s) {
             // A negative sizeDelta shrinks the stretched area: the full width less 100 units, and
             // half the height less 50.
             return Rect{50 * s, 25 * s, w - 100 * s, h / 2 - 50 * s};
         }},
        {"/Canvas/Panel/Close",
         [](float, float, float s) {
             // The panel's corner at (50, 25) plus the button's own offset of (10, 10). It hangs
             // on the lower left, so the screen size drops out.
             return Rect{60 * s, 35 * s, 120 * s, 40 * s};
         }},
    };
    const struct {
        glm::vec2 screen;
        float scale;
    } sizes[] = {
        {{800, 600}, std::sqrt(0.625f * 600.f / 720.f)},
        {{1280, 720}, 1.f},
        {{1920, 1080}, 1.5f},
        {{2560, 1440}, 2.f},
        {{1024, 768}, std::sqrt(0.8f * 768.f / 720.f)},
    };
    for (const auto& size : sizes) {
        const glm::vec2 screen = size.screen;
        SCOPED_TRACE(::testing::Message() << screen.x << "x" << screen.y);
        Input::SetScreenSize(screen);
        std::map<std::string, Rect> drawn;
        std::map<std::string, float> scales;
        ForEachInDrawOrder(screen, [&](GameObject* g, const Rect* r, float s) {
            // Objects without a rectangle, such as /Menu, are visited too and have nothing to
            // compare.
            if (!r) return;
            drawn[g->transform()->path()] = *r;
            scales[g->transform()->path()] = s;
        });
        // The label's own rectangle is not in the table; the scale handed to the draw pass is what
        // its font size depends on.
        EXPECT_NEAR(scales["/Canvas/Play/Label"], size.scale, 1e-4f) << "text sizes scale too";
        for (const auto& w : widgets) {
            SCOPED_TRACE(w.path);
            const Rect want = w.want(screen.x, screen.y, size.scale);
            const Rect r = Obj(w.path)->GetComponent<RectTransform>()->ScreenRect(screen);
            EXPECT_NEAR(r.x, want.x, 1e-2f);
            EXPECT_NEAR(r.y, want.y, 1e-2f);
            EXPECT_NEAR(r.width, want.width, 1e-2f);
            EXPECT_NEAR(r.height, want.height, 1e-2f);
            EXPECT_NEAR(drawn[w.path].x, r.x, 1e-3f) << "the draw pass places it elsewhere";
            EXPECT_NEAR(drawn[w.path].width, r.width, 1e-3f);
        }
        // A press and release at the middle of each button, as drawn, clicks that button.
        for (const char* name : {"Play", "Pause", "Close"}) {
            // Comparing with a std::string compares the letters; two plain literals would compare
            // addresses.
            const std::string path = name == std::string("Close") ? "/Canvas/Panel/Close"
                                                                  : std::string("/Canvas/") + name;
            const glm::vec2 at = drawn[path].center();
            menu->clicks.clear();
            Input::PointerDown(-1, at);
            // Press and release both arrive before the frame that handles them, so a click that
            // fits within one frame has to count.
            Input::PointerUp(-1, at);
            Frames(1);
            // Comparing the whole list also rules out a second click or one on a neighbouring
            // button.
            EXPECT_EQ(menu->clicks, std::vector<std::string>{name})
                << "clicked at " << at.x << ", " << at.y;
        }
        // Just outside the drawn button, where an unscaled one would reach, nothing is hit.
        const Rect play = drawn["/Canvas/Play"];
        // At 800 x 600 the drawn left edge is near 284.5, while an unscaled button would begin at
        // 240, so a point 2 pixels outside tells them apart. At a scale of 1 or more that point
        // lies outside both.
        if (size.scale < 1.f) {
            EXPECT_EQ(RaycastButton({play.x - 2.f, play.center().y}, screen), nullptr);
        }
    }
}

// On this screen Outer's 640 x 360 gives 4 and Inner's defaults give 2. The box under Inner is 200
// wide, not 800, so the nearest scaler replaces the outer one and the factors are not multiplied.
TEST_F(CanvasScalerTest, OnlyAnEnabledScalerAboveCountsAndTheNearestWins) {
    LoadSceneJson("Menu", R"({"name": "Menu", "objects": [
      {"name": "Plain", "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}]},
      {"name": "Off", "components": [{"type": "CanvasScaler", "enabled": false}], "children": [
        {"name": "Box", "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}]}]},
      {"name": "Outer", "components": [{"type": "CanvasScaler",
          "referenceResolution": [640, 360]}], "children": [
        {"name": "Box", "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}]},
        {"name": "Inner", "components": [{"type": "CanvasScaler"}], "children": [
          {"name": "Box", "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}]}]}]}
    ]})");
    const glm::vec2 screen{2560, 1440};
    const struct {
        const char* path;
        float width;
    } cases[] = {
        {"/Plain", 100.f}, {"/Off/Box", 100.f}, {"/Outer/Box", 400.f}, {"/Outer/Inner/Box", 200.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FLOAT_EQ(Obj(c.path)->GetComponent<RectTransform>()->ScreenRect(screen).width,
                        c.width);
    }
    // The new state counts at the next ScreenRect call, with no frame run in between.
    Obj("/Off")->GetComponent<CanvasScaler>()->SetEnabled(true);
    EXPECT_FLOAT_EQ(Obj("/Off/Box")->GetComponent<RectTransform>()->ScreenRect(screen).width,
                    200.f);
}

TEST_F(CanvasScalerTest, SceneFieldsAndBadMode) {
    LoadSceneJson("Menu", R"({"name": "Menu", "objects": [
      {"name": "Canvas", "components": [{"type": "CanvasScaler", "referenceResolution": [800, 600],
        "screenMatchMode": "Shrink", "matchWidthOrHeight": 0.25}]},
      {"name": "Bad", "components": [{"type": "CanvasScaler", "screenMatchMode": "Stretch"}]}
    ]})");
    auto* s = Obj("/Canvas")->GetComponent<CanvasScaler>();
    EXPECT_EQ(s->referenceResolution, glm::vec2(800, 600));
    EXPECT_EQ(s->screenMatchMode, CanvasScaler::ScreenMatchMode::Shrink);
    EXPECT_FLOAT_EQ(s->matchWidthOrHeight, 0.25f);
    bool reported = false;
    // Looks for the rejected word in any error line, so the test does not hang on the exact
    // message.
    for (const std::string& e : ErrorLines()) reported |= e.find("Stretch") != std::string::npos;
    EXPECT_TRUE(reported) << ::testing::PrintToString(ErrorLines());
    // A bad mode costs only that field: the component is still there and keeps its default.
    EXPECT_EQ(Obj("/Bad")->GetComponent<CanvasScaler>()->screenMatchMode,
              CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
}

}  // namespace
}  // namespace engine
