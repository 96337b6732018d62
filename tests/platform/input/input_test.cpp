/*
 * Feeds device state into Input, steps frames and reads back what a game sees: named axes,
 * buttons, touches and clicked widgets. Keys, axes and pointer events that the tests set take
 * effect when the next frame starts, so a typical test sets, calls Frames(1), then checks. A probe
 * behaviour polls a button from inside Update, which catches edges that a check made after several
 * frames would miss. The widget tests load one shared scene as JSON and aim pointers at its boxes
 * in screen pixels. Input's functions are static, so the fixture loads the default key map and the
 * screen size before a test body runs.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/script.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/settings.h"
#include "platform/input/joystick.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/world_fixture.h"

namespace engine {
namespace {

// Records what a game behaviour sees of one button in each of its frames.
class InputProbe : public Behaviour {
  public:
    // Reflected as a field below; the button name polled in Update.
    std::string button = "Jump";
    std::vector<std::string> seen;  // "down", "held", "up", combined per frame
    void Update() override {
        // Each word is added with a trailing space that the last line cuts off, so "down held " is
        // stored as "down held". A frame without any state is stored as "-", which keeps one entry
        // per Update and lets a test count frames by position.
        std::string s;
        if (Input::GetButtonDown(button)) s += "down ";
        if (Input::GetButton(button)) s += "held ";
        if (Input::GetButtonUp(button)) s += "up ";
        seen.push_back(s.empty() ? "-" : s.substr(0, s.size() - 1));
    }
};
REFLECT(InputProbe, fields(button))

class ClickCounter : public Behaviour {
  public:
    int clicks = 0;
    void Click() { ++clicks; }
};
// The scene JSON names Click in its onClick entries, so the method has to be reflected under that
// name.
REFLECT(ClickCounter, methods(Click))

class InputTest : public testing_support::WorldTest {
  protected:
    // Other tests load key maps of their own into the static Input, so the defaults are put back
    // here. The 800 x 600 size is what the pixel positions in the pointer tests are worked out
    // from.
    InputTest() {
        Input::LoadKeyMap(Input::DefaultKeyMap());
        Input::SetScreenSize({800.f, 600.f});
    }
    InputProbe* Probe() { return GameObject::Create("probe")->AddComponent<InputProbe>(); }
};

TEST_F(InputTest, KeysAndControllerAxesFeedTheNamedAxes) {
    // One row: the keys held and the raw pad values set together, the axis read, and its value
    // after one frame.
    struct Case {
        std::vector<std::string> keys;
        std::vector<std::pair<std::string, float>> padAxes;
        std::string axis;
        float want;
    };
    // In the row with "d" and the stick at -0.5, the sources are compared by size and not summed:
    // the key gives 1, the stick -0.5, and the result is 1, where a sum would give 0.5. The final
    // row shows that an unknown axis name reads as 0.
    const std::vector<Case> cases{
        {{"w"}, {}, "Vertical", 1.f},
        {{"down"}, {}, "Vertical", -1.f},
        {{"w", "s"}, {}, "Vertical", 0.f},  // opposite keys cancel
        {{"right"}, {}, "Horizontal", 1.f},
        {{"a"}, {}, "Horizontal", -1.f},
        {{}, {{"pad lefty", -0.9f}}, "Vertical", 0.9f},      // the stick's y points down
        {{}, {{"pad lefty", 0.1f}}, "Vertical", 0.f},        // within the dead zone
        {{}, {{"pad leftx", 3.f}}, "Horizontal", 1.f},       // kept within range
        {{"d"}, {{"pad leftx", -0.5f}}, "Horizontal", 1.f},  // the stronger source counts
        {{}, {{"pad rightx", 0.6f}}, "Mouse X", 0.6f},
        {{"w"}, {}, "Horizontal", 0.f},
        {{"w"}, {}, "no such axis", 0.f},
    };
    for (const Case& c : cases) {
        // A row without keys is labelled by its first pad axis, so a row needs at least one key or
        // one axis.
        SCOPED_TRACE(c.axis + " from " + (c.keys.empty() ? c.padAxes[0].first : c.keys[0]));
        for (auto& k : c.keys) Input::SetKey(k, true);
        for (auto& [a, v] : c.padAxes) Input::SetDeviceAxis(a, v);
        // The setters have run but no frame has started, so the axis must still show the old
        // value. Game code thus sees one steady value throughout a frame.
        EXPECT_EQ(Input::GetAxis(c.axis), 0.f) << "before the frame starts";
        Frames(1);
        EXPECT_FLOAT_EQ(Input::GetAxis(c.axis), c.want);
        // Keys and axes stay as set until changed, so they are let go here; otherwise a "w" held
        // by one row would add to the next.
        for (auto& k : c.keys) Input::SetKey(k, false);
        for (auto& [a, v] : c.padAxes) Input::SetDeviceAxis(a, 0.f);
        Frames(1);
        EXPECT_EQ(Input::GetAxis(c.axis), 0.f) << "after letting go";
    }
}

TEST_F(InputTest, MouseMotionIsTheFramesMotion) {
    // Two motions arriving before the same frame are added together: 30 + 20 = 50 px across.
    Input::AddMouseMotion({30.f, 5.f});
    Input::AddMouseMotion({20.f, 0.f});
    Frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 5.f);  // 50 px × 0.1
    // No motion was added since the last frame, so the axis falls back to 0 by itself, unlike a
    // stick, which keeps its value until it is set again.
    Frames(1);
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.f);
}

// Down and up are seen in exactly one frame; a tap within one frame still shows both.
TEST_F(InputTest, ButtonEdgesLastOneFrame) {
    InputProbe* p = Probe();
    Frames(1);
    Input::SetKey("space", true);
    Frames(2);
    // The pad key goes down before space comes up, so at least one key of Jump is held throughout.
    // The button therefore reports neither a second "down" nor an "up" here, just "held".
    Input::SetKey("pad a", true);  // a second key of the same button changes nothing
    Input::SetKey("space", false);
    Frames(1);
    Input::SetKey("pad a", false);
    Frames(2);
    // Pressed and released before the frame starts: both edges are reported, but "held" is not,
    // since the key is already up when the frame looks.
    Input::SetKey("space", true);
    Input::SetKey("space", false);
    Frames(2);
    // Eight frames in order: one idle, two with space, one with the pad key instead, "up" and an
    // idle one after its release, then the tap's frame and an idle one.
    EXPECT_EQ(p->seen, (std::vector<std::string>{"-", "down held", "held", "held", "up", "-",
                                                 "down up", "-"}));
    EXPECT_FALSE(Input::GetKey("space"));
}

TEST_F(InputTest, KeysAndMouseButtonsByName) {
    Input::SetKey("f", true);
    Input::SetMouseButton(1, true);
    Input::SetMousePosition({12.f, 34.f});
    Frames(1);
    EXPECT_TRUE(Input::GetKey("f"));
    EXPECT_TRUE(Input::GetKeyDown("f"));
    EXPECT_TRUE(Input::GetButtonDown("Fly"));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetButton("Kick"));  // the right mouse button kicks
    EXPECT_FALSE(Input::GetMouseButton(0));
    // The position comes back as a three-part vector whose z is 0.
    EXPECT_EQ(Input::mousePosition(), glm::vec3(12.f, 34.f, 0.f));
    // The mouse button is released while "f" stays held, so the next frame checks two things: the
    // button's "up" edge, and that a key still held no longer counts as just pressed.
    Input::SetMouseButton(1, false);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::GetKeyDown("f"));
}

TEST_F(InputTest, KeyMapFromTheSettingWithBrokenEntriesKeptAtDefaults) {
    // Jump and Punch are well formed. Kick gives a string where a list belongs, and Fly has a
    // member the format does not know, so these two entries are refused one by one without losing
    // the others.
    Settings::Set("keyMap", nlohmann::json::parse(R"({
        "Jump": {"positive": ["j"]},
        "Kick": {"positive": "x"},
        "Punch": {"positive": ["p"]},
        "Fly": {"upward": ["u"]}
    })"));
    {
        World other;  // a world reads the key map when it is made
        // The new keys and the default ones are held together; releasing "j" later then tells
        // which of them Jump listens to.
        Input::SetKey("j", true);
        Input::SetKey("space", true);
        Input::SetKey("k", true);
        Input::SetKey("p", true);
        Input::SetKey("f", true);
        other.Step(delta);
        EXPECT_TRUE(Input::GetButton("Jump"));
        // Space is still down at this point, so Jump going off shows that the loaded list replaced
        // the default one and was not added to it.
        Input::SetKey("j", false);
        other.Step(delta);
        EXPECT_FALSE(Input::GetButton("Jump")) << "space no longer jumps";
        EXPECT_TRUE(Input::GetButton("Kick")) << "the default key kicks";
        EXPECT_TRUE(Input::GetButton("Punch")) << "names beyond the defaults";
        EXPECT_TRUE(Input::GetButton("Fly"));
    }
    // Settings outlive this test's world, so the broken map is taken out again before later worlds
    // read it.
    Settings::Set("keyMap", nullptr);
    const auto errors = ErrorLines();
    // One error per refused entry. Fly comes before Kick although the text lists it last, because
    // nlohmann::json keeps object members sorted by name.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("keyMap: \"Fly\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("keyMap: \"Kick\""), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find("keeping its default"), std::string::npos) << errors[1];

    // Drops the two errors above, so the count below belongs to the array alone.
    Log::Clear();
    // An array is no key map at all: one error is logged and the defaults apply. Since "j" was
    // released earlier, Jump can be on below only through space, its default key.
    Input::LoadKeyMap(nlohmann::json::array());
    EXPECT_EQ(ErrorLines().size(), 1u);
    Input::SetKey("space", true);
    Frames(1);
    EXPECT_TRUE(Input::GetButton("Jump"));
}

// What a key list shows: the map in use, which reads back as the same map.
TEST_F(InputTest, TheKeyMapInUseReadsBackAsItsOwnFormat) {
    // Jump replaces a default binding and Turn adds a new name; Vertical is not mentioned and so
    // must keep its default.
    Input::LoadKeyMap(nlohmann::json::parse(
        R"({"Jump": {"positive": ["j"]}, "Turn": {"negative": ["q"], "axes": ["-pad rightx"]}})"));
    const nlohmann::json map = Input::KeyMap();
    EXPECT_EQ(map["Jump"]["positive"], nlohmann::json::parse(R"(["j"])"));
    EXPECT_EQ(map["Turn"]["axes"], nlohmann::json::parse(R"(["-pad rightx"])"));
    EXPECT_EQ(map["Vertical"], Input::DefaultKeyMap()["Vertical"]) << "left as it was";
    // Loading the map's own output must change nothing, so a map read from KeyMap can be stored
    // and loaded again without drifting.
    Input::LoadKeyMap(map);
    EXPECT_EQ(Input::KeyMap(), map);
}

TEST_F(InputTest, DriverSetsAxesAndButtonsByName) {
    InputProbe* p = Probe();
    PrefStore store = PrefStore::InMemory();
    std::ostringstream out, err;
    app::ScriptRunner runner(world, store, out, err);
    // RunText returns 0 on success. The script steps the same world the probe lives in, two frames
    // and then one, so the probe ends up with exactly three entries and no idle one before the
    // press.
    ASSERT_EQ(runner.RunText("axis Vertical 0.5\n"
                             "axis \"Mouse X\" -1\n"
                             "button Jump down\n"
                             "frames 2\n"
                             "button Jump up\n"
                             "frames 1\n",
                             "t.script"),
              0)
        << runner.failure();
    // The script has ended, yet its axis values still hold; a driven axis lasts until something
    // changes or outweighs it.
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), -1.f);
    EXPECT_EQ(p->seen, (std::vector<std::string>{"down held", "held", "up"}));
    // The keys still count beside the driver's value when they are stronger.
    Input::SetKey("s", true);
    Frames(1);
    // The key's -1 is larger in size than the driver's 0.5, so it wins outright; a sum would give
    // -0.5.
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -1.f);

    // A value out of range, a value that is no number, an unknown button state and a missing one.
    // Each makes RunText return 1 and leaves a message in failure().
    for (const char* bad :
         {"axis Vertical 2\n", "axis Vertical x\n", "button Jump sideways\n", "button Jump\n"}) {
        EXPECT_EQ(runner.RunText(bad, "bad.script"), 1) << bad;
        EXPECT_FALSE(runner.failure().empty());
    }
}

// The canvas fills the screen, so centre-anchored boxes count from (400, 300). Panel comes after
// Covered among the children and is larger (400 x 100 against 200 x 60) about the same centre, so
// it lies on top and takes the pointer. Stick hangs on the bottom-left corner, Volume on the
// top-left one: 600 - 50 puts it at y 550. The three buttons share one counter, so a click that
// reaches the wrong one is counted too.
const char* kInterface = R"({"name": "Ui", "objects": [
  {"name": "Menu", "components": [{"type": "ClickCounter"}]},
  {"name": "Canvas", "components": [
     {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
   "children": [
    {"name": "Play", "components": [
       {"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [200, 60]},
       {"type": "Image"},
       {"type": "Button", "onClick": [{"target": "/Menu", "method": "Click"}]}]},
    {"name": "Covered", "components": [
       {"type": "RectTransform", "anchoredPosition": [0, 150], "sizeDelta": [200, 60]},
       {"type": "Image"},
       {"type": "Button", "onClick": [{"target": "/Menu", "method": "Click"}]}]},
    {"name": "Locked", "components": [
       {"type": "RectTransform", "anchoredPosition": [0, -150], "sizeDelta": [200, 60]},
       {"type": "Image"},
       {"type": "Button", "interactable": false,
        "onClick": [{"target": "/Menu", "method": "Click"}]}]},
    {"name": "Panel", "components": [
       {"type": "RectTransform", "anchoredPosition": [0, 150], "sizeDelta": [400, 100]},
       {"type": "Image", "color": [0, 0, 0, 0.5]}]},
    {"name": "Stick", "components": [
       {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
        "anchoredPosition": [150, 150], "sizeDelta": [200, 200]},
       {"type": "Image"},
       {"type": "Joystick"}]},
    {"name": "Volume", "components": [
       {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1],
        "anchoredPosition": [150, -50], "sizeDelta": [200, 30]},
       {"type": "Slider", "minValue": 0, "maxValue": 10, "value": 5}]}
  ]}]})";

// Screen centre (400, 300): Play at the centre, Covered 150 px above under a panel, Locked 150
// px below.
TEST_F(InputTest, PointersClickTheTopmostInteractableButton) {
    LoadSceneJson("Ui", kInterface);
    auto* menu = Obj("/Menu")->GetComponent<ClickCounter>();
    // Pointer -1 stands for the mouse, other ids for fingers. Positions are screen pixels with y
    // pointing up.
    struct Case {
        const char* what;
        int pointer;
        glm::vec2 down, up;
        int clicks;
    };
    // Play spans x 300 to 500 and y 270 to 330. A click needs both ends on the same button: (410,
    // 310) is still inside, while (400, 400) and (650, 300) are not.
    const std::vector<Case> cases{
        {"mouse on Play", -1, {400, 300}, {410, 310}, 1},
        {"finger on Play", 7, {400, 300}, {400, 300}, 1},
        {"released beside it", -1, {400, 300}, {400, 400}, 0},
        {"pressed beside, released on it", -1, {650, 300}, {400, 300}, 0},
        {"under the panel", -1, {400, 450}, {400, 450}, 0},
        {"not interactable", -1, {400, 150}, {400, 150}, 0},
        {"on the joystick", -1, {150, 150}, {150, 150}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter is shared by the rows, so it starts again from 0 for each one.
        menu->clicks = 0;
        Input::PointerDown(c.pointer, c.down);
        Frames(1);
        EXPECT_EQ(menu->clicks, 0) << "nothing before the release";
        Input::PointerUp(c.pointer, c.up);
        Frames(1);
        EXPECT_EQ(menu->clicks, c.clicks);
    }
    // A tap within one frame.
    Input::PointerDown(3, {400, 300});
    Input::PointerUp(3, {400, 300});
    // Resetting after the two pointer calls still leaves a count of 1, because the click is
    // delivered during the frame and not from inside PointerUp.
    menu->clicks = 0;
    Frames(1);
    EXPECT_EQ(menu->clicks, 1);
}

// The slider spans x 50 … 250 at y 550: a press sets the value at its spot, a drag follows.
TEST_F(InputTest, PointerSetsAndDragsASlider) {
    LoadSceneJson("Ui", kInterface);
    auto* volume = Obj("/Canvas/Volume")->GetComponent<Slider>();
    // x 100 is 50 px into a track of 200 px, a quarter of the way, and a quarter of the range 0 to
    // 10 is 2.5.
    Input::PointerDown(-1, {100, 550});
    Frames(1);
    EXPECT_FLOAT_EQ(volume->value(), 2.5f);
    Input::PointerMove(-1, {400, 560});  // past its end: kept at the maximum
    Frames(1);
    EXPECT_FLOAT_EQ(volume->value(), 10.f);
    Input::PointerUp(-1, {400, 560});
    // x 50 is the slider's start, so a drag that outlived the release would pull the value down to
    // 0. Release and move fall in the same frame, so their order has to be kept.
    Input::PointerMove(-1, {50, 550});
    Frames(1);
    EXPECT_FLOAT_EQ(volume->value(), 10.f) << "no drag after the release";
}

TEST_F(InputTest, TouchesAndTheButtonUnderTheMouse) {
    LoadSceneJson("Ui", kInterface);
    // Hovering follows the mouse position, while the press comes from finger 4; both are placed on
    // Play so that the two queries can be told apart from a touch alone.
    Input::SetMousePosition({400, 300});
    Input::PointerDown(4, {400, 300});
    Frames(1);
    EXPECT_EQ(Input::hoveredButton(), Obj("/Canvas/Play")->GetComponent<Button>());
    EXPECT_EQ(Input::pressedButton(), Obj("/Canvas/Play")->GetComponent<Button>());
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 4);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // Moved lasts for the frame in which the finger moved; the next frame without motion reports
    // Stationary.
    Input::PointerMove(4, {405, 300});
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(405, 300));
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    // The ended touch can still be read for one frame, so a game polling once per frame sees the
    // release. The pressed button is already cleared in that same frame, and the touch itself is
    // gone in the next.
    Input::PointerUp(4, {405, 300});
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::pressedButton(), nullptr);
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // out of range: a default touch
    Input::SetMousePosition({400, 150});
    Frames(1);
    EXPECT_EQ(Input::hoveredButton(), nullptr) << "a locked button is not hovered";
}

// The pad is 200 px across at (150, 150): 100 px of drag is a full axis.
TEST_F(InputTest, JoystickFollowsItsPointerWithinTheUnitCircle) {
    LoadSceneJson("Ui", kInterface);
    auto* stick = Obj("/Canvas/Stick")->GetComponent<Joystick>();
    // A pointer position and the axes expected after moving there. Positions are measured from the
    // pad's centre, not from the previous step.
    struct Step {
        glm::vec2 to;
        float x, y;
    };
    Input::PointerDown(-1, {150, 150});
    Frames(1);
    EXPECT_TRUE(stick->held());
    // (200, 150) is 50 px right of the centre, so 50 / 100 = 0.5. (250, 250) gives (1, 1), whose
    // length of about 1.414 is over the rim; dividing by it leaves 0.70711 on both axes and keeps
    // the direction.
    for (const Step& s : {Step{{200, 150}, 0.5f, 0.f}, Step{{150, 100}, 0.f, -0.5f},
                          Step{{400, 150}, 1.f, 0.f},  // beyond the rim: kept on it
                          Step{{250, 250}, 0.70711f, 0.70711f}}) {
        Input::PointerMove(-1, s.to);
        Frames(1);
        // The sideways value answers to both "Mouse X" and "Horizontal", so one stick can serve
        // for looking or for moving.
        EXPECT_NEAR(stick->GetAxis("Mouse X"), s.x, 1e-4f);
        EXPECT_NEAR(stick->GetAxis("Horizontal"), s.x, 1e-4f);
        EXPECT_NEAR(stick->GetAxis("Vertical"), s.y, 1e-4f);
    }
    // Another finger elsewhere leaves it alone.
    Input::PointerDown(2, {600, 500});
    Input::PointerUp(2, {600, 500});
    Frames(1);
    EXPECT_NEAR(stick->GetAxis("Vertical"), 0.70711f, 1e-4f);
    // Releasing the pointer that holds the stick brings it back to the centre.
    Input::PointerUp(-1, {250, 250});
    Frames(1);
    EXPECT_EQ(stick->value(), glm::vec2(0.f));
    // Hidden while held: centred, and later drags of that pointer do nothing.
    Input::PointerDown(-1, {150, 150});
    Input::PointerMove(-1, {200, 150});
    Frames(1);
    EXPECT_GT(stick->GetAxis("Mouse X"), 0.4f);
    // No frame is stepped before the checks: hiding the object resets the stick at once, so a
    // hidden stick cannot leave the player moving.
    Obj("/Canvas/Stick")->SetActive(false);
    EXPECT_EQ(stick->value(), glm::vec2(0.f));
    EXPECT_FALSE(stick->held());
}

}  // namespace
}  // namespace engine
