/*
 * Checks that UiLists, which keeps track of widgets by kind, lays them out exactly as a full walk
 * of the object trees would. The fixture turns both sources into the same flat records of path,
 * rectangle and scale, so that they can be compared directly. One test drives a loaded scene
 * through a chain of changes and compares after each. The other counts list entries as widgets are
 * deactivated and destroyed. Both read the lists through UiLists::Current() once a scene has been
 * loaded.
 */
#include "platform/ui/ui_lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/widgets.h"
#include "support/world_fixture.h"

namespace engine {
namespace {

using testing_support::WorldTest;

class UiListsTest : public WorldTest {
  protected:
    struct Seen {
        std::string path;
        float x, y, width, height, scale;
        // The floats are compared without tolerance, so the lists must arrive at the very same
        // rectangles and scales as the walk, not merely close ones.
        bool operator==(const Seen&) const = default;
    };
    // GoogleTest prints a failed comparison through this operator. It is found by
    // argument-dependent lookup because Seen is a member of the class that declares the friend.
    friend std::ostream& operator<<(std::ostream& os, const Seen& s) {
        return os << s.path << " (" << s.x << ", " << s.y << ", " << s.width << " x " << s.height
                  << " @" << s.scale << ")";
    }

    // What the walk of every tree meets that a listed widget makes worth drawing or hitting.
    static std::vector<Seen> Walked(glm::vec2 screen) {
        std::vector<Seen> out;
        ForEachInDrawOrder(screen, [&](GameObject* g, const Rect* r, float scale) {
            // The walk can pass a null rectangle, and the fields of r are read further down, so
            // such objects are dropped first.
            if (!r) return;
            // One flag for the whole object gives one record however many widgets it carries.
            // Score has two Text components and appears once, and it stays listed when only one of
            // them is disabled.
            bool listed = false;
            for (const auto& c : g->components()) {
                const auto* b = dynamic_cast<const Behaviour*>(c.get());
                // Only the component's own enabled flag is tested here; leaving out objects that
                // are not active is up to the walk.
                if (b && b->enabled() &&
                    (dynamic_cast<const Image*>(b) || dynamic_cast<const RawImage*>(b) ||
                     dynamic_cast<const Text*>(b) || dynamic_cast<const Button*>(b) ||
                     dynamic_cast<const Slider*>(b)))
                    listed = true;
            }
            if (listed)
                out.push_back({g->transform()->path(), r->x, r->y, r->width, r->height, scale});
        });
        return out;
    }
    static std::vector<Seen> Listed(glm::vec2 screen) {
        std::vector<Seen> out;
        // The order of Layout is kept as it comes, because vector equality also checks the order
        // of drawing.
        for (const UiLists::Widget& w : UiLists::Current()->Layout(screen))
            out.push_back({w.object->transform()->path(), w.rect.x, w.rect.y, w.rect.width,
                           w.rect.height, w.scale});
        return out;
    }
};

// Two canvases, one scaled, with nested panels, plain groups between widgets, a widget with
// two graphics and a panel without any.
constexpr const char* kScreen = R"({"name": "Screen", "objects": [
  {"name": "Canvas", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
      "anchorMax": [1, 1], "sizeDelta": [0, 0]},
    {"type": "CanvasScaler", "referenceResolution": [1280, 720]}], "children": [
    {"name": "Back", "components": [{"type": "Image"}, {"type": "RectTransform",
      "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -40]}]},
    {"name": "Panel", "components": [{"type": "RectTransform", "anchoredPosition": [100, 50],
      "sizeDelta": [600, 400]}], "children": [
      {"name": "Group", "children": [
        {"name": "Play", "components": [{"type": "Button"}, {"type": "Image"},
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1],
           "anchoredPosition": [80, -40], "sizeDelta": [120, 40]}], "children": [
          {"name": "Label", "components": [{"type": "Text", "text": "Play"},
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]}]}]}]},
      {"name": "Volume", "components": [{"type": "Slider"}, {"type": "RectTransform",
        "anchoredPosition": [0, -100], "sizeDelta": [300, 30]}]},
      {"name": "Hidden", "active": false, "components": [{"type": "Image"},
        {"type": "RectTransform"}]}]}]},
  {"name": "World", "children": [{"name": "Prop"}]},
  {"name": "Hud", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
      "anchorMax": [1, 1], "sizeDelta": [0, 0]}], "children": [
    {"name": "Health", "components": [{"type": "RawImage"}, {"type": "RectTransform",
      "anchorMin": [0, 1], "anchorMax": [1, 1], "sizeDelta": [-20, 30]}]},
    {"name": "Score", "components": [{"type": "Text"}, {"type": "Text"},
      {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1]}]}]}]})";

// Ok carries a Button and no graphic, so this scene also covers a widget that is listed for its
// button alone.
constexpr const char* kDialog = R"({"name": "Dialog", "objects": [
  {"name": "Dialog", "components": [{"type": "RectTransform"}], "children": [
    {"name": "Ok", "components": [{"type": "Button"}, {"type": "RectTransform"}]}]}]})";

// Each step changes the hierarchy or what is enabled as a game does; after each, the lists
// give what the walk gives, in its order, with its rectangles and scales.
TEST_F(UiListsTest, LayoutFollowsTheWalkThroughEveryKindOfChange) {
    LoadSceneJson("Screen", kScreen);
    // This only registers the second scene and keeps its index; it is loaded by a later step, on
    // top of the first.
    const int dialog = AddScene("Dialog", kDialog);
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other and cannot be reordered freely: Hidden stays shown, Health
    // stays under Canvas, and the Dialog scene must be loaded before the step that unloads it.
    const Step steps[] = {
        {"as loaded", [] {}},
        {"a panel deactivated", [&] { Obj("/Canvas/Panel")->SetActive(false); }},
        {"and activated again", [&] { Obj("/Canvas/Panel")->SetActive(true); }},
        {"an inactive widget shown", [&] { Obj("/Canvas/Panel/Hidden")->SetActive(true); }},
        {"a graphic disabled",
         [&] { Obj("/Canvas/Back")->GetComponent<Image>()->SetEnabled(false); }},
        {"one of two graphics disabled",
         [&] { Obj("/Hud/Score")->GetComponent<Text>()->SetEnabled(false); }},
        {"a sibling moved first",
         [&] { Obj("/Canvas/Panel/Volume")->transform()->SetSiblingIndex(0); }},
        {"a canvas moved after another", [&] { Obj("/Canvas")->transform()->SetSiblingIndex(2); }},
        {"a widget reparented under another canvas",
         [&] { Obj("/Hud/Health")->transform()->SetParent(Obj("/Canvas")->transform(), false); }},
        {"a widget added at run time",
         [&] {
             GameObject* g = GameObject::Create("Added");
             g->AddComponent<RectTransform>()->sizeDelta = {10, 10};
             g->AddComponent<Button>();
             // The button is added while the object still has no parent, so its place in the order
             // is settled only by this later move under Group.
             g->transform()->SetParent(Obj("/Canvas/Panel/Group")->transform(), false);
         }},
        {"a widget moved by its rectangle",
         [&] {
             // Neither the hierarchy nor any enabled state changes here, only a position, so the
             // lists must give new rectangles in an unchanged order.
             Obj("/Canvas/Panel")->GetComponent<RectTransform>()->anchoredPosition = {-30, 20};
         }},
        {"the scaler disabled",
         [&] { Obj("/Canvas")->GetComponent<CanvasScaler>()->SetEnabled(false); }},
        {"a scene loaded over it",
         [&] { ASSERT_TRUE(world.LoadScene(dialog, LoadSceneMode::Additive)); }},
        {"a widget destroyed", [&] { Destroy(Obj("/Canvas/Panel/Group/Play")); }},
        {"the scene over it unloaded", [&] { world.UnloadSceneAsync("Dialog"); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        // Destroying an object and unloading a scene need not finish within the call, so frames
        // run before the two results are compared.
        Frames(2);
        // The first size equals the scaler's reference resolution. The second is 0.625 of it
        // across and about 0.833 down, so the scaler has a mismatched shape to deal with, and a
        // layout kept from the first size would not match.
        for (glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(800, 600)}) {
            const std::vector<Seen> walked = Walked(screen);
            // Two empty results would compare equal, so this keeps the next check from passing on
            // nothing.
            EXPECT_FALSE(walked.empty());
            EXPECT_EQ(Listed(screen), walked);
        }
    }
}

TEST_F(UiListsTest, WidgetsLeaveTheirListsWhenTheyGo) {
    LoadSceneJson("Screen", kScreen);
    UiLists* lists = UiLists::Current();
    // An assertion rather than an expectation, because the pointer is dereferenced straight after.
    ASSERT_NE(lists, nullptr);
    // Back, Play, Label, Health, Score twice; the hidden image is not enabled on an active object.
    EXPECT_EQ(lists->count(UiLists::List::Graphic), 6u);
    EXPECT_EQ(lists->count(UiLists::List::Button), 1u);
    EXPECT_EQ(lists->count(UiLists::List::Slider), 1u);
    Obj("/Canvas/Panel")->SetActive(false);
    // Play's image and Label lie under Panel, which takes the count from 6 to 4. No frame runs in
    // between, so the entries must leave during SetActive itself.
    EXPECT_EQ(lists->count(UiLists::List::Graphic), 4u);
    EXPECT_EQ(lists->count(UiLists::List::Button), 0u);
    EXPECT_EQ(lists->count(UiLists::List::Slider), 0u);
    Destroy(Obj("/Canvas"));
    Destroy(Obj("/Hud"));
    // The destroyed canvases are counted only after a frame has passed, unlike the deactivation
    // above.
    Frames(1);
    EXPECT_EQ(lists->count(UiLists::List::Graphic), 0u);
    EXPECT_TRUE(lists->Layout({1280, 720}).empty());
    // Many widgets made and destroyed between layouts leave no entries behind.
    for (int i = 0; i < 300; ++i) {
        GameObject* g = GameObject::Create("Temp");
        g->AddComponent<RectTransform>();
        g->AddComponent<Image>();
        // No frame or layout runs inside the loop, so all 300 objects come and go before the lists
        // are next asked for anything.
        Destroy(g);
    }
    Frames(1);
    EXPECT_EQ(lists->count(UiLists::List::Graphic), 0u);
    EXPECT_TRUE(lists->Layout({1280, 720}).empty());
}

}  // namespace
}  // namespace engine
