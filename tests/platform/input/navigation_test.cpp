/*
 * Plays a menu scene through simulated keys and checks where the focus goes and which buttons get
 * pressed. Load builds the scene from JSON text and fetches its recorder, Tap feeds Input and runs
 * frames, and Focus asks MenuNavigation for the focused widget. Buttons reach the recorder through
 * their onClick entries, so a press shows up as a name in its list. Load has to come first in a
 * test, and the expected results depend on the layout drawn below.
 */
#include "platform/input/navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"
#include "support/world_fixture.h"

namespace engine {
namespace {

class NavTestMenu : public Behaviour {
  public:
    std::vector<std::string> pressed;
    void Pressed(std::string name) { pressed.push_back(std::move(name)); }
};
// The scene text names this type and its method as strings, which is why both are registered here.
REFLECT(NavTestMenu, methods(Pressed))

// A menu on an 800 x 600 screen (y up, boxes by their bottom-left corner):
//
//   A1 (100,400)  A2 (250,400)  A3 (400,400)            Exit (650,500)
//   B1 locked     B2 (250,300)  B3 (400,300)
//   Back (100,100)  [Hidden (250,100), inactive]  Volume slider (400,100), 200 x 30
//
// Buttons are 100 x 50. Exit opens Dialog, a full-screen shade with Yes and No over everything;
// No closes it.
std::string RectAt(float x, float y, float w = 100, float h = 50) {
    // With anchors and pivot at zero, the anchored position is the bottom-left corner of the box,
    // measured from that of its parent. Doubled braces are literal ones for fmt.
    return fmt::format(
        R"({{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
             "anchoredPosition": [{}, {}], "sizeDelta": [{}, {}]}})",
        x, y, w, h);
}
// The name serves both as the object's name and as the argument handed to Pressed, so recorded
// presses can be compared with Focus().
std::string Btn(const std::string& name, float x, float y, const std::string& extra = "") {
    return fmt::format(
        R"({{"name": "{0}", {3} "components": [{1}, {{"type": "Image"}},
             {{"type": "Button", "onClick": [{{"target": "/Menu", "method": "Pressed", "arg": "{0}"}}
             {2}]}}]}})",
        name, RectAt(x, y), "", extra);
}

std::string MenuScene(bool navigation) {
    // Passed to fmt as an argument, hence the single braces. It brings its own trailing comma, so
    // leaving it empty still gives valid JSON. No stands before Exit in cancelButtons, which
    // decides what a cancel presses while the dialog is open.
    const std::string nav = navigation ? R"({"type": "MenuNavigation",
                          "cancelButtons": ["/Canvas/Dialog/No", "/Canvas/Exit"],
                          "firstSelected": ["/Canvas/Dialog/No"]},)"
                                       : "";
    // Slot 0 is nav; 4, 8, 9, 10 and 12 are bare boxes, the others whole buttons. Exit records
    // nothing, it just opens Dialog. No closes Dialog first and records second, so its later
    // onClick entry must still run once its own object is inactive.
    return fmt::format(R"({{"name": "Menu", "objects": [
      {{"name": "Menu", "components": [{{"type": "NavTestMenu"}}]}},
      {{"name": "Canvas", "components": [{0}
        {{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}],
       "children": [
        {1}, {2}, {3},
        {{"name": "B1", "components": [{4}, {{"type": "Image"}},
          {{"type": "Button", "interactable": false}}]}},
        {5}, {6}, {7},
        {{"name": "Hidden", "active": false, "components": [{8}, {{"type": "Button"}}]}},
        {{"name": "Volume", "components": [{9}, {{"type": "Slider", "value": 0.5}}]}},
        {{"name": "Exit", "components": [{10}, {{"type": "Image"}}, {{"type": "Button",
          "onClick": [{{"target": "/Canvas/Dialog", "method": "SetActive", "arg": true}}]}}]}},
        {{"name": "Dialog", "active": false, "components": [
          {{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
          {{"type": "Image", "color": [0, 0, 0, 0.5]}}], "children": [
          {11},
          {{"name": "No", "components": [{12}, {{"type": "Image"}}, {{"type": "Button",
            "onClick": [{{"target": "/Canvas/Dialog", "method": "SetActive", "arg": false}},
                        {{"target": "/Menu", "method": "Pressed", "arg": "No"}}]}}]}}]}}]}}
    ]}})",
                       nav, Btn("A1", 100, 400), Btn("A2", 250, 400), Btn("A3", 400, 400),
                       RectAt(100, 300), Btn("B2", 250, 300), Btn("B3", 400, 300),
                       Btn("Back", 100, 100), RectAt(250, 100), RectAt(400, 100, 200, 30),
                       RectAt(650, 500), Btn("Yes", 300, 250), RectAt(450, 250));
}

class NavigationTest : public testing_support::WorldTest {
  protected:
    // Looping tests call this again for a fresh scene; menu is fetched anew to point at the new
    // scene's recorder, whose list starts empty.
    void Load(bool navigation = true) {
        LoadSceneJson("Menu", MenuScene(navigation));
        Input::SetScreenSize({800.f, 600.f});
        menu = Obj("/Menu")->GetComponent<NavTestMenu>();
    }
    // One press and release, a frame each.
    void Tap(const std::string& key) {
        // The frame between press and release lets the update see the key down; the one after lets
        // the next tap of the same key count as a new press.
        Input::SetKey(key, true);
        Frames(1);
        Input::SetKey(key, false);
        Frames(1);
    }
    std::string Focus() const {
        GameObject* g = MenuNavigation::focused();
        return g ? g->name : "";
    }
    NavTestMenu* menu = nullptr;
};

struct Keys {
    const char *up, *down, *left, *right, *press, *back;
};
// Both sets follow the field order of Keys, so one test body runs with keyboard and pad.
const Keys kKeyboard{"up", "down", "left", "right", "return", "escape"};
const Keys kPad{"pad dpup", "pad dpdown", "pad dpleft", "pad dpright", "pad a", "pad b"};

TEST_F(NavigationTest, ArrowsMoveToTheNearestReachableWidgetAndEnterPresses) {
    for (const Keys* k : {&kKeyboard, &kPad}) {
        SCOPED_TRACE(k->up);
        Load();
        EXPECT_EQ(Focus(), "") << "no focus before a key is used";
        Tap(k->down);
        EXPECT_EQ(Focus(), "A1") << "the first key only shows the focus";
        // The steps form one walk, each from where the last ended. From A1, down picks Back, 300
        // units straight below, over B2, which is nearer but 150 to the side and 100 down.
        const struct {
            const char* key;
            const char* want;
        } steps[] = {
            {k->left, "A1"},    // nothing that way: it stays
            {k->up, "Exit"},    // far off the axis, but the only widget above
            {k->left, "A3"},    //
            {k->left, "A2"},    //
            {k->left, "A1"},    //
            {k->down, "Back"},  // past the locked B1 and the hidden button
            {k->up, "A1"},      //
            {k->right, "A2"},   //
            {k->down, "B2"},    //
            {k->right, "B3"},   //
            {k->down, "Volume"}, {k->right, "Volume"},  // a slider takes left and right itself
            {k->left, "Volume"},                        //
            {k->left, "Volume"},                        //
            {k->up, "B3"},                              //
            {k->up, "A3"},                              //
            {k->right, "Exit"},                         // the only widget further right
        };
        for (const auto& s : steps) {
            Tap(s.key);
            EXPECT_EQ(Focus(), s.want) << "after " << s.key;
        }
        // The slider starts at 0.5 and takes one step right and two left: 0.5, 0.6, 0.5, 0.4.
        EXPECT_FLOAT_EQ(Obj("/Canvas/Volume")->GetComponent<Slider>()->value(), 0.4f);
        EXPECT_EQ(menu->pressed, std::vector<std::string>{}) << "moving presses nothing";
        Tap(k->left);
        Tap(k->press);
        EXPECT_EQ(menu->pressed, std::vector<std::string>{"A3"});
    }
}

TEST_F(NavigationTest, TabGoesInReadingOrderAndWraps) {
    Load();
    Tap("tab");
    ASSERT_EQ(Focus(), "A1");
    std::vector<std::string> order;
    // Seven other widgets can be reached, so the eighth tab wraps to A1. Exit comes last although
    // it is highest on the screen: the order matches the children of Canvas, with B1 and Hidden
    // left out.
    for (int i = 0; i < 8; ++i) {
        Tap("tab");
        order.push_back(Focus());
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"A2", "A3", "B2", "B3", "Back", "Volume", "Exit", "A1"}));
    Input::SetKey("left shift", true);
    Tap("tab");
    EXPECT_EQ(Focus(), "Exit");
    Tap("tab");
    EXPECT_EQ(Focus(), "Volume");
}

TEST_F(NavigationTest, EscapePressesTheFirstReachableCancelButtonAndADialogKeepsTheFocus) {
    for (const Keys* k : {&kKeyboard, &kPad}) {
        SCOPED_TRACE(k->back);
        Load();
        Tap(k->back);  // works before any focus shows: No is hidden, so Exit
        EXPECT_TRUE(Obj("/Canvas/Dialog")->activeSelf());
        EXPECT_EQ(Focus(), "No") << "the dialog's first choice";
        // The shade covers the menu: only Yes and No are reachable.
        for (const char* key : {k->up, k->down, k->right}) {
            Tap(key);
            EXPECT_EQ(Focus(), "No") << key;
        }
        Tap(k->left);
        EXPECT_EQ(Focus(), "Yes");
        // The focus is on Yes, yet No is pressed: cancel goes by cancelButtons and not by the
        // focus.
        Tap(k->back);
        EXPECT_FALSE(Obj("/Canvas/Dialog")->activeSelf());
        EXPECT_EQ(menu->pressed, std::vector<std::string>{"No"});
        EXPECT_EQ(Focus(), "A1") << "No went with the dialog";
        // With the dialog closed, back presses Exit and opens it again; the focus lands on No, so
        // the press adds a second No.
        Tap(k->back);
        Tap(k->press);
        EXPECT_EQ(menu->pressed, (std::vector<std::string>{"No", "No"}));
    }
}

// A screen's first choice that becomes pressable only after the first key (a tile a selection
// unlocks in its Start) takes the focus then, unless the player has moved it meanwhile.
TEST_F(NavigationTest, TheFirstChoiceTakesTheFocusOnceItCanBePressed) {
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved first" : "not moved");
        Load();
        Obj("/Canvas")->GetComponent<MenuNavigation>()->firstSelected = {Obj("/Canvas/B1")};
        Tap("down");
        ASSERT_EQ(Focus(), "A1") << "B1 is locked: the first that can be pressed";
        if (moved) Tap("right");
        Obj("/Canvas/B1")->GetComponent<engine::Button>()->interactable = true;
        Frames(1);
        EXPECT_EQ(Focus(), moved ? "A2" : "B1");
    }
}

TEST_F(NavigationTest, APointerPressHidesTheFocusAndTheNextKeyShowsItAgain) {
    Load();
    Tap("down");
    Tap("right");
    ASSERT_EQ(Focus(), "A2");
    // This point lies outside the menu's widgets, so the click itself presses no button. Down and
    // up come without a frame between them, and the focus must still go.
    Input::PointerDown(-1, {10, 10});
    Input::PointerUp(-1, {10, 10});
    Frames(1);
    EXPECT_EQ(Focus(), "");
    // The focus starts over at A1 instead of returning to A2.
    Tap("return");
    EXPECT_EQ(Focus(), "A1");
    EXPECT_EQ(menu->pressed, std::vector<std::string>{}) << "Enter showed the focus only";
}

TEST_F(NavigationTest, AScreenWithoutNavigationLeavesTheKeysToTheGameUnlessItIsHeld) {
    Load(false);
    for (const char* key : {"down", "tab", "return", "escape", "pad a", "pad b"}) Tap(key);
    EXPECT_EQ(Focus(), "");
    EXPECT_EQ(menu->pressed, std::vector<std::string>{});
    EXPECT_FALSE(Obj("/Canvas/Dialog")->activeSelf());

    // Held behind a play button or a pause: arrows and Enter work its buttons, Escape stays
    // the game's.
    world.SetTimeScale(0.f);
    // As the first key of the hold it shows the focus at A1, but it presses nothing.
    Tap("escape");
    EXPECT_FALSE(Obj("/Canvas/Dialog")->activeSelf());
    EXPECT_EQ(Focus(), "A1");
    Tap("right");
    Tap("return");
    EXPECT_EQ(menu->pressed, std::vector<std::string>{"A2"});
    world.SetTimeScale(1.f);
    Frames(1);
    EXPECT_EQ(Focus(), "") << "running again, the focus goes";
    // With no focus left, Enter must add nothing to the one press recorded during the hold.
    Tap("return");
    EXPECT_EQ(menu->pressed, std::vector<std::string>{"A2"});
}

}  // namespace
}  // namespace engine
