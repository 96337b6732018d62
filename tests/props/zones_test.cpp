// The trigger zones react to the hero only: the fire flag, the objective text, the rescue
// destination and the camera clip zone.

#include "props/zones.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/render/components.h"
#include "props/prop_hooks.h"
#include "support/world_fixture.h"

namespace props_zone_test {
namespace {

using engine::GameObject;

// A zone at the origin, the game controller, a camera, and the hero and a stranger far off.
constexpr const char* kZones = R"({"name": "Zones", "objects": [
  {"name": "GameManager", "tag": "GameController"},
  {"name": "Cam", "components": [{"type": "Camera"}]},
  {"name": "Zone", "components": [{"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true},
    ZONE]},
  {"name": "Hero", "tag": "Player", "position": [0, 0, 20], "components": [
    {"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.3}]},
  {"name": "Stranger", "tag": "Enemy", "position": [0, 0, -20], "components": [
    {"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.3}]}]})";

// Each test loads one scene with a single zone under test, moves the stranger or the hero in and
// out, and checks what the zone did. Hook reports arrive in calls as text, so one vector
// comparison checks the sender, the content, the order and the number of reports.
class Zones : public testing_support::WorldTest {
  protected:
    // Both listeners capture this and write to calls, so the subscriptions are kept in the fixture
    // with it. The object's name goes first in each entry, which shows which object the hook was
    // raised with.
    Zones() {
        subs.push_back(props::PropHooks::objectiveTextShown.Add(
            [this](GameObject& g, const std::string& text) {
                calls.push_back(g.name + ": " + text);
            }));
        subs.push_back(props::PropHooks::rescueDestinationReached.Add(
            [this](GameObject& g) { calls.push_back(g.name + ": rescue"); }));
    }
    // The search is case-sensitive, so the names "Zones" and "Zone" earlier in the scene don't
    // match and only the bare ZONE placeholder is replaced.
    void Load(const std::string& zone) {
        std::string scene = kZones;
        scene.replace(scene.find("ZONE"), 4, zone);
        LoadSceneJson("Zones", scene);
        Frames(1);
    }
    void Enter(const char* path) {
        // The origin is the middle of the 2 x 2 x 2 trigger. The frames after the move give
        // physics time to report the overlap.
        Obj(path)->transform()->SetPosition({0, 0, 0});
        Frames(2);
    }
    void Leave(const char* path) {
        // Well outside the box, which reaches only 1 unit from the origin along z.
        Obj(path)->transform()->SetPosition({0, 0, 40});
        Frames(2);
    }
    std::vector<std::string> calls;
    // Declared after calls, so destroyed before it.
    std::vector<engine::Subscription> subs;
};

TEST_F(Zones, TheFireFlagFollowsTheHeroInAndOut) {
    Load(R"({"type": "Firechecker"})");
    Enter("/Stranger");
    EXPECT_FALSE(props::Firechecker::Firecheck);
    Enter("/Hero");
    EXPECT_TRUE(props::Firechecker::Firecheck);
    // The hero is still inside here, so a stranger's exit must not clear the flag.
    Leave("/Stranger");
    EXPECT_TRUE(props::Firechecker::Firecheck);
    Leave("/Hero");
    EXPECT_FALSE(props::Firechecker::Firecheck);
}

TEST_F(Zones, TheTextZoneSendsItsTextForTheHeroOnly) {
    Load(R"({"type": "Textshower", "Text": "Find the keys"})");
    Enter("/Stranger");
    EXPECT_TRUE(calls.empty());
    Enter("/Hero");
    // The entry starts with GameManager, so the hook gets the tagged controller and not the zone
    // or the hero.
    EXPECT_EQ(calls, (std::vector<std::string>{"GameManager: Find the keys"}));
}

TEST_F(Zones, TheDestinationReportsTheHeroOnceAndGoes) {
    Load(R"({"type": "DestinationPicker"})");
    Enter("/Stranger");
    EXPECT_TRUE(calls.empty());
    // The zone must outlast the stranger's visit, or the hero would find nothing to trigger.
    EXPECT_TRUE(Obj("/Zone")->activeSelf());
    Enter("/Hero");
    EXPECT_EQ(calls, (std::vector<std::string>{"GameManager: rescue"}));
    EXPECT_FALSE(Obj("/Zone")->activeSelf());
    EXPECT_TRUE(LogHas("player"));
}

TEST_F(Zones, TheCameraZoneSetsTheFarClipByItsFlags) {
    // With both flags set outer wins, giving 100 and not 50; with neither the camera keeps its
    // 1000.
    const struct {
        bool inner, outer;
        float far;
    } kCases[] = {
        {false, false, 1000.f}, {true, false, 50.f}, {false, true, 100.f}, {true, true, 100.f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(fmt::format("inner {} outer {}", c.inner, c.outer));
        // Doubled braces are literal ones to fmt, and its bools print as true or false, which is
        // valid JSON.
        Load(fmt::format(R"({{"type": "camracontrol", "inner": {}, "outer": {}, "Camra": "/Cam"}})",
                         c.inner, c.outer));
        auto* cam = Obj("/Cam")->GetComponent<engine::Camera>();
        Enter("/Stranger");
        // Also shows that the reload gave this case a fresh camera, untouched by the clip distance
        // of the case before.
        EXPECT_EQ(cam->farClipPlane, 1000.f);
        Enter("/Hero");
        EXPECT_EQ(cam->farClipPlane, c.far);
    }
}

}  // namespace
}  // namespace props_zone_test
