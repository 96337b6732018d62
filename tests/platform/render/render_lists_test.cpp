/*
 * Checks that RenderLists gives the same camera, lights and items, in the same order, as a full
 * walk of the loaded scenes. Walk works out the expected answer from the scene tree alone, and
 * ExpectAsWalked collects a frame and compares the two. One test builds a mixed scene and compares
 * after every change to it; the other destroys and disables many meshes and also reads the list
 * counts. The fixture fetches the lists of its world before a test makes its objects.
 */
#include "platform/render/render_lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/components.h"
#include "support/world_fixture.h"

using namespace engine;

namespace render_lists_test {

using Kind = RenderLists::Item::Kind;
using Drawn = std::pair<Kind, const Object*>;

// What a walk of every loaded scene finds, the way the renderer found it before it kept lists:
// the oracle the lists must agree with.
struct Walked {
    Camera* camera = nullptr;
    std::vector<Light*> lights;
    std::vector<Drawn> items;
};
// Gathers the active objects first, parents before children and siblings in order, then reads
// their components in that same order. The item order that results is the one the lists must
// match.
Walked Walk() {
    Walked w;
    std::vector<GameObject*> active;
    std::function<void(GameObject*)> visit = [&](GameObject* g) {
        // An inactive object ends the descent, as nothing beneath it can be active in the
        // hierarchy.
        if (!g->activeInHierarchy()) return;
        active.push_back(g);
        for (Transform* c : g->transform()->children()) visit(c->gameObject());
    };
    for (auto& s : World::current().scenes())
        if (s->isLoaded())
            for (GameObject* g : s->roots()) visit(g);
    for (GameObject* g : active) {
        for (Light* l : g->GetComponents<Light>())
            if (l->enabled()) w.lights.push_back(l);
        // The first enabled camera is kept until one on a MainCamera object turns up, and a tagged
        // one is never replaced. In the scene below SideCam is found first and gives way to Main's
        // second camera; once Main loses its tag, SideCam stays.
        for (Camera* c : g->GetComponents<Camera>())
            if (c->enabled() &&
                (!w.camera || (g->CompareTag("MainCamera") && !w.camera->CompareTag("MainCamera"))))
                w.camera = c;
        bool drawn = false;
        for (MeshRenderer* r : g->GetComponents<MeshRenderer>())
            if (r->enabled()) drawn = true, w.items.emplace_back(Kind::Mesh, r);
        for (SpriteRenderer* s : g->GetComponents<SpriteRenderer>())
            if (s->enabled() && !s->sprite.empty())
                drawn = true, w.items.emplace_back(Kind::Sprite, s);
        // Having a figure component decides the branch even when it is disabled, so Ghost, tagged
        // Enemy, gets no tagged figure either. An object without one gets it only when no enabled
        // mesh or pictured sprite was found on it.
        if (auto* c = g->GetComponent<CharacterRenderer>()) {
            if (c->enabled()) w.items.emplace_back(Kind::Figure, c);
        } else if (!drawn && (g->CompareTag("Player") || g->CompareTag("Enemy"))) {
            w.items.emplace_back(Kind::TaggedFigure, g);
        }
    }
    return w;
}

class RenderListsTest : public testing_support::WorldTest {
  protected:
    RenderLists* lists = RenderLists::Of(world);
    Scene* street = world.CreateScene("Street");

    // Creates the object in street, then puts it under its parent if one is given; objects for
    // another scene have to be created directly.
    GameObject* Make(const char* name, GameObject* parent = nullptr, const char* tag = nullptr) {
        GameObject* g = GameObject::Create(name, street);
        if (parent) g->transform()->SetParent(parent->transform(), false);
        if (tag) g->tag = tag;
        return g;
    }
    void ExpectAsWalked(const std::string& after) {
        SCOPED_TRACE(after);
        RenderLists::Frame f;
        lists->Collect(f);
        const Walked w = Walk();
        std::vector<Drawn> items;
        // Both sides are reduced to kind and address: the object's for a tagged figure, which has
        // no component behind it, and the component's otherwise. Comparing the vectors then checks
        // order as well as content.
        for (const auto& i : f.items)
            items.emplace_back(i.kind, i.kind == Kind::TaggedFigure
                                           ? static_cast<const Object*>(i.object)
                                           : static_cast<const Object*>(i.component));
        EXPECT_EQ(items, w.items);
        EXPECT_EQ(f.lights, w.lights);
        EXPECT_EQ(f.camera, w.camera);
    }
};

// Every kind of drawing, nested and in two scenes, then changed in the ways game code changes a
// scene; after each change the lists give what a walk gives, in the same order.
TEST_F(RenderListsTest, DrawWhatAWalkOfTheScenesFindsInItsOrder) {
    GameObject* side = Make("SideCam");
    side->AddComponent<Camera>();
    GameObject* group = Make("Group");
    GameObject* crate = Make("Crate", group);
    crate->AddComponent<MeshRenderer>();
    auto* lid = crate->AddComponent<MeshRenderer>();
    // Disabled at first, it gives a later step something to enable, and it is the mesh left on
    // Crate when the first one is destroyed.
    lid->SetEnabled(false);
    GameObject* sign = Make("Sign", group);
    sign->AddComponent<SpriteRenderer>()->sprite = "sign.png";
    auto* blank = sign->AddComponent<SpriteRenderer>();
    auto* sun = Make("Sun")->AddComponent<Light>();
    GameObject* thug = Make("Thug", group, "Enemy");  // nothing of its own: a figure
    GameObject* guard = Make("Guard", group, "Enemy");
    guard->AddComponent<MeshRenderer>();  // drawn as its mesh, no figure
    GameObject* hero = Make("Hero", nullptr, "Player");
    hero->AddComponent<CharacterRenderer>();
    auto* sword = Make("Sword", hero)->AddComponent<MeshRenderer>();
    GameObject* ghost = Make("Ghost", group, "Enemy");
    ghost->AddComponent<CharacterRenderer>()->SetEnabled(false);  // a disabled figure: nothing
    GameObject* twin = Make("Twin", group);
    twin->AddComponent<CharacterRenderer>();
    twin->AddComponent<CharacterRenderer>();  // only the first figure counts
    GameObject* lamp = Make("Lamp", crate);
    lamp->AddComponent<Light>()->lightType = LightType::Point;
    GameObject* main = Make("Main", nullptr, "MainCamera");
    main->AddComponent<Camera>()->SetEnabled(false);
    main->AddComponent<Camera>();
    Scene* yard = world.CreateScene("Yard");
    GameObject* post = GameObject::Create("Post", yard);
    post->AddComponent<MeshRenderer>();
    GameObject::Create("Flag", yard)->AddComponent<SpriteRenderer>()->sprite = "flag.png";
    ExpectAsWalked("built");

    // The steps build on each other and must keep their order: each starts from the scene the last
    // one left. Thug, for one, turns from a tagged figure into a mesh, and back into a figure when
    // that mesh is disabled. Sign is destroyed partway, so no later step may touch it.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a child moved to another parent",
         [&] { crate->transform()->SetParent(hero->transform()); }},
        {"a sibling moved first", [&] { sign->transform()->SetAsFirstSibling(); }},
        {"a root moved last", [&] { group->transform()->SetAsLastSibling(); }},
        {"a group deactivated", [&] { group->SetActive(false); }},
        {"and activated again", [&] { group->SetActive(true); }},
        {"a mesh disabled, another enabled",
         [&] { sword->SetEnabled(false), lid->SetEnabled(true); }},
        {"a sprite given its picture", [&] { blank->sprite = "blank.png"; }},
        {"a sprite losing its picture",
         [&] { sign->GetComponent<SpriteRenderer>()->sprite.clear(); }},
        {"a tagged object given a mesh", [&] { thug->AddComponent<MeshRenderer>(); }},
        {"its mesh disabled", [&] { thug->GetComponent<MeshRenderer>()->SetEnabled(false); }},
        {"a tag changed",
         [&] { guard->tag = "Player", guard->GetComponent<MeshRenderer>()->SetEnabled(false); }},
        {"the first figure enabled",
         [&] { ghost->GetComponent<CharacterRenderer>()->SetEnabled(true); }},
        {"a sibling destroyed before others", [&] { DestroyImmediate(sign); }},
        {"a component destroyed before another",
         [&] { DestroyImmediate(crate->GetComponent<MeshRenderer>()); }},
        {"a light disabled", [&] { sun->SetEnabled(false); }},
        {"a light moved out of its parent", [&] { lamp->transform()->SetParent(nullptr); }},
        {"a new root with a mesh", [&] { Make("Barrel")->AddComponent<MeshRenderer>(); }},
        {"an object kept across loads", [&] { DontDestroyOnLoad(hero); }},
        {"the main camera untagged", [&] { main->tag = "Untagged"; }},
        {"a root of the other scene destroyed", [&] { DestroyImmediate(post); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        ExpectAsWalked(what);
    }
}

// Headless runs never collect, so the lists close their holes as components leave; the survivors
// keep their entries and are drawn as before.
TEST_F(RenderListsTest, ManyLeavingBetweenCollectsKeepTheRestInOrder) {
    std::vector<GameObject*> made;
    for (int i = 0; i < 300; ++i) made.push_back(Make("Box"));
    for (GameObject* g : made) g->AddComponent<MeshRenderer>();
    ExpectAsWalked("made");
    // The even indexes go and their pointers in made must not be used again, so the later loop and
    // the index 299 keep to the odd ones.
    for (size_t i = 0; i < made.size(); i += 2) DestroyImmediate(made[i]);
    // Read before the next collect, so the 150 must come from the removals themselves: 300 made,
    // half destroyed.
    EXPECT_EQ(lists->count(RenderLists::List::Mesh), 150u);
    ExpectAsWalked("every other one destroyed");
    for (size_t i = 1; i < made.size(); i += 2)
        made[i]->GetComponent<MeshRenderer>()->SetEnabled(false);
    // Disabled meshes leave the count too, though their objects and components still exist.
    EXPECT_EQ(lists->count(RenderLists::List::Mesh), 0u);
    made[299]->GetComponent<MeshRenderer>()->SetEnabled(true);
    ExpectAsWalked("one enabled again");
}

}  // namespace render_lists_test
