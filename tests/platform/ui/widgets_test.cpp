/*
 * Follows the UI widgets from scene text to screen: fields are read from JSON and copied, buttons
 * run their wired calls and listeners, sliders and fill amounts are clamped, and rectangles are
 * resolved for a window size and hit-tested. Most tests load a small scene, fetch components by
 * path and then call them directly, while the setter tests use a bare widget with no scene.
 * WidgetTestMenu is the receiving end: its counters show which named calls arrived. The suites
 * share one TearDown that demands an empty error log, so a test that provokes errors must set
 * expectErrors before it ends.
 */
#include "platform/ui/widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "support/world_fixture.h"

namespace engine {
namespace {

using testing_support::WorldTest;
// Scene-file errors only reach the log, not the loud hook, so they are checked here.
class UiTest : public WorldTest {
  protected:
    // Runs after each test, so a scene field that was refused fails the test even when its own
    // expectations all held. Comparing with an empty vector makes gtest print the offending lines.
    void TearDown() override {
        if (!expectErrors) {
            EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
        }
    }
    // For tests that load broken scene text on purpose. gtest builds a new fixture object per
    // test, so setting it doesn't carry over to the next one.
    bool expectErrors = false;
};
// The empty subclasses share the error check above and differ in suite name, which lets a gtest
// filter pick one group.
class WidgetTest : public UiTest {};
class ButtonTest : public UiTest {};
class SliderTest : public UiTest {};
class LayoutTest : public UiTest {};

// The game manager the scene's widgets call into.
class WidgetTestMenu : public Behaviour {
  public:
    int starts = 0;
    // Starts at -1 so that a SelectLevel that never ran can't be mistaken for level 0.
    int level = -1;
    void StartGame() { ++starts; }
    void SelectLevel(int n) { level = n; }
};
// Lists the methods that the onClick and onValueChanged entries in the scenes below name as
// strings.
REFLECT(WidgetTestMenu, methods(StartGame, SelectLevel))

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Infinities compare like ordinary numbers and so clamp to an end of the range. NaN compares false
// with everything, which is why it has expectations of its own.
constexpr float kInf = std::numeric_limits<float>::infinity();

::testing::AssertionResult SameRect(const Rect& got, const Rect& want) {
    // An absolute tolerance of 0.001 screen units. A NaN coordinate makes the comparison false, so
    // a broken rectangle can't pass.
    const auto near = [](float a, float b) { return std::abs(a - b) < 1e-3f; };
    if (near(got.x, want.x) && near(got.y, want.y) && near(got.width, want.width) &&
        near(got.height, want.height))
        return ::testing::AssertionSuccess();
    // EXPECT_TRUE prints this text on failure, so both rectangles appear instead of a plain
    // "false".
    return ::testing::AssertionFailure()
           << "got (" << got.x << ", " << got.y << ", " << got.width << " x " << got.height
           << "), want (" << want.x << ", " << want.y << ", " << want.width << " x " << want.height
           << ")";
}

// ---- scene files and clicks ----

TEST_F(WidgetTest, SceneFieldsLoadAndSurviveCopies) {
    LoadSceneJson("Hud", R"({"name": "Hud", "objects": [
      {"name": "Bar", "components": [
        {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1],
         "anchoredPosition": [4, -4], "sizeDelta": [-8, 20]},
        {"type": "Image", "color": [1, 0, 0, 1], "sprite": "ui/bar.png", "imageType": "Filled",
         "fillMethod": "Radial360", "fillAmount": 0.5}]},
      {"name": "Label", "components": [
        {"type": "Text", "text": "Hi", "fontSize": 20, "color": [1, 1, 1, 0.5]},
        {"type": "RawImage", "texture": "ui/minimap", "color": [0, 1, 0, 1]}]},
      {"name": "Volume", "components": [
        {"type": "Slider", "minValue": 0, "maxValue": 10, "value": 3, "wholeNumbers": true}]}
    ]})");

    // Copies go through the fields' write side and back through the file reader.
    for (GameObject* g : {Obj("/Bar"), Instantiate(Obj("/Bar"))}) {
        SCOPED_TRACE(g->name);
        auto* rt = g->GetComponent<RectTransform>();
        EXPECT_EQ(rt->anchorMin, glm::vec2(0, 1));
        EXPECT_EQ(rt->anchorMax, glm::vec2(1, 1));
        EXPECT_EQ(rt->pivot, glm::vec2(0, 1));
        EXPECT_EQ(rt->anchoredPosition, glm::vec2(4, -4));
        EXPECT_EQ(rt->sizeDelta, glm::vec2(-8, 20));
        auto* img = g->GetComponent<Image>();
        EXPECT_EQ(img->color, Color(1, 0, 0, 1));
        EXPECT_EQ(img->sprite, "ui/bar.png");
        // The file gives the image type and fill method as enumerator names; both have to come
        // back as the matching enum values, also after a copy.
        EXPECT_EQ(img->type, Image::Type::Filled);
        EXPECT_EQ(img->fillMethod, Image::FillMethod::Radial360);
        EXPECT_FLOAT_EQ(img->fillAmount(), 0.5f);
    }
    for (GameObject* g : {Obj("/Label"), Instantiate(Obj("/Label"))}) {
        SCOPED_TRACE(g->name);
        auto* text = g->GetComponent<Text>();
        EXPECT_EQ(text->text, "Hi");
        EXPECT_EQ(text->fontSize, 20);
        EXPECT_EQ(text->color, Color(1, 1, 1, 0.5f));
        // Texture and sprite strings are kept as written: this one has no extension, the sprite
        // above keeps its ".png".
        EXPECT_EQ(g->GetComponent<RawImage>()->texture, "ui/minimap");
    }
    for (GameObject* g : {Obj("/Volume"), Instantiate(Obj("/Volume"))}) {
        SCOPED_TRACE(g->name);
        auto* s = g->GetComponent<Slider>();
        EXPECT_FLOAT_EQ(s->maxValue(), 10.f);
        // Against the default range of 0 to 1 a value of 3 would end as 1. Getting 3 shows that
        // the loaded range governs the value, in the copy as well.
        EXPECT_FLOAT_EQ(s->value(), 3.f);
        EXPECT_TRUE(s->wholeNumbers);
    }
}

TEST_F(WidgetTest, SceneBadValuesAreReportedWithTheirField) {
    expectErrors = true;
    // A string for a number, an image type that is refused, and an array for a number. All three
    // share one scene, so loading has to go on after the first error for the later ones to be
    // reported.
    LoadSceneJson("Bad", R"({"name": "Bad", "objects": [
      {"name": "A", "components": [{"type": "Image", "fillAmount": "full"}]},
      {"name": "B", "components": [{"type": "Image", "imageType": "Sliced"}]},
      {"name": "C", "components": [{"type": "Slider", "value": [1]}]}
    ]})");
    const std::vector<std::string> errors = ErrorLines();
    // Both parts must stand in the same line. One error naming the object and another naming the
    // field don't add up to a match.
    const auto reported = [&](std::string_view path, std::string_view field) {
        for (auto& e : errors)
            if (e.find(path) != std::string::npos && e.find(field) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(reported("/A", "\"fillAmount\"")) << ::testing::PrintToString(errors);
    // For the enum the search is for the refused word, not for the field name as in the other two.
    EXPECT_TRUE(reported("/B", "Sliced")) << ::testing::PrintToString(errors);
    EXPECT_TRUE(reported("/C", "\"value\"")) << ::testing::PrintToString(errors);
    // A bad value leaves the default.
    EXPECT_FLOAT_EQ(Obj("/A")->GetComponent<Image>()->fillAmount(), 1.f);
    EXPECT_FLOAT_EQ(Obj("/C")->GetComponent<Slider>()->value(), 0.f);
}

TEST_F(ButtonTest, OnClickFromSceneCallsOperationsByName) {
    // Panel has no components, so its SetActive call works only if the lookup by name also covers
    // operations of the object itself. The "arg" values are a number and a boolean, and StartGame
    // goes without one.
    LoadSceneJson("Menu", R"({"name": "Menu", "objects": [
      {"name": "GameManager", "components": [{"type": "WidgetTestMenu"}]},
      {"name": "Canvas", "children": [
        {"name": "Panel"},
        {"name": "Play", "components": [{"type": "Button", "onClick": [
          {"target": "/GameManager", "method": "StartGame"},
          {"target": "/GameManager", "method": "SelectLevel", "arg": 3},
          {"target": "/Canvas/Panel", "method": "SetActive", "arg": false}]}]}]}
    ]})");
    auto* menu = Obj("/GameManager")->GetComponent<WidgetTestMenu>();
    auto* play = Obj("/Canvas/Play")->GetComponent<Button>();
    // Tells three outcomes apart: -1 means the listener never ran, 0 that it ran before StartGame,
    // 1 that it ran after.
    int startsSeenByListener = -1;
    play->onClick.AddListener([&] { startsSeenByListener = menu->starts; });

    EXPECT_TRUE(play->Press());
    EXPECT_EQ(menu->starts, 1);
    EXPECT_EQ(menu->level, 3);
    EXPECT_FALSE(Obj("/Canvas/Panel")->activeSelf());
    EXPECT_EQ(startsSeenByListener, 1) << "listeners run after the wired calls";

    Frames(1);
    // A press doesn't use up the wired calls: the same list runs again, taking starts from 1 to 2.
    EXPECT_TRUE(play->Press());
    EXPECT_EQ(menu->starts, 2);
}

TEST_F(ButtonTest, HandlersMayDeactivateOrDestroyTheirButton) {
    // Close hides itself in its first call and has a second call waiting, so the list must keep
    // running after the button has become inactive.
    LoadSceneJson("Menu", R"({"name": "Menu", "objects": [
      {"name": "GameManager", "components": [{"type": "WidgetTestMenu"}]},
      {"name": "Close", "components": [{"type": "Button", "onClick": [
        {"target": "/Close", "method": "SetActive", "arg": false},
        {"target": "/GameManager", "method": "StartGame"}]}]},
      {"name": "Quit", "components": [{"type": "Button"}]}
    ]})");
    auto* menu = Obj("/GameManager")->GetComponent<WidgetTestMenu>();
    auto* close = Obj("/Close")->GetComponent<Button>();
    EXPECT_TRUE(close->Press());
    EXPECT_EQ(menu->starts, 1) << "the calls after the one that hid the button still run";
    // The object is inactive by now, so this press is refused as a whole and starts stays at 1.
    EXPECT_FALSE(close->Press());
    EXPECT_EQ(menu->starts, 1);

    auto* quit = Obj("/Quit")->GetComponent<Button>();
    int after = 0;
    // The worst case for a running listener list: the first listener adds another one and then
    // destroys the button that owns the list. Adding has to come first, since quit is dangling
    // once DestroyImmediate returns.
    quit->onClick.AddListener([&] {
        quit->onClick.AddListener([&] { ++after; });
        DestroyImmediate(quit->gameObject());
    });
    // Captures only after, not quit, because the button is already destroyed when this runs.
    quit->onClick.AddListener([&] { ++after; });
    EXPECT_TRUE(quit->Press());
    // 0 would mean that destroying the button cut the run short, 2 that the listener added during
    // the press joined it. Only the listeners present when the press began count.
    EXPECT_EQ(after, 1);
    // The object is gone within the press itself, with no frame in between, and Press still
    // returned true.
    EXPECT_EQ(world.scenes().front()->FindPath("/Quit"), nullptr);
}

TEST_F(ButtonTest, PressRefusedUnlessActiveEnabledAndInteractable) {
    // Apart from Ready, each button has exactly one obstacle. Inner is active itself but sits
    // under an inactive parent, so its own active flag isn't enough to decide.
    LoadSceneJson("Menu", R"({"name": "Menu", "objects": [
      {"name": "GameManager", "components": [{"type": "WidgetTestMenu"}]},
      {"name": "Canvas", "children": [
        {"name": "Ready", "components": [{"type": "Button",
          "onClick": [{"target": "/GameManager", "method": "StartGame"}]}]},
        {"name": "Off", "active": false, "components": [{"type": "Button",
          "onClick": [{"target": "/GameManager", "method": "StartGame"}]}]},
        {"name": "Disabled", "components": [{"type": "Button", "enabled": false,
          "onClick": [{"target": "/GameManager", "method": "StartGame"}]}]},
        {"name": "Locked", "components": [{"type": "Button", "interactable": false,
          "onClick": [{"target": "/GameManager", "method": "StartGame"}]}]}]},
      {"name": "Hidden", "active": false, "children": [
        {"name": "Inner", "components": [{"type": "Button",
          "onClick": [{"target": "/GameManager", "method": "StartGame"}]}]}]}
    ]})");
    auto* menu = Obj("/GameManager")->GetComponent<WidgetTestMenu>();
    struct Case {
        const char* path;
        bool pressable;
        // Removes the one obstacle of its row, and does nothing for the button that is ready from
        // the start.
        std::function<void(Button&)> makePressable;
    };
    const Case cases[] = {
        {"/Canvas/Ready", true, [](Button&) {}},
        {"/Canvas/Off", false, [](Button& b) { b.gameObject()->SetActive(true); }},
        {"/Canvas/Disabled", false, [](Button& b) { b.SetEnabled(true); }},
        {"/Canvas/Locked", false, [](Button& b) { b.interactable = true; }},
        {"/Hidden/Inner", false,
         [](Button& b) { b.transform()->parent()->gameObject()->SetActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto* b = Obj(c.path)->GetComponent<Button>();
        int ran = 0;
        b->onClick.AddListener([&] { ++ran; });
        // The five buttons share one menu and its count keeps growing, so each round looks at the
        // difference.
        const int starts = menu->starts;
        // CanPress and Press have to agree, and a refused press must run neither the wired call
        // nor the listener.
        EXPECT_EQ(b->CanPress(), c.pressable);
        EXPECT_EQ(b->Press(), c.pressable);
        EXPECT_EQ(menu->starts - starts, c.pressable ? 1 : 0);
        EXPECT_EQ(ran, c.pressable ? 1 : 0);

        // The state is looked at on every press, not remembered.
        c.makePressable(*b);
        EXPECT_TRUE(b->Press());
        // The listener holds a reference to this round's ran, which goes out of scope here, so it
        // mustn't stay on the button.
        b->onClick.RemoveAllListeners();
    }
}

// ---- clamping ----

TEST_F(WidgetTest, FillAmountStaysWithinZeroAndOne) {
    // Out-of-range numbers go to the nearer end: -0.5 gives 0 and 1.5 gives 1. NaN has no nearer
    // end and leaves the previous amount in place.
    const struct {
        float set, want;
    } cases[] = {{0.25f, 0.25f}, {0.f, 0.f},  {1.f, 1.f},   {-0.5f, 0.f},
                 {1.5f, 1.f},    {kInf, 1.f}, {-kInf, 0.f}, {kNaN, 0.4f}};
    Image img;
    for (auto c : cases) {
        SCOPED_TRACE(c.set);
        // Sets a known amount before each case. In the NaN row 0.4 then means "kept", which
        // neither 0 nor 1 could show.
        img.SetFillAmount(0.4f);
        img.SetFillAmount(c.set);
        EXPECT_FLOAT_EQ(img.fillAmount(), c.want);
    }

    // The scene loader has to clamp like the setter does: 1.7 loads as 1 and -2 as 0, without an
    // error line, since TearDown would fail the test for one.
    LoadSceneJson("Fill", R"({"name": "Fill", "objects": [
      {"name": "Over", "components": [{"type": "Image", "fillAmount": 1.7}]},
      {"name": "Under", "components": [{"type": "Image", "fillAmount": -2}]},
      {"name": "Inside", "components": [{"type": "Image", "fillAmount": 0.3}]}
    ]})");
    EXPECT_FLOAT_EQ(Obj("/Over")->GetComponent<Image>()->fillAmount(), 1.f);
    EXPECT_FLOAT_EQ(Obj("/Under")->GetComponent<Image>()->fillAmount(), 0.f);
    EXPECT_FLOAT_EQ(Obj("/Inside")->GetComponent<Image>()->fillAmount(), 0.3f);
}

TEST_F(SliderTest, SceneValuesAreKeptInRange) {
    // A field left out keeps its default, so "value": 7 alone meets the range 0 to 1 and becomes
    // 1, and the range -10 to -5 pulls the default value 0 down to -5. With min 5 and max 2 the
    // max is raised to 5, and the value 3 follows to 5. With whole numbers 2.6 rounds to 3.
    const struct {
        const char* fields;
        float min, max, value;
    } cases[] = {
        {R"("minValue": 0, "maxValue": 10, "value": 3)", 0, 10, 3},
        {R"("minValue": 0, "maxValue": 10, "value": 30)", 0, 10, 10},
        {R"("minValue": 0, "maxValue": 10, "value": -4)", 0, 10, 0},
        {R"("value": 7)", 0, 1, 1},
        {R"("minValue": -10, "maxValue": -5)", -10, -5, -5},
        {R"("minValue": 5, "maxValue": 2, "value": 3)", 5, 5, 5},
        {R"("minValue": 0, "maxValue": 10, "value": 2.6, "wholeNumbers": true)", 0, 10, 3},
    };
    // Every case becomes an object S0, S1 and so on in a single scene. Doubled braces are fmt's
    // escape for a literal brace, and the comma goes in front of all but the first object because
    // JSON allows no trailing one.
    std::string objects;
    for (size_t i = 0; i < std::size(cases); ++i)
        objects += fmt::format(R"({}{{"name": "S{}", "components": [{{"type": "Slider", {}}}]}})",
                               i ? ", " : "", i, cases[i].fields);
    LoadSceneJson("Sliders", R"({"name": "Sliders", "objects": [)" + objects + "]}");

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].fields);
        GameObject* g = Obj(fmt::format("/S{}", i));
        // The copy is held to the same numbers as the original: putting values that are already in
        // range through the fields again must not move them.
        for (GameObject* copy : {g, Instantiate(g)}) {
            auto* s = copy->GetComponent<Slider>();
            EXPECT_FLOAT_EQ(s->minValue(), cases[i].min);
            EXPECT_FLOAT_EQ(s->maxValue(), cases[i].max);
            EXPECT_FLOAT_EQ(s->value(), cases[i].value);
        }
    }
}

TEST_F(SliderTest, SceneLoadDoesNotFireButLaterChangesDo) {
    // The file asks for 30, which loading cuts to 10. Even that correction must not call
    // StartGame.
    LoadSceneJson("Volume", R"({"name": "Volume", "objects": [
      {"name": "GameManager", "components": [{"type": "WidgetTestMenu"}]},
      {"name": "Volume", "components": [{"type": "Slider", "minValue": 0, "maxValue": 10,
        "value": 30, "onValueChanged": [{"target": "/GameManager", "method": "StartGame"}]}]}
    ]})");
    auto* menu = Obj("/GameManager")->GetComponent<WidgetTestMenu>();
    auto* s = Obj("/Volume")->GetComponent<Slider>();
    EXPECT_EQ(menu->starts, 0);
    s->SetValue(12.f);  // still 10 once clamped
    EXPECT_EQ(menu->starts, 0);
    s->SetValue(4.f);
    EXPECT_EQ(menu->starts, 1);
    // The range becomes 0 to 2, so the value falls from 4 to 2. A change caused by moving a bound
    // is reported just like one made with SetValue, also when the setter is called by name.
    EXPECT_TRUE(CallByName(Obj("/Volume"), "SetMaxValue", 2.f));
    EXPECT_EQ(menu->starts, 2);
    EXPECT_FLOAT_EQ(s->value(), 2.f);
}

TEST_F(SliderTest, SettersClampAndReportChanges) {
    // Each row runs on a new Slider with range 0 to 1 and value 0. The last column lists the
    // reports in order, so a missing, extra or early report fails the row.
    const struct {
        const char* name;
        std::function<void(Slider&)> steps;
        float min, max, value, normalized;
        std::vector<float> seen;  // value() as each onValueChanged ran
    } cases[] = {
        {"inside", [](Slider& s) { s.SetValue(0.5f); }, 0, 1, 0.5f, 0.5f, {0.5f}},
        {"same value twice",
         [](Slider& s) {
             // Reports 0.5; the second call finds the same value and stays silent.
             s.SetValue(0.5f);
             s.SetValue(0.5f);
         },
         0,
         1,
         0.5f,
         0.5f,
         {0.5f}},
        {"above max",
         [](Slider& s) {
             // The comparison uses the clamped value: 5 becomes 1 and is reported, 7 also becomes
             // 1 and is no change.
             s.SetValue(5.f);
             s.SetValue(7.f);
         },
         0,
         1,
         1,
         1,
         {1}},
        {"below min is no change", [](Slider& s) { s.SetValue(-3.f); }, 0, 1, 0, 0, {}},
        {"lower max re-clamps",
         [](Slider& s) {
             // Lowering the max to 0.5 takes the value with it from 0.8. The value then sits at
             // the top of the range, so normalized is 0.5 / 0.5 = 1.
             s.SetValue(0.8f);
             s.SetMaxValue(0.5f);
         },
         0,
         0.5f,
         0.5f,
         1,
         {0.8f, 0.5f}},
        {"raise min re-clamps",
         [](Slider& s) {
             // Here the value is pushed up from 0.2 to the new min of 0.6 and sits at the bottom
             // of the range, so normalized is 0.
             s.SetValue(0.2f);
             s.SetMinValue(0.6f);
         },
         0.6f,
         1,
         0.6f,
         0,
         {0.2f, 0.6f}},
        {"min past max drags max", [](Slider& s) { s.SetMinValue(3.f); }, 3, 3, 3, 0, {3}},
        {"max below min drags min", [](Slider& s) { s.SetMaxValue(-2.f); }, -2, -2, -2, 0, {-2}},
        {"widening keeps the clamped value",
         [](Slider& s) {
             // The 5 is stored as 1 and the original request is forgotten. Widening the range to
             // 10 therefore leaves 1, which is no change to report, and normalized becomes 0.1.
             s.SetValue(5.f);
             s.SetMaxValue(10.f);
         },
         0,
         10,
         1,
         0.1f,
         {1}},
        {"whole numbers round",
         [](Slider& s) {
             // The max has to be raised before the values are set, or both would clamp to 1. Then
             // 2.4 rounds to 2 and 2.6 to 3, each a change and each reported.
             s.wholeNumbers = true;
             s.SetMaxValue(10.f);
             s.SetValue(2.4f);
             s.SetValue(2.6f);
         },
         0,
         10,
         3,
         0.3f,
         {2, 3}},
        {"NaN ignored",
         [](Slider& s) {
             // Gives the slider a value to keep. NaN is then refused by all three setters, so
             // range and value stay as they are and nothing more is reported.
             s.SetValue(0.5f);
             s.SetValue(kNaN);
             s.SetMinValue(kNaN);
             s.SetMaxValue(kNaN);
         },
         0,
         1,
         0.5f,
         0.5f,
         {0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Slider s;
        std::vector<float> seen;
        // Reads the slider from inside the event, so the new value must already be stored when
        // listeners run.
        s.onValueChanged.AddListener([&] { seen.push_back(s.value()); });
        c.steps(s);
        EXPECT_FLOAT_EQ(s.minValue(), c.min);
        EXPECT_FLOAT_EQ(s.maxValue(), c.max);
        EXPECT_FLOAT_EQ(s.value(), c.value);
        // Normalized is (value - min) / (max - min). In the rows where one bound drags the other
        // to 3 or -2 the span is 0, and the expected result is 0, not the NaN of 0 / 0.
        EXPECT_FLOAT_EQ(s.normalizedValue(), c.normalized);
        // Exact comparison works here because the reported values are literals passed in, range
        // ends or whole numbers, with no rounding error to allow for.
        EXPECT_EQ(seen, c.seen);
    }
}

// ---- layout and hits ----

TEST_F(LayoutTest, AnchoredWidgetsStayInsideTheWindow) {
    // Group has no RectTransform and Centre has one with nothing but defaults, so the scene also
    // covers a gap in the chain of rectangles and the default layout.
    LoadSceneJson("Hud", R"({"name": "Hud", "objects": [
      {"name": "Canvas", "components": [{"type": "RectTransform",
        "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}], "children": [
        {"name": "Pause", "components": [{"type": "RectTransform", "anchorMin": [1, 1],
          "anchorMax": [1, 1], "pivot": [1, 1], "anchoredPosition": [-20, -20],
          "sizeDelta": [80, 80]}]},
        {"name": "Health", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
          "anchorMax": [1, 0], "pivot": [0.5, 0], "anchoredPosition": [0, 10],
          "sizeDelta": [-40, 30]}]},
        {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
          "anchorMax": [1, 1], "sizeDelta": [-100, -100]}], "children": [
          {"name": "Group", "children": [
            {"name": "Close", "components": [{"type": "RectTransform", "anchorMin": [0, 1],
              "anchorMax": [0, 1], "pivot": [0, 1], "anchoredPosition": [10, -10],
              "sizeDelta": [40, 40]}]}]}]},
        {"name": "Centre", "components": [{"type": "RectTransform"}]}]}
    ]})");
    // Expected rectangles are functions of the window size. The origin is the bottom left corner
    // and y grows upwards.
    const struct {
        const char* path;
        std::function<Rect(float w, float h)> want;
    } widgets[] = {
        {"/Canvas",
         [](float w, float h) {
             return Rect{0, 0, w, h};
         }},
        {"/Canvas/Pause",
         [](float w, float h) {
             // The anchor is the top right corner (w, h). Moving it by -20 puts the widget's top
             // right at (w - 20, h - 20), and taking off the size of 80 gives w - 100 and h - 100:
             // (700, 500) in an 800 x 600 window.
             return Rect{w - 100, h - 100, 80, 80};
         }},
        {"/Canvas/Health",
         [](float w, float) {
             // With anchors spread over the full width, sizeDelta is added to that width: w - 40.
             // The pivot in the middle splits the missing 40 into 20 on each side.
             return Rect{20, 10, w - 40, 30};
         }},
        {"/Canvas/Panel",
         [](float w, float h) {
             // The same rule in both directions: 100 less than the parent, centred, leaves a
             // margin of 50 all round.
             return Rect{50, 50, w - 100, h - 100};
         }},
        {"/Canvas/Panel/Group/Close",
         [](float, float h) {
             // Group is passed over and Panel counts as the parent. Its top left is (50, h - 50),
             // the offset moves that to (60, h - 60), and the height of 40 hangs below it, so the
             // bottom edge is at h - 100.
             return Rect{60, h - 100, 40, 40};
         }},
        {"/Canvas/Centre",
         [](float w, float h) {
             // The defaults give 100 x 100 in the middle of the parent: (350, 250) in an 800 x 600
             // window.
             return Rect{w / 2 - 50, h / 2 - 50, 100, 100};
         }},
    };
    // Two sizes with different proportions, so a position that happens to be right for one window
    // fails in the other.
    for (glm::vec2 screen : {glm::vec2(800, 600), glm::vec2(1920, 1080)}) {
        SCOPED_TRACE(::testing::Message() << screen.x << "x" << screen.y);
        std::map<std::string, Rect> drawn;
        ForEachInDrawOrder(screen, [&](GameObject* g, const Rect* r) {
            // The pass hands over a null rectangle for objects such as Group that have none.
            if (r) drawn[g->transform()->path()] = *r;
        });
        for (const auto& w : widgets) {
            SCOPED_TRACE(w.path);
            const Rect r = Obj(w.path)->GetComponent<RectTransform>()->ScreenRect(screen);
            EXPECT_TRUE(SameRect(r, w.want(screen.x, screen.y)));
            // The draw pass and ScreenRect have to agree, or clicks and pictures would part. A
            // path the pass never visited yields a default-made Rect here instead of an exception.
            EXPECT_TRUE(SameRect(drawn[w.path], r)) << "the draw pass places it elsewhere";
            EXPECT_GE(r.x, 0.f);
            EXPECT_GE(r.y, 0.f);
            EXPECT_LE(r.x + r.width, screen.x);
            EXPECT_LE(r.y + r.height, screen.y);
        }
    }
}

TEST_F(ButtonTest, RaycastGoesToTheTopmostTargetsButton) {
    // Right comes before Left so that their shared edge at x = 200 tells which side owns it.
    LoadSceneJson("Menu", R"({"name": "Menu", "objects": [
      {"name": "Canvas", "components": [{"type": "RectTransform",
        "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}], "children": [
        {"name": "Back", "components": [{"type": "Button"}, {"type": "RectTransform",
          "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}]},
        {"name": "Right", "components": [{"type": "Button"}, {"type": "RectTransform",
          "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "anchoredPosition": [200, 100], "sizeDelta": [100, 100]}]},
        {"name": "Left", "components": [{"type": "Button"}, {"type": "RectTransform",
          "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "anchoredPosition": [100, 100], "sizeDelta": [100, 100]}]},
        {"name": "Locked", "components": [{"type": "Button", "interactable": false},
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "anchoredPosition": [100, 100], "sizeDelta": [100, 100]}]},
        {"name": "Group", "children": [
          {"name": "Nested", "components": [{"type": "Button"}, {"type": "RectTransform",
            "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
            "anchoredPosition": [400, 100], "sizeDelta": [100, 100]}]}]},
        {"name": "Hidden", "active": false, "components": [{"type": "Button"},
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
          "sizeDelta": [0, 0]}]},
        {"name": "Disabled", "components": [{"type": "Button", "enabled": false},
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
          "sizeDelta": [0, 0]}]},
        {"name": "NoRect", "components": [{"type": "Button"}]}]}
    ]})");
    // Dialog has default anchors and so covers x 350 to 450 and y 250 to 350, with Label in its
    // middle. Shade covers x 600 to 700 and y 100 to 200 and has an image but no button on it or
    // above it.
    AddScene("Popup", R"({"name": "Popup", "objects": [
      {"name": "Dialog", "components": [{"type": "Button"}, {"type": "RectTransform",
        "sizeDelta": [100, 100]}], "children": [
        {"name": "Label", "components": [{"type": "Image"}, {"type": "RectTransform",
          "sizeDelta": [20, 20]}]}]},
      {"name": "Shade", "components": [{"type": "Image"}, {"type": "RectTransform",
        "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
        "anchoredPosition": [600, 100], "sizeDelta": [100, 100]}]}
    ]})");
    // Additive keeps Menu loaded underneath. The test stops here on failure, since the points
    // below need both scenes.
    ASSERT_NE(world.LoadScene("Popup", LoadSceneMode::Additive), nullptr);

    const glm::vec2 screen{800, 600};
    // Hidden and Disabled fill the window and come after Back, yet {10, 10} reaches Back: an
    // inactive object and a disabled button let a click through, while a locked button holds it.
    const struct {
        glm::vec2 point;
        const char* want;  // nullptr: no button
    } cases[] = {
        {{10, 10}, "/Canvas/Back"},
        {{150, 150}, nullptr},  // the locked button on top keeps the click
        {{199.5f, 150}, nullptr},
        {{200, 150}, "/Canvas/Right"},
        {{450, 150}, "/Canvas/Group/Nested"},
        {{400, 300}, "/Dialog"},  // on the dialog's label: its parent's button
        {{360, 260}, "/Dialog"},  // the scene loaded later is drawn over
        {{650, 150}, nullptr},    // a plain panel keeps the click from the button under it
        {{-1, 10}, nullptr},
        {{800, 600}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point.x << ", " << c.point.y);
        // A rectangle owns its left and bottom edges but not its right and top ones. At x = 200
        // Left and Locked, both drawn over Right, have already ended, so Right gets the click. By
        // the same rule {800, 600} lies outside the window.
        Button* hit = RaycastButton(c.point, screen);
        if (!c.want) {
            EXPECT_EQ(hit, nullptr);
            continue;
        }
        // Stops the test before a null hit would be dereferenced below.
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->transform()->path(), c.want);
    }

    // Takes the blocking button away. Left is now topmost at both points, which shows that it was
    // Locked that held the clicks above.
    Obj("/Canvas/Locked")->SetActive(false);
    EXPECT_EQ(RaycastButton({150, 150}, screen), Obj("/Canvas/Left")->GetComponent<Button>());
    EXPECT_EQ(RaycastButton({199.5f, 150}, screen), Obj("/Canvas/Left")->GetComponent<Button>());
    // With Left gone as well, the click falls through to Back, the full-window button at the
    // bottom.
    Obj("/Canvas/Left")->SetActive(false);
    EXPECT_EQ(RaycastButton({150, 150}, screen), Obj("/Canvas/Back")->GetComponent<Button>());
}

}  // namespace
}  // namespace engine
