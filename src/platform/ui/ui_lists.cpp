#include "platform/ui/ui_lists.h"

#include <algorithm>

#include "platform/core/scene.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/widgets.h"

namespace engine {

namespace {

const bool kRegistered =
    World::RegisterExtension<UiLists>([](World& w) { return std::make_unique<UiLists>(w); });

constexpr int32_t kNowhere = -1;

// An item's index in its list, looked for near where it was first: most moves shift a place by a
// sibling or two.
template <class T>
int32_t IndexIn(const std::vector<T*>& items, const T* item, int32_t hint) {
    const auto n = static_cast<int32_t>(items.size());
    if (hint < 0 || hint >= n) hint = n - 1;
    constexpr int32_t kNear = 4;
    for (int32_t d = 0; d <= kNear; ++d) {
        // Each index is checked to lie in the list before it is widened.
        // NOLINTBEGIN(bugprone-misplaced-widening-cast)
        if (hint - d >= 0 && items[static_cast<size_t>(hint - d)] == item) return hint - d;
        if (d && hint + d < n && items[static_cast<size_t>(hint + d)] == item) return hint + d;
        // NOLINTEND(bugprone-misplaced-widening-cast)
    }
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? kNowhere : static_cast<int32_t>(it - items.begin());
}

}  // namespace

UiLists* UiLists::Current() {
    World* w = World::currentOrNull();
    return w ? Of(*w) : nullptr;
}

void UiLists::Register(List list, Behaviour* c, Slot& slot) {
    if (slot.lists) return;
    slot = {this, static_cast<int32_t>(entries_.size())};
    entries_.push_back({c, c->gameObject(), &slot, list, {}, false});
    ++counts_[static_cast<size_t>(list)];
    joined_ = true;
}

void UiLists::Unregister(Slot& slot) {
    if (slot.lists != this) return;
    Entry& e = entries_[static_cast<size_t>(slot.index)];
    --counts_[static_cast<size_t>(e.list)];
    e.component = nullptr;
    e.slot = nullptr;
    slot = {};
    ++holes_;
    joined_ = true;
    // Headless runs without pointers never lay out: the holes are closed here as well. Only the
    // entries are touched, as this may run while the objects around are being destroyed.
    if (holes_ > 64 && holes_ * 2 > entries_.size()) Compact();
}

void UiLists::Compact() {
    std::erase_if(entries_, [](const Entry& e) { return !e.component; });
    holes_ = 0;
    for (size_t i = 0; i < entries_.size(); ++i) entries_[i].slot->index = static_cast<int32_t>(i);
}

bool UiLists::Holds(const Entry& e) const {
    if (!e.placed) return false;
    const Transform* t = e.object->transform();
    size_t i = e.place.size() - 1;
    for (const Transform* p = t->parent(); p; t = p, p = p->parent()) {
        if (i < 2) return false;
        const auto& children = p->children();
        const auto k = static_cast<size_t>(e.place[i]);
        if (k >= children.size() || children[k] != t) return false;
        --i;
    }
    if (i != 1) return false;
    const GameObject* root = t->gameObject();
    const Scene* s = root->scene();
    const auto& scenes = world_.scenes();
    const auto si = static_cast<size_t>(e.place[0]), ri = static_cast<size_t>(e.place[1]);
    return si < scenes.size() && scenes[si].get() == s && s->isLoaded() && ri < s->roots().size() &&
           s->roots()[ri] == root;
}

void UiLists::Place(Entry& e) {
    // The old place, read from the leaf up, as hints.
    const std::vector<int32_t>& was = e.place;
    auto hint = [&was](size_t level) {
        return level < was.size() ? was[was.size() - 1 - level] : kNowhere;
    };
    std::vector<int32_t>& place = scratch_;
    place.clear();
    const Transform* t = e.object->transform();
    for (const Transform* p = t->parent(); p; t = p, p = p->parent())
        place.push_back(IndexIn(p->children(), t, hint(place.size())));
    GameObject* root = t->gameObject();
    const Scene* s = root->scene();
    place.push_back(s ? IndexIn(s->roots(), root, hint(place.size())) : kNowhere);
    int32_t si = kNowhere;
    const auto& scenes = world_.scenes();
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].get() == s) si = static_cast<int32_t>(i);
    place.push_back(si);
    std::reverse(place.begin(), place.end());
    std::swap(e.place, place);
    e.placed =
        s && s->isLoaded() && std::find(e.place.begin(), e.place.end(), kNowhere) == e.place.end();
}

void UiLists::Refresh() {
    bool changed = joined_;
    joined_ = false;
    if (holes_) Compact();
    bool moved = false;
    for (Entry& e : entries_) {
        if (Holds(e)) continue;
        const bool was = e.placed;
        Place(e);
        moved = true;
        changed = changed || was || e.placed;
    }
    // Scene order; entries in no loaded scene go last.
    auto before = [](const Entry& a, const Entry& b) {
        if (a.placed != b.placed) return a.placed;
        return a.place < b.place;
    };
    if ((moved || changed) && !std::is_sorted(entries_.begin(), entries_.end(), before)) {
        std::stable_sort(entries_.begin(), entries_.end(), before);
        for (size_t i = 0; i < entries_.size(); ++i)
            entries_[i].slot->index = static_cast<int32_t>(i);
        changed = true;
    }
    if (!changed) return;
    // One object's entries share its place, so they lie side by side.
    objects_.clear();
    for (const Entry& e : entries_)
        if (e.placed && (objects_.empty() || objects_.back() != e.object))
            objects_.push_back(e.object);
}

const std::vector<UiLists::Widget>& UiLists::Layout(glm::vec2 screenSize) {
    Refresh();
    layout_.clear();
    stack_.clear();
    const Rect screen{0.f, 0.f, screenSize.x, screenSize.y};
    for (GameObject* g : objects_) {
        if (!g->activeInHierarchy()) continue;
        path_.clear();
        for (const Transform* t = g->transform(); t; t = t->parent()) path_.push_back(t);
        std::reverse(path_.begin(), path_.end());
        // The ancestors already laid out for the object before stay; the rest is laid out as the
        // walk does it, from the nearest of them down.
        size_t keep = 0;
        while (keep < stack_.size() && keep < path_.size() && stack_[keep].transform == path_[keep])
            ++keep;
        stack_.resize(keep);
        for (size_t i = keep; i < path_.size(); ++i) {
            const Rect parent = i ? stack_[i - 1].rect : screen;
            float scale = i ? stack_[i - 1].scale : 1.f;
            const GameObject* o = path_[i]->gameObject();
            if (const auto* s = o->GetComponent<CanvasScaler>(); s && s->enabled())
                scale = s->ScaleFactor(screenSize);
            const RectTransform* rt = o->GetComponent<RectTransform>();
            stack_.push_back(
                {path_[i], rt ? rt->RectIn(parent, scale) : parent, scale, rt != nullptr});
        }
        if (const Node& own = stack_.back(); own.hasRect)
            layout_.push_back({g, own.rect, own.scale});
    }
    return layout_;
}

}  // namespace engine
