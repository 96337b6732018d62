/*
 * Turns raw device and pointer events into per-frame input state that game code can query. Feeding
 * calls mostly queue events on the current world's state; when a frame begins they are applied in
 * order, updating keys, named buttons, axes and touches and driving the joysticks, sliders and
 * buttons under a pointer. Queries then read that state, so a key fed during one frame shows up in
 * the next. Mouse motion is summed apart from the queue, while the screen size and key map change
 * at once. With no current world, feeding does nothing and queries give neutral values.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/input/input_internal.h"
#include "platform/input/joystick.h"
#include "platform/ui/widgets.h"

namespace engine {
namespace {

// Mouse motion is scaled but not clamped, so a motion of 25 reads as 2.5 and can outweigh a held
// key's 1.
constexpr float kMouseAxisScale = 0.1f;
// Smaller readings count as 0. The rest is not rescaled: 0.18 gives 0 and 0.2 gives 0.2.
constexpr float kPadDeadZone = 0.19f;

// Key names that push an axis up or down, plus device axes. The positive names also serve as the
// keys of a button with the same name.
struct Binding {
    std::vector<std::string> positive, negative;
    std::vector<std::pair<std::string, float>> axes;  // device axis and its sign
};

// Frames count from 1, so a stamp of 0 never matches.
struct Stamp {
    bool held = false;
    // The frame of the latest press and of the latest release; the Down and Up queries compare
    // these with the current frame.
    uint64_t down = 0, up = 0;
    // Repeating the same state changes nothing, so key auto-repeat does not look like a new press.
    // A tap within frame 5 leaves down = up = 5 and held false: both edges are reported though the
    // key is not held.
    void Set(bool h, uint64_t frame) {
        if (h == held) return;
        held = h;
        (h ? down : up) = frame;
    }
};

// The feeding functions fill this by position, so the order of the fields matters. For keys and
// buttons a non-zero value means down.
struct InputEvent {
    enum class Kind { Key, DeviceAxis, MousePosition, Axis, Button, Down, Move, Up } kind;
    std::string name;
    float value = 0.f;
    glm::vec2 point{0.f};
    int id = 0;
};

// What a press landed on, at most one of the three. Later moves and the release go to that widget
// wherever the pointer is by then. Handles are kept so that a widget destroyed meanwhile resolves
// to null.
struct Pointer {
    Handle button;
    Handle joystick;
    Handle slider;
};

// A slider under a pointer takes the value at the pointer's spot along it, left to right.
void SlideTo(Slider& s, glm::vec2 point, glm::vec2 screen) {
    auto* rt = s.GetComponent<RectTransform>();
    if (!rt) return;
    const Rect r = rt->ScreenRect(screen);
    // Written as a negated test so that a NaN width is turned away along with zero and negative
    // ones.
    if (!(r.width > 0.f)) return;
    // With the left edge at 100 and a width of 200, a point at 150 gives 0.25, or 2.5 on a slider
    // from 0 to 10. Points past either end stick to that end.
    const float n = std::clamp((point.x - r.x) / r.width, 0.f, 1.f);
    s.SetValue(s.minValue() + n * (s.maxValue() - s.minValue()));
}

using StringMap = std::less<>;

// One check shared by the input states of all worlds; an empty function means names are not
// checked.
std::function<bool(const std::string&)>& DeviceNameCheck() {
    static std::function<bool(const std::string&)> check;
    return check;
}

// The input state of one world, created through the extension registered below.
class InputState : public WorldExtension {
  public:
    explicit InputState(World& w) {
        const nlohmann::json& map = Settings::Get("keyMap");
        Load(map.is_null() ? Input::DefaultKeyMap() : map);
        // The hook captures this object, so it must not fire after the state is gone.
        Keep(w.AddFrameBeginHook([this] { BeginFrame(); }));
    }

    void Load(const nlohmann::json& map);
    void BeginFrame();
    void Apply(const InputEvent& e);
    void RefreshButtons();
    float AxisValue(std::string_view name) const;
    float DeviceAxis(const std::string& axis) const;

    std::vector<InputEvent> queue;
    uint64_t frame = 0;
    // The transparent comparator lets lookups take a string_view without building a string.
    std::map<std::string, Stamp, StringMap> keys, buttons;
    // Overrides come from SetAxis and SetButton and hold until they are set again.
    std::map<std::string, float, StringMap> deviceAxes, axisOverrides;
    std::map<std::string, bool, StringMap> buttonOverrides;
    std::map<std::string, Binding, StringMap> bindings;
    // pendingMotion collects between frames; motion is the total that the current frame reads.
    glm::vec2 pendingMotion{0.f}, motion{0.f}, mouse{0.f};
    glm::vec2 screen{1280.f, 720.f};
    std::vector<Touch> touches;
    std::map<int, Pointer> pointers;
    Handle hovered;
    bool mouseSeen = false;
};

const bool kRegistered =
    World::RegisterExtension<InputState>([](World& w) { return std::make_unique<InputState>(w); });

InputState* State() {
    World* w = World::currentOrNull();
    return w ? w->Extension<InputState>() : nullptr;
}

// Without a current world the event is dropped.
void Push(InputEvent e) {
    if (InputState* s = State()) s->queue.push_back(std::move(e));
}

// On failure some names may already be in out; ReadBinding passes a local list and discards it.
bool ReadNames(const nlohmann::json& j, std::vector<std::string>& out) {
    if (!j.is_array()) return false;
    for (const auto& n : j) {
        if (!n.is_string()) return false;
        out.push_back(n.get<std::string>());
    }
    return true;
}

// A missing list stays empty, but an unknown key or a non-string name fails the whole binding. On
// failure b may be half filled, which is why Load reads into a temporary.
bool ReadBinding(const nlohmann::json& j, Binding& b) {
    if (!j.is_object()) return false;
    for (const auto& [key, value] : j.items()) {
        std::vector<std::string> names;
        if (!ReadNames(value, names)) return false;
        if (key == "positive") {
            b.positive = std::move(names);
        } else if (key == "negative") {
            b.negative = std::move(names);
        } else if (key == "axes") {
            for (std::string& n : names) {
                // A leading minus flips the axis: "-pad lefty" is stored as "pad lefty" with sign
                // -1.
                const bool inverted = !n.empty() && n[0] == '-';
                b.axes.emplace_back(inverted ? n.substr(1) : n, inverted ? -1.f : 1.f);
            }
        } else {
            return false;
        }
    }
    return true;
}

// The topmost click target under the point, as RaycastButton sees them, joysticks and sliders
// included.
GameObject* TopTarget(glm::vec2 point, glm::vec2 screen, Rect& rect) {
    UiLists* lists = UiLists::Current();
    if (!lists) return nullptr;
    const auto& widgets = lists->Layout(screen);
    auto enabled = [](const Behaviour* b) { return b && b->enabled(); };
    // Walks the list backwards because later widgets lie on top. An enabled image is a target too,
    // so it shields a joystick or slider beneath it.
    for (auto w = widgets.rbegin(); w != widgets.rend(); ++w) {
        GameObject* g = w->object;
        if (!w->rect.Contains(point)) continue;
        if (enabled(g->GetComponent<Image>()) || enabled(g->GetComponent<RawImage>()) ||
            enabled(g->GetComponent<Button>()) || enabled(g->GetComponent<Joystick>()) ||
            enabled(g->GetComponent<Slider>())) {
            rect = w->rect;
            return g;
        }
    }
    return nullptr;
}

}  // namespace

// Starts from the defaults, so a map needs to list only the names it changes. A listed name
// replaces its default binding whole: giving just "positive" for "Horizontal" drops its negative
// keys and axes.
void InputState::Load(const nlohmann::json& map) {
    bindings.clear();
    for (const auto& [name, value] : Input::DefaultKeyMap().items())
        ReadBinding(value, bindings[name]);
    if (!map.is_object()) {
        Debug::LogError("keyMap: expected an object of names, using the default key map");
        return;
    }
    for (const auto& item : map.items()) {
        // Not a structured binding: clang 14 (the fuzz build) cannot capture one in a lambda.
        const std::string& name = item.key();
        const nlohmann::json& value = item.value();
        Binding b;
        if (ReadBinding(value, b)) {
            if (const auto& known = DeviceNameCheck()) {
                auto drop = [&](const std::string& device) {
                    if (known(device)) return false;
                    Debug::LogError(
                        fmt::format("keyMap: \"{}\": \"{}\" names no key, button or axis; ignored",
                                    name, device));
                    return true;
                };
                // Refused names are taken out one by one and the rest of the binding still
                // applies.
                std::erase_if(b.positive, drop);
                std::erase_if(b.negative, drop);
                std::erase_if(b.axes, [&](const auto& a) { return drop(a.first); });
            }
            bindings[name] = std::move(b);
        } else
            Debug::LogError(fmt::format(
                "keyMap: \"{}\" needs lists of names under positive, negative and axes; {}", name,
                bindings.count(name) ? "keeping its default" : "ignored"));
    }
}

// Order matters here: the frame number rises before events are applied, so their stamps match what
// queries compare against during this frame. Hover and navigation follow, once the frame's events
// are in.
void InputState::BeginFrame() {
    ++frame;
    // Motion is handed over and cleared, so it counts for one frame only.
    motion = pendingMotion;
    pendingMotion = {0.f, 0.f};
    // An ended touch stays listed for the frame in which it ended and goes at the start of the
    // next. The others fall back to Stationary until an event says otherwise.
    std::erase_if(touches, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    for (Touch& t : touches) t.phase = TouchPhase::Stationary;
    // Handlers may feed more input; that waits for the next frame.
    std::vector<InputEvent> events;
    events.swap(queue);
    for (const InputEvent& e : events) Apply(e);
    // Only a window has a mouse to hover with; headless frames skip the hover check.
    hovered = Handle{};
    if (mouseSeen)
        if (Button* b = RaycastButton(mouse, screen)) hovered = b->handle();
    input_internal::RunNavigation();
}

// Runs after each key or button event rather than once per frame; otherwise a press and release in
// the same batch would cancel out and leave no stamps. With two keys bound, letting go of one
// while the other is held is not a release.
void InputState::RefreshButtons() {
    for (const auto& [name, b] : bindings) {
        bool held = false;
        for (const std::string& k : b.positive)
            if (auto it = keys.find(k); it != keys.end() && it->second.held) held = true;
        // An override can only add a press: setting it to false does not release a button that a
        // key still holds.
        if (auto it = buttonOverrides.find(name); it != buttonOverrides.end() && it->second)
            held = true;
        buttons[name].Set(held, frame);
    }
    // Names without a binding follow their override alone.
    for (const auto& [name, down] : buttonOverrides)
        if (!bindings.count(name)) buttons[name].Set(down, frame);
}

void InputState::Apply(const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::Key:
            keys[e.name].Set(e.value != 0.f, frame);
            RefreshButtons();
            break;
        case K::Button:
            buttonOverrides[e.name] = e.value != 0.f;
            RefreshButtons();
            break;
        case K::DeviceAxis:
            // Stored raw; DeviceAxis clamps it and applies the dead zone when it is read.
            deviceAxes[e.name] = e.value;
            break;
        case K::Axis:
            axisOverrides[e.name] = e.value;
            break;
        case K::MousePosition:
            mouse = e.point;
            mouseSeen = true;
            break;
        case K::Down: {
            // A negative id works widgets like any pointer but is not listed as a touch.
            if (e.id >= 0) touches.push_back({e.id, e.point, TouchPhase::Began});
            input_internal::PointerUsed();
            Pointer p;
            Rect r;
            GameObject* top = TopTarget(e.point, screen, r);
            Joystick* j = top ? top->GetComponent<Joystick>() : nullptr;
            // Searched through the parents because the press may land on an image inside the
            // slider.
            Slider* s = top ? top->GetComponentInParent<Slider>() : nullptr;
            // The first match takes the press: joystick, then slider, then button.
            if (j && j->isActiveAndEnabled()) {
                j->Press(e.point, r);
                p.joystick = j->handle();
            } else if (s && s->isActiveAndEnabled()) {
                SlideTo(*s, e.point, screen);
                p.slider = s->handle();
            } else if (Button* b = RaycastButton(e.point, screen)) {
                p.button = b->handle();
            }
            // Stored even when nothing was hit, replacing whatever an earlier press with this id
            // had captured.
            pointers[e.id] = p;
            break;
        }
        case K::Move: {
            for (Touch& t : touches)
                if (t.fingerId == e.id && t.phase != TouchPhase::Ended) {
                    t.position = e.point;
                    // A touch that begins and moves in the same frame still reports Began, so its
                    // start is not hidden.
                    if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
                }
            auto it = pointers.find(e.id);
            if (it == pointers.end()) break;
            // The joystick from the press keeps following the pointer outside its own area. Its
            // rectangle is worked out again on each move.
            if (auto* j = dynamic_cast<Joystick*>(Object::Resolve(it->second.joystick))) {
                if (auto* rt = j->GetComponent<RectTransform>())
                    j->Drag(e.point, rt->ScreenRect(screen));
            }
            if (auto* s = dynamic_cast<Slider*>(Object::Resolve(it->second.slider));
                s && s->isActiveAndEnabled())
                SlideTo(*s, e.point, screen);
            break;
        }
        case K::Up: {
            for (Touch& t : touches)
                if (t.fingerId == e.id) t.position = e.point, t.phase = TouchPhase::Ended;
            auto it = pointers.find(e.id);
            if (it == pointers.end()) break;
            const Pointer p = it->second;
            // Copied and erased before the widgets are told, so a click handler no longer sees
            // this pointer as pressed.
            pointers.erase(it);
            if (auto* j = dynamic_cast<Joystick*>(Object::Resolve(p.joystick))) j->Release();
            // A click is a press and a release on the same button, as it stands at the release.
            if (Object* pressed = Object::Resolve(p.button))
                if (RaycastButton(e.point, screen) == pressed)
                    (void)static_cast<Button*>(pressed)->Press();  // a locked button refuses
            break;
        }
    }
}

float InputState::DeviceAxis(const std::string& axis) const {
    // Mouse axes come from this frame's motion and skip the clamp and dead zone meant for sticks.
    if (axis == "mouse x") return motion.x * kMouseAxisScale;
    if (axis == "mouse y") return motion.y * kMouseAxisScale;
    auto it = deviceAxes.find(axis);
    if (it == deviceAxes.end()) return 0.f;
    const float v = std::clamp(it->second, -1.f, 1.f);
    return std::abs(v) < kPadDeadZone ? 0.f : v;
}

// The strongest source wins with its sign, rather than the sources adding up. With "a" held and
// the stick at 0.6, "Horizontal" is -1; with "a" and "d" both held the keys cancel to 0 and the
// stick's 0.6 wins.
float InputState::AxisValue(std::string_view name) const {
    float best = 0.f;
    auto take = [&best](float v) {
        // On a tie the earlier source stays. A NaN reading fails the comparison and is ignored.
        if (std::abs(v) > std::abs(best)) best = v;
    };
    if (auto it = bindings.find(name); it != bindings.end()) {
        float keysValue = 0.f;
        auto held = [this](const std::string& k) {
            auto kt = keys.find(k);
            return kt != keys.end() && kt->second.held;
        };
        if (std::any_of(it->second.positive.begin(), it->second.positive.end(), held))
            keysValue += 1.f;
        if (std::any_of(it->second.negative.begin(), it->second.negative.end(), held))
            keysValue -= 1.f;
        take(keysValue);
        for (const auto& [axis, sign] : it->second.axes) take(sign * DeviceAxis(axis));
    }
    // Works for names without a binding too. Infinite values are ignored instead of being clamped
    // to 1.
    if (auto it = axisOverrides.find(name); it != axisOverrides.end() && std::isfinite(it->second))
        take(std::clamp(it->second, -1.f, 1.f));
    return best;
}

// ---- queries ----

float Input::GetAxis(std::string_view name) {
    const InputState* s = State();
    return s ? s->AxisValue(name) : 0.f;
}

namespace {
// Null means the name has had no stamp yet, which the queries report as not pressed.
const Stamp* FindStamp(const std::map<std::string, Stamp, StringMap>& m, std::string_view n) {
    auto it = m.find(n);
    return it == m.end() ? nullptr : &it->second;
}
}  // namespace

bool Input::GetButton(std::string_view name) {
    const InputState* s = State();
    const Stamp* st = s ? FindStamp(s->buttons, name) : nullptr;
    return st && st->held;
}
bool Input::GetButtonDown(std::string_view name) {
    const InputState* s = State();
    const Stamp* st = s ? FindStamp(s->buttons, name) : nullptr;
    return st && st->down == s->frame;
}
bool Input::GetButtonUp(std::string_view name) {
    const InputState* s = State();
    const Stamp* st = s ? FindStamp(s->buttons, name) : nullptr;
    return st && st->up == s->frame;
}
bool Input::GetKey(std::string_view key) {
    const InputState* s = State();
    const Stamp* st = s ? FindStamp(s->keys, key) : nullptr;
    return st && st->held;
}
bool Input::GetKeyDown(std::string_view key) {
    const InputState* s = State();
    const Stamp* st = s ? FindStamp(s->keys, key) : nullptr;
    return st && st->down == s->frame;
}
std::vector<std::string> Input::KeysDown() {
    std::vector<std::string> out;
    if (const InputState* s = State())
        for (const auto& [name, st] : s->keys)
            if (st.down == s->frame) out.push_back(name);  // a tap within one frame too
    return out;
}
bool Input::GetKeyUp(std::string_view key) {
    const InputState* s = State();
    const Stamp* st = s ? FindStamp(s->keys, key) : nullptr;
    return st && st->up == s->frame;
}
// Mouse buttons are ordinary keys named "mouse 0", "mouse 1" and so on, so they share the stamps
// and can be used in key maps.
bool Input::GetMouseButton(int button) {
    return GetKey(fmt::format("mouse {}", button));
}
bool Input::GetMouseButtonDown(int button) {
    return GetKeyDown(fmt::format("mouse {}", button));
}
bool Input::GetMouseButtonUp(int button) {
    return GetKeyUp(fmt::format("mouse {}", button));
}
glm::vec3 Input::mousePosition() {
    const InputState* s = State();
    return s ? glm::vec3(s->mouse, 0.f) : glm::vec3(0.f);
}
// Includes touches that ended this frame, so a caller can still see the Ended phase.
int Input::touchCount() {
    const InputState* s = State();
    return s ? static_cast<int>(s->touches.size()) : 0;
}
Touch Input::GetTouch(int index) {
    const InputState* s = State();
    // An index out of range gives a default Touch.
    if (!s || index < 0 || index >= static_cast<int>(s->touches.size())) return {};
    return s->touches[static_cast<size_t>(index)];
}
// Worked out when the frame begins; a button destroyed since then gives null.
Button* Input::hoveredButton() {
    const InputState* s = State();
    return s ? dynamic_cast<Button*>(Object::Resolve(s->hovered)) : nullptr;
}
Button* Input::pressedButton() {
    const InputState* s = State();
    if (!s) return nullptr;
    // With several pointers down, the lowest id that holds a button wins.
    for (const auto& [id, p] : s->pointers)
        if (auto* b = dynamic_cast<Button*>(Object::Resolve(p.button))) return b;
    return nullptr;
}
glm::vec2 Input::screenSize() {
    const InputState* s = State();
    return s ? s->screen : glm::vec2(0.f);
}

// ---- feeding ----

void Input::SetKey(std::string_view key, bool down) {
    // Takes effect when the next frame begins, in the order fed.
    Push({InputEvent::Kind::Key, std::string(key), down ? 1.f : 0.f});
}
void Input::SetMouseButton(int button, bool down) {
    SetKey(fmt::format("mouse {}", button), down);
}
void Input::SetMousePosition(glm::vec2 position) {
    Push({InputEvent::Kind::MousePosition, {}, 0.f, position});
}
void Input::AddMouseMotion(glm::vec2 delta) {
    // Motion adds up until the next frame starts.
    if (InputState* s = State()) s->pendingMotion += delta;
}
void Input::SetDeviceAxis(std::string_view axis, float value) {
    Push({InputEvent::Kind::DeviceAxis, std::string(axis), value});
}
// Stays in force until set again. Setting 0 gives the axis back to keys and devices, as 0
// outweighs nothing.
void Input::SetAxis(std::string_view name, float value) {
    Push({InputEvent::Kind::Axis, std::string(name), value});
}
void Input::SetButton(std::string_view name, bool down) {
    Push({InputEvent::Kind::Button, std::string(name), down ? 1.f : 0.f});
}
void Input::PointerDown(int id, glm::vec2 position) {
    Push({InputEvent::Kind::Down, {}, 0.f, position, id});
}
void Input::PointerMove(int id, glm::vec2 position) {
    Push({InputEvent::Kind::Move, {}, 0.f, position, id});
}
void Input::PointerUp(int id, glm::vec2 position) {
    Push({InputEvent::Kind::Up, {}, 0.f, position, id});
}
// Not queued: pointer events already waiting will be tested against the new size.
void Input::SetScreenSize(glm::vec2 size) {
    if (InputState* s = State()) s->screen = size;
}

void Input::LoadKeyMap(const nlohmann::json& keyMap) {
    if (InputState* s = State()) s->Load(keyMap);
}

// Writes the bindings in the form Load reads, turning a negative sign back into a leading minus.
// Names dropped while loading do not reappear.
nlohmann::json Input::KeyMap() {
    const InputState* s = State();
    if (!s) return DefaultKeyMap();
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [name, b] : s->bindings) {
        nlohmann::json axes = nlohmann::json::array();
        for (const auto& [axis, sign] : b.axes) axes.push_back(sign < 0.f ? "-" + axis : axis);
        out[name] = {{"positive", b.positive}, {"negative", b.negative}, {"axes", axes}};
    }
    return out;
}

// Applies to key maps loaded from now on; bindings already loaded are not checked again.
void Input::SetDeviceNameCheck(std::function<bool(const std::string&)> check) {
    DeviceNameCheck() = std::move(check);
}

const nlohmann::json& Input::DefaultKeyMap() {
    // Parsed once, on first use, and shared by reference afterwards.
    static const nlohmann::json map = nlohmann::json::parse(R"({
        "Horizontal": {"positive": ["d", "right"], "negative": ["a", "left"], "axes": ["pad leftx"]},
        "Vertical": {"positive": ["w", "up"], "negative": ["s", "down"], "axes": ["-pad lefty"]},
        "Mouse X": {"positive": ["e"], "negative": ["q"], "axes": ["mouse x", "pad rightx"]},
        "Mouse Y": {"axes": ["mouse y", "-pad righty"]},
        "Sprint": {"positive": ["left shift", "pad leftshoulder"]},
        "Run": {"positive": ["left ctrl", "pad rightshoulder"]},
        "Jump": {"positive": ["space", "pad a"]},
        "Punch": {"positive": ["j", "mouse 0", "pad b"]},
        "Kick": {"positive": ["k", "mouse 1", "pad x"]},
        "Fly": {"positive": ["f", "pad y"]},
        "Transform": {"positive": ["t", "pad rightstick"]},
        "Pause": {"positive": ["escape", "pad start"]}
    })");
    return map;
}

}  // namespace engine
