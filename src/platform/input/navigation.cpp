#include "platform/input/navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/input_internal.h"
#include "platform/input/joystick.h"
#include "platform/ui/widgets.h"

namespace engine {
namespace {

using KeyList = std::vector<std::string>;
const KeyList kUp{"up", "pad dpup"};
const KeyList kDown{"down", "pad dpdown"};
const KeyList kLeft{"left", "pad dpleft"};
const KeyList kRight{"right", "pad dpright"};
const KeyList kNext{"tab"};
const KeyList kSubmit{"return", "keypad enter", "pad a"};
const KeyList kCancel{"escape", "pad b"};
// Off-axis distance counts this much more than distance along the pressed direction, so the
// neighbour in the same row or column wins over a nearer one diagonally; a widget further off
// the axis than this many times its distance along it is taken only when nothing is nearer the
// axis.
constexpr float kOffAxisWeight = 2.f;
constexpr float kMaxOffAxis = 2.f;

struct Widget {
    GameObject* object = nullptr;
    Rect rect;
    Button* button = nullptr;
    Slider* slider = nullptr;
};

// What a click at a point would meet, as RaycastButton and the pointers see it: every click
// target in draw order, from one layout of the listed widgets.
struct Target {
    GameObject* object;
    Rect rect;
    bool forButtons;  // an enabled image, raw image or button: what RaycastButton stops at
};

class NavigationState : public WorldExtension {
  public:
    explicit NavigationState(World&) {}
    std::vector<Handle> navigations;  // enabled ones, in the order they were enabled
    Handle focus;
    bool keyboard = false;     // the keys are in use: the focus shows
    bool chosenFocus = false;  // the player moved the focus; until then it is the screen's pick
    // Filled afresh each frame, kept so a frame allocates nothing.
    std::vector<Widget> widgets;
    std::vector<Target> targets;
    std::vector<MenuNavigation*> active;
};

const bool kRegistered = World::RegisterExtension<NavigationState>(
    [](World& w) { return std::make_unique<NavigationState>(w); });

NavigationState* State() {
    World* w = World::currentOrNull();
    return w ? w->Extension<NavigationState>() : nullptr;
}

bool AnyDown(const KeyList& keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [](const std::string& k) { return Input::GetKeyDown(k); });
}

const Target* TopAt(const std::vector<Target>& ts, glm::vec2 p, bool buttonsOnly) {
    for (auto it = ts.rbegin(); it != ts.rend(); ++it)
        if ((it->forButtons || !buttonsOnly) && it->rect.Contains(p)) return &*it;
    return nullptr;
}

// The button a click on `top` presses: its own or its nearest ancestor's enabled one.
const Button* PressedBy(const Target* top) {
    if (!top) return nullptr;
    for (Transform* t = top->object->transform(); t; t = t->parent())
        if (const Button* b = t->gameObject()->GetComponent<Button>(); b && b->enabled())
            return b->CanPress() ? b : nullptr;
    return nullptr;
}

// The widgets that can take the focus now, in draw order: each as a click at its middle would
// reach it.
bool Enabled(const Behaviour* b) {
    return b && b->enabled();
}

const std::vector<Widget>& Reachable(NavigationState& state, glm::vec2 screen) {
    std::vector<Widget>& all = state.widgets;
    std::vector<Target>& targets = state.targets;
    all.clear();
    targets.clear();
    UiLists* lists = UiLists::Current();
    if (!lists) return all;
    for (const UiLists::Widget& w : lists->Layout(screen)) {
        GameObject* g = w.object;
        const Rect* r = &w.rect;
        auto* b = g->GetComponent<Button>();
        auto* s = g->GetComponent<Slider>();
        const bool forButtons =
            Enabled(g->GetComponent<Image>()) || Enabled(g->GetComponent<RawImage>()) || Enabled(b);
        if (forButtons || Enabled(g->GetComponent<Joystick>()) || Enabled(s))
            targets.push_back({g, *r, forButtons});
        if (!(r->width > 0.f) || !(r->height > 0.f)) continue;
        if (Enabled(b)) {
            if (b->CanPress()) all.push_back({g, *r, b, nullptr});
        } else if (Enabled(s)) {
            all.push_back({g, *r, nullptr, s});
        }
    }
    std::erase_if(all, [&targets](const Widget& w) {
        const glm::vec2 at = w.rect.center();
        if (w.button) return PressedBy(TopAt(targets, at, true)) != w.button;
        const Target* top = TopAt(targets, at, false);
        return !top || top->object->GetComponentInParent<Slider>() != w.slider;
    });
    return all;
}

const Widget* Find(const std::vector<Widget>& ws, const GameObject* g) {
    for (const Widget& w : ws)
        if (w.object == g) return &w;
    return nullptr;
}

const std::vector<MenuNavigation*>& Navigations(NavigationState& s) {
    std::vector<MenuNavigation*>& out = s.active;
    out.clear();
    std::erase_if(s.navigations, [](Handle h) { return !Object::Resolve(h); });
    for (Handle h : s.navigations)
        if (auto* n = static_cast<MenuNavigation*>(Object::Resolve(h)); n->isActiveAndEnabled())
            out.push_back(n);
    return out;
}

const Widget* DefaultFocus(const std::vector<MenuNavigation*>& navs,
                           const std::vector<Widget>& ws) {
    for (auto it = navs.rbegin(); it != navs.rend(); ++it)
        for (const Ref<GameObject>& g : (*it)->firstSelected)
            if (const Widget* w = Find(ws, g.get())) return w;
    return ws.empty() ? nullptr : &ws.front();
}

// The nearest widget ahead: within the cone around the direction first, else anywhere ahead, so
// a button off to the side (Next below a row of choices) is still reached.
const Widget* InDirection(const std::vector<Widget>& ws, const Widget& from, glm::vec2 dir) {
    const glm::vec2 c = from.rect.center();
    const Widget* best[2] = {nullptr, nullptr};  // in the cone, ahead
    float bestScore[2] = {std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::infinity()};
    for (const Widget& w : ws) {
        const glm::vec2 d = w.rect.center() - c;
        const float along = d.x * dir.x + d.y * dir.y;
        if (&w == &from || along < 0.5f) continue;
        const float off = std::abs(d.x * dir.y - d.y * dir.x);
        const float score = along + kOffAxisWeight * off;
        const int kind = off <= kMaxOffAxis * along ? 0 : 1;
        if (score < bestScore[kind]) bestScore[kind] = score, best[kind] = &w;
    }
    return best[0] ? best[0] : best[1];
}

// Rows from the top, each from the left; a widget whose middle is within half a height of a
// row's first one belongs to that row.
std::vector<const Widget*> ReadingOrder(const std::vector<Widget>& ws) {
    std::vector<const Widget*> byHeight;
    for (const Widget& w : ws) byHeight.push_back(&w);
    std::stable_sort(byHeight.begin(), byHeight.end(), [](const Widget* a, const Widget* b) {
        return a->rect.center().y > b->rect.center().y;
    });
    std::vector<const Widget*> out;
    for (size_t i = 0; i < byHeight.size();) {
        const Widget* first = byHeight[i];
        size_t j = i + 1;
        while (j < byHeight.size() &&
               first->rect.center().y - byHeight[j]->rect.center().y <=
                   0.5f * std::min(first->rect.height, byHeight[j]->rect.height))
            ++j;
        std::vector<const Widget*> row(byHeight.begin() + static_cast<std::ptrdiff_t>(i),
                                       byHeight.begin() + static_cast<std::ptrdiff_t>(j));
        std::stable_sort(row.begin(), row.end(), [](const Widget* a, const Widget* b) {
            return a->rect.center().x < b->rect.center().x;
        });
        out.insert(out.end(), row.begin(), row.end());
        i = j;
    }
    return out;
}

void Nudge(Slider& s, float sign) {
    const float range = s.maxValue() - s.minValue();
    float step = range / 10.f;
    if (s.wholeNumbers) step = std::max(1.f, std::round(step));
    s.SetValue(s.value() + sign * step);
}

}  // namespace

namespace input_internal {

void PointerUsed() {
    if (NavigationState* s = State()) {
        s->keyboard = false;
        s->focus = {};
        s->chosenFocus = false;
    }
}

void RunNavigation() {
    NavigationState* s = State();
    if (!s) return;
    const std::vector<MenuNavigation*>& navs = Navigations(*s);
    // A game held at time scale 0 (behind its play button, paused, at a result) is worked like a
    // menu: the hero stands still, so the keys are free.
    const bool held = World::current().clock.timeScale == 0.f;
    if (navs.empty() && !held) {
        s->focus = {};
        return;
    }
    const bool up = AnyDown(kUp), down = AnyDown(kDown), left = AnyDown(kLeft),
               right = AnyDown(kRight), next = AnyDown(kNext), submit = AnyDown(kSubmit),
               cancel = AnyDown(kCancel);
    if (up || down || left || right || next || submit || cancel) s->keyboard = true;
    if (!s->keyboard) return;

    const glm::vec2 screen = Input::screenSize();
    const std::vector<Widget>& ws = Reachable(*s, screen);
    const Widget* focus = Find(ws, dynamic_cast<GameObject*>(Object::Resolve(s->focus)));
    const bool hadFocus = focus != nullptr;
    // Until the player moves it the focus follows the screen's first choice, which may only
    // become pressable once the screen has started (a mission tile unlocked in its Start).
    if (!focus || !s->chosenFocus) {
        if (const Widget* d = DefaultFocus(navs, ws)) focus = d;
        if (!hadFocus) s->chosenFocus = false;
    }
    s->focus = focus ? focus->object->handle() : Handle{};

    if (cancel) {
        for (auto it = navs.rbegin(); it != navs.rend(); ++it)
            for (const Ref<Button>& b : (*it)->cancelButtons)
                if (b && Find(ws, b->gameObject())) {
                    (void)b->Press();  // may load a scene or hide this navigation
                    return;
                }
    }
    if (!focus || !hadFocus) return;  // the first key only shows where the focus is
    if (submit && focus->button) {
        (void)focus->button->Press();
        return;
    }
    if (focus->slider && (left || right)) {
        Nudge(*focus->slider, right ? 1.f : -1.f);
        return;
    }
    const Widget* to = nullptr;
    if (up) to = InDirection(ws, *focus, {0.f, 1.f});
    if (down) to = InDirection(ws, *focus, {0.f, -1.f});
    if (left) to = InDirection(ws, *focus, {-1.f, 0.f});
    if (right) to = InDirection(ws, *focus, {1.f, 0.f});
    if (next && ws.size() > 1) {
        const std::vector<const Widget*> order = ReadingOrder(ws);
        const auto at = std::find(order.begin(), order.end(), focus) - order.begin();
        const bool back = Input::GetKey("left shift") || Input::GetKey("right shift");
        const auto n = static_cast<std::ptrdiff_t>(order.size());
        to = order[static_cast<size_t>((at + (back ? n - 1 : 1)) % n)];
    }
    if (to) {
        s->focus = to->object->handle();
        s->chosenFocus = true;
    }
}

}  // namespace input_internal

void MenuNavigation::OnEnable() {
    if (NavigationState* s = State()) s->navigations.push_back(handle());
}

void MenuNavigation::OnDisable() {
    if (NavigationState* s = State()) std::erase(s->navigations, handle());
}

GameObject* MenuNavigation::focused() {
    NavigationState* s = State();
    if (!s || !s->keyboard) return nullptr;
    auto* g = dynamic_cast<GameObject*>(Object::Resolve(s->focus));
    return g && g->activeInHierarchy() ? g : nullptr;
}

const std::vector<MenuNavigation::KeyRow>& MenuNavigation::Keys() {
    static const std::vector<KeyRow> rows{
        {"Choose", "arrows, Tab (Shift+Tab back), d-pad"},
        {"Press", "Enter, pad A"},
        {"Back", "Escape, pad B"},
    };
    return rows;
}

REFLECT(MenuNavigation, fields(cancelButtons, firstSelected))

}  // namespace engine
