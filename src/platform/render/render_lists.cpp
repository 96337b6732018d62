#include "platform/render/render_lists.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "platform/render/components.h"

namespace engine {

namespace {

const bool registered = World::RegisterExtension<RenderLists>(
    [](World& w) { return std::make_unique<RenderLists>(w); });

constexpr int32_t kNowhere = -1;

// An entry's rank among the drawing of one object: meshes, then sprites, then the figure.
int Rank(RenderLists::Item::Kind k) {
    return static_cast<int>(k);
}

}  // namespace

// Finds an object's index among its siblings (or a root's among its scene's roots, or a scene's
// among the world's): first near where it was, as most moves shift a place by a sibling or two,
// then through an index of the whole vector, made once per Collect and vector.
class RenderLists::Finder {
  public:
    template <class T>
    int32_t IndexIn(const std::vector<T*>& items, const T* item, int32_t hint) {
        const auto n = static_cast<int32_t>(items.size());
        if (hint < 0 || hint >= n) hint = n - 1;
        for (int32_t d = 0; d <= kNear; ++d) {
            // Each index is checked to lie in the list before it is widened.
            // NOLINTBEGIN(bugprone-misplaced-widening-cast)
            if (hint - d >= 0 && items[static_cast<size_t>(hint - d)] == item) return hint - d;
            if (d && hint + d < n && items[static_cast<size_t>(hint + d)] == item) return hint + d;
            // NOLINTEND(bugprone-misplaced-widening-cast)
        }
        auto [it, fresh] = indexes_.try_emplace(&items);
        if (fresh)
            for (int32_t i = 0; i < n; ++i) it->second.emplace(items[static_cast<size_t>(i)], i);
        const auto found = it->second.find(item);
        return found == it->second.end() ? kNowhere : found->second;
    }

  private:
    static constexpr int32_t kNear = 4;
    std::unordered_map<const void*, std::unordered_map<const void*, int32_t>> indexes_;
};

void RenderLists::Register(List list, Behaviour* c, Slot& slot) {
    if (slot.lists) return;
    std::vector<Entry>& l = lists_[Index(list)];
    slot = {this, static_cast<int32_t>(l.size())};
    l.push_back({c, c->gameObject(), &slot, {}, kNowhere, false});
    joined_ = true;
}

void RenderLists::Unregister(List list, Slot& slot) {
    if (slot.lists != this) return;
    const size_t i = Index(list);
    Entry& e = lists_[i][static_cast<size_t>(slot.index)];
    e.component = nullptr;
    e.slot = nullptr;
    slot = {};
    ++holes_[i];
    joined_ = true;
    // Headless runs never collect: the holes are closed here as well. Only the entries are
    // touched, as this may run while the objects around are being destroyed.
    if (holes_[i] > 64 && holes_[i] * 2 > lists_[i].size()) Compact(lists_[i], holes_[i]);
}

void RenderLists::Compact(std::vector<Entry>& list, size_t& holes) {
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const Entry& e) { return !e.component; }),
        list.end());
    holes = 0;
    for (size_t i = 0; i < list.size(); ++i) list[i].slot->index = static_cast<int32_t>(i);
}

bool RenderLists::Holds(const Entry& e) const {
    if (!e.placed) return false;
    const GameObject* g = e.object;
    if (e.component) {
        const auto& comps = g->components();
        const auto ci = static_cast<size_t>(e.componentIndex);
        if (ci >= comps.size() || comps[ci].get() != e.component) return false;
    }
    const Transform* t = g->transform();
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

void RenderLists::Place(Entry& e, Finder& finder) const {
    const std::vector<int32_t> was = std::move(e.place);
    // The old place, read from the leaf up, as hints.
    auto hint = [&was](size_t level) {
        return level < was.size() ? was[was.size() - 1 - level] : kNowhere;
    };
    e.place.clear();
    e.placed = false;
    const GameObject* g = e.object;
    if (e.component) {
        const auto& comps = g->components();
        e.componentIndex = kNowhere;
        for (size_t i = 0; i < comps.size(); ++i)
            if (comps[i].get() == e.component) e.componentIndex = static_cast<int32_t>(i);
        if (e.componentIndex == kNowhere) {
            e.place.push_back(kNowhere);
            return;
        }
    }
    const Transform* t = g->transform();
    for (const Transform* p = t->parent(); p; t = p, p = p->parent())
        e.place.push_back(finder.IndexIn(p->children(), t, hint(e.place.size())));
    GameObject* root = t->gameObject();
    const Scene* s = root->scene();
    e.place.push_back(s ? finder.IndexIn(s->roots(), root, hint(e.place.size())) : kNowhere);
    int32_t si = kNowhere;
    const auto& scenes = world_.scenes();
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].get() == s) si = static_cast<int32_t>(i);
    e.place.push_back(si);
    std::reverse(e.place.begin(), e.place.end());
    e.placed =
        s && s->isLoaded() && std::find(e.place.begin(), e.place.end(), kNowhere) == e.place.end();
}

namespace {

// Scene order; within an object, component order. Entries in no loaded scene go last.
template <class E>
bool Before(const E& a, const E& b) {
    if (a.placed != b.placed) return a.placed;
    if (a.place != b.place) return a.place < b.place;
    return a.componentIndex < b.componentIndex;
}

}  // namespace

bool RenderLists::Refresh(std::vector<Entry>& list, size_t& holes, Finder& finder) {
    bool changed = false;
    if (holes) Compact(list, holes), changed = true;
    bool moved = false;
    for (Entry& e : list) {
        if (Holds(e)) continue;
        const bool was = e.placed;
        Place(e, finder);
        moved = true;
        changed = changed || was || e.placed;
    }
    if (moved && !std::is_sorted(list.begin(), list.end(), Before<Entry>)) {
        std::stable_sort(list.begin(), list.end(), Before<Entry>);
        changed = true;
    }
    if (changed)
        for (size_t i = 0; i < list.size(); ++i) list[i].slot->index = static_cast<int32_t>(i);
    return changed;
}

void RenderLists::TaggedFigures(Finder& finder, bool& changed) {
    // Drawn as a figure when it draws nothing else: no figure of its own (even a disabled one),
    // no enabled mesh, no enabled sprite with a picture.
    auto drawsNothing = [](const GameObject* g) {
        if (g->GetComponent<CharacterRenderer>()) return false;
        for (const auto& c : g->components()) {
            if (auto* m = dynamic_cast<const MeshRenderer*>(c.get()); m && m->enabled())
                return false;
            if (auto* s = dynamic_cast<const SpriteRenderer*>(c.get());
                s && s->enabled() && !s->sprite.empty())
                return false;
        }
        return true;
    };
    // One pass over the active objects of the loaded scenes for both tags, a look at the tag
    // alone for every object that is neither.
    using namespace std::string_view_literals;
    taggedNow_.clear();
    walk_.clear();
    const auto& scenes = world_.scenes();
    for (auto s = scenes.rbegin(); s != scenes.rend(); ++s)
        if ((*s)->isLoaded())
            walk_.insert(walk_.end(), (*s)->roots().rbegin(), (*s)->roots().rend());
    while (!walk_.empty()) {
        GameObject* g = walk_.back();
        walk_.pop_back();
        if (!g->activeInHierarchy()) continue;
        const std::string_view tag = g->tag;
        if ((tag == "Player"sv || tag == "Enemy"sv) && drawsNothing(g)) taggedNow_.push_back(g);
        const auto& children = g->transform()->children();
        for (auto c = children.rbegin(); c != children.rend(); ++c)
            walk_.push_back((*c)->gameObject());
    }
    if (taggedNow_ != taggedSeen_) {
        std::swap(taggedNow_, taggedSeen_);
        tagged_.clear();
        for (GameObject* g : taggedSeen_) {
            tagged_.push_back({nullptr, g, nullptr, {}, kNowhere, false});
            Place(tagged_.back(), finder);
        }
        std::stable_sort(tagged_.begin(), tagged_.end(), Before<Entry>);
        changed = true;
        return;
    }
    bool moved = false;
    for (Entry& e : tagged_)
        if (!Holds(e)) Place(e, finder), moved = true;
    if (moved) {
        std::stable_sort(tagged_.begin(), tagged_.end(), Before<Entry>);
        changed = true;
    }
}

void RenderLists::Collect(Frame& out) {
    Finder finder;
    bool changed = joined_;
    joined_ = false;
    for (size_t i = 0; i < kLists; ++i) changed = Refresh(lists_[i], holes_[i], finder) || changed;
    TaggedFigures(finder, changed);

    if (changed) {
        // The drawing lists merged in scene order; per object, meshes before sprites before
        // figures.
        order_.clear();
        struct Head {
            const std::vector<Entry>* list;
            Item::Kind kind;
            size_t at = 0;
        };
        Head heads[] = {{&lists_[Index(List::Mesh)], Item::Kind::Mesh},
                        {&lists_[Index(List::Sprite)], Item::Kind::Sprite},
                        {&lists_[Index(List::Figure)], Item::Kind::Figure},
                        {&tagged_, Item::Kind::TaggedFigure}};
        auto live = [](const Head& h) { return h.at < h.list->size() && (*h.list)[h.at].placed; };
        for (;;) {
            Head* next = nullptr;
            for (Head& h : heads) {
                if (!live(h)) continue;
                if (!next) {
                    next = &h;
                    continue;
                }
                const Entry& a = (*h.list)[h.at];
                const Entry& b = (*next->list)[next->at];
                if (a.place != b.place
                        ? a.place < b.place
                        : Rank(h.kind) < Rank(next->kind) ||
                              (h.kind == next->kind && a.componentIndex < b.componentIndex))
                    next = &h;
            }
            if (!next) break;
            const Entry& e = (*next->list)[next->at++];
            order_.push_back({next->kind, e.component, e.object});
        }
    }

    out.items.clear();
    for (const Item& item : order_) {
        if (item.kind == Item::Kind::Sprite &&
            static_cast<const SpriteRenderer*>(item.component)->sprite.empty())
            continue;
        // An object's first figure says how it is drawn; a disabled one, not at all.
        if (item.kind == Item::Kind::Figure &&
            item.object->GetComponent<CharacterRenderer>() != item.component)
            continue;
        out.items.push_back(item);
    }
    out.lights.clear();
    for (const Entry& e : lists_[Index(List::Light)])
        if (e.placed) out.lights.push_back(static_cast<Light*>(e.component));
    out.camera = nullptr;
    for (const Entry& e : lists_[Index(List::Camera)]) {
        if (!e.placed) continue;
        auto* c = static_cast<Camera*>(e.component);
        if (e.object->CompareTag("MainCamera")) {
            out.camera = c;
            break;
        }
        if (!out.camera) out.camera = c;
    }
}

}  // namespace engine
