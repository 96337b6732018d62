// Scene motion and decoration: the sliders' class-wide timers, the bobbing, the spinners and
// the orbit, the pointer, the sprite sheet's cells, the blinking light and the destroyed glow.

#include "props/motion.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <glm/geometric.hpp>

#include "platform/core/reflect.h"
#include "platform/render/components.h"
#include "props/decoration.h"
#include "support/world_fixture.h"

namespace props_motion_test {
namespace {

using engine::GameObject;

class Motion : public testing_support::WorldTest {
  protected:
    // The timers are static members and outlive the world of a single test, so each test starts
    // them from zero; otherwise the frame counts below would depend on which tests ran before.
    Motion() {
        props::MovementToX::t = 0.f;
        props::MovementToX1::t = 0.f;
    }
    float X(const char* path) { return Obj(path)->transform()->position().x; }
};

TEST_F(Motion, TwoSlidersOfOneClassShareItsTimerAndOnlyOneSwaps) {
    LoadSceneJson("Street", R"({"name": "Street", "objects": [
      {"name": "A", "components": [{"type": "MovementToX"}]},
      {"name": "B", "position": [0, 0, 5], "components": [{"type": "MovementToX"}]},
      {"name": "Alone", "position": [0, 0, 10], "components": [{"type": "MovementToX1"}]}]})");
    auto* a = Obj("/A")->GetComponent<props::MovementToX>();
    auto* b = Obj("/B")->GetComponent<props::MovementToX>();
    auto* alone = Obj("/Alone")->GetComponent<props::MovementToX1>();
    // The ends start as -1 and 1, so a swapped slider has them the other way round. The parameter
    // is generic because the two slider classes are separate types.
    auto swapped = [](const auto* s) { return s->min == 1.f && s->max == -1.f; };
    int framesA = 0, framesAlone = 0;
    bool onlyOne = false;
    for (int f = 1; f <= 25; ++f) {
        Frames(1);
        // Zero stands for "not seen yet", which works because frames are counted from 1. Only the
        // first frame with a swap is recorded, and in that frame exactly one of the two sliders
        // may have swapped.
        if (!framesA && (swapped(a) || swapped(b))) {
            framesA = f;
            onlyOne = swapped(a) != swapped(b);
        }
        if (!framesAlone && swapped(alone)) framesAlone = f;
    }
    // 3 a second at 60 frames: twenty frames alone, ten for a shared timer.
    EXPECT_NEAR(framesA, 10, 1);
    // One slider adds 3/60 = 0.05 a frame and needs 20 frames to reach 1; two adding to the same
    // timer make 0.1 a frame and need 10. A frame either way is allowed for rounding in the sum.
    EXPECT_NEAR(framesAlone, 20, 1);
    EXPECT_TRUE(onlyOne);
    // Each end stays on its own line; z and y untouched.
    EXPECT_EQ(Obj("/B")->transform()->position().z, 5.f);
    EXPECT_GE(X("/A"), -1.f);
    EXPECT_LE(X("/A"), 1.f);
    // Reflection must read the live static variable, so the value found by name is compared with
    // the variable after the frames have changed it.
    EXPECT_EQ(engine::Registry::Get().FindStatic("MovementToX.t")->get(),
              engine::Arg(props::MovementToX::t));
}

TEST_F(Motion, TheBobberRisesForTwoSecondsAndFallsForTwo) {
    LoadSceneJson("Street", R"({"name": "Street", "objects": [
      {"name": "Bob", "position": [3, 0, 4], "components": [{"type": "MovementToY"}]}]})");
    // One sweep between -1 and 1 takes two seconds, so the object is half way up at one second, at
    // the top at two, at the bottom at four, and the pattern repeats every four seconds.
    const float kExpected[] = {0.f, 1.f, 0.f, -1.f, 0.f};  // at 1, 2, 3, 4 and 5 s
    for (float y : kExpected) {
        Seconds(1.f);
        EXPECT_NEAR(Obj("/Bob")->transform()->position().y, y, 0.05f);
    }
    EXPECT_EQ(Obj("/Bob")->transform()->position().x, 3.f);
    // With length 1 the value climbs to 1, is back at 0 when the input reaches 2, and has climbed
    // to 0.5 again at 2.5. A zero length gives 0 instead of dividing by it.
    EXPECT_EQ(props::PingPong(2.5f, 1.f), 0.5f);
    EXPECT_EQ(props::PingPong(1.f, 0.f), 0.f);
}

TEST_F(Motion, SpinnersTurnAboutTheirOwnAxes) {
    const struct {
        const char* component;
        glm::vec3 axis;
    } kCases[] = {
        {R"({"type": "rotation", "RotationSpeed": 90})", {0, 0, 1}},
        {R"({"type": "Keyrotate", "RotationSpeed": 90})", {0, 1, 0}},
        {R"({"type": "ObjectRotaion"})", {0, 1, 0}},
        {R"({"type": "Carrotate", "speed": 1.5})", {0, 1, 0}},  // 60 frames of 1.5 degrees
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.component);
        LoadSceneJson("Street", fmt::format(R"({{"name": "Street", "objects": [
          {{"name": "Spin", "rotation": [90, 0, 0], "components": [{}]}}]}})",
                                            c.component));
        const glm::quat start = Obj("/Spin")->transform()->rotation();
        Frames(60);
        // Multiplying the turn on the right applies it in the object's own axes. The starting tilt
        // of 90 degrees about x makes this differ from a turn about the world's axes.
        const glm::quat expected = start * glm::angleAxis(glm::radians(90.f), c.axis);
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // dropped. A value of 0.9999 allows an error of about 1.6 degrees.
        EXPECT_GT(std::abs(glm::dot(Obj("/Spin")->transform()->rotation(), expected)), 0.9999f);
    }
}

TEST_F(Motion, TheOrbitCameraCirclesWhereItsTargetStoodAtCreation) {
    LoadSceneJson("Street", R"({"name": "Street", "objects": [
      {"name": "Statue", "position": [2, 0, 0]},
      {"name": "Cam", "position": [12, 3, 0], "components": [
        {"type": "MovementCamera", "target": "/Statue", "speedMove": 4.5}]}]})");
    Obj("/Statue")->transform()->SetPosition({50, 0, 0});  // the centre stays where it was
    Frames(60);                                            // 20 × 4.5 = 90 degrees about world up
    // The camera starts 10 along x and 3 up from the centre at (2, 0, 0). A quarter turn about up
    // carries the 10 from +x to -z and keeps the height, which gives (2, 3, -10).
    EXPECT_LT(glm::distance(Obj("/Cam")->transform()->position(), glm::vec3(2, 3, -10)), 1e-3f);
}

TEST_F(Motion, ThePointerFacesItsTarget) {
    LoadSceneJson("Street", R"({"name": "Street", "objects": [
      {"name": "Key", "position": [3, 0, 0]}, {"name": "Door", "position": [0, 0, -5]},
      {"name": "Pod", "components": [{"type": "TargetPod", "arrowTarget": "/Key"}]}]})");
    Frames(1);
    EXPECT_LT(glm::distance(Obj("/Pod")->transform()->forward(), glm::vec3(1, 0, 0)), 1e-4f);
    Obj("/Pod")->GetComponent<props::TargetPod>()->setarowtarget(Obj("/Door"));
    // The new target shows in the pointer's direction only after a frame has run.
    Frames(1);
    EXPECT_LT(glm::distance(Obj("/Pod")->transform()->forward(), glm::vec3(0, 0, -1)), 1e-4f);
}

TEST_F(Motion, TheSpriteSheetShowsTheTopRowsFourCellsTenASecond) {
    LoadSceneJson("Street", R"({"name": "Street", "objects": [
      {"name": "Sign", "components": [{"type": "MeshRenderer"}, {"type": "AnimatedMaterial"}]}]})");
    // Held by reference, so every later read sees the renderer's current material and not a copy
    // from the start.
    const engine::Material& m = Obj("/Sign")->GetComponent<engine::MeshRenderer>()->material;
    // A cell lasts 0.1 s, so reading at 0.05, 0.15 and so on keeps clear of the boundaries, where
    // rounding could pick either neighbour.
    world.Step(0.05f);  // mid-cell from here on
    for (int cell : {0, 1, 2, 3, 0, 1}) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(m.GetTextureScale("_MainTex"), glm::vec2(0.25f, 0.25f));
        // Cell 2 sits at (0.5, 0.75): the column moves by a quarter for each cell while the row
        // stays put, and after cell 3 the column returns to 0.
        EXPECT_EQ(m.GetTextureOffset("_MainTex"), glm::vec2(0.25f * cell, 0.75f));
        world.Step(0.1f);
    }
}

TEST_F(Motion, TheBlinkingLightReadsTwoTenZeroEightZero) {
    LoadSceneJson("Street", R"({"name": "Street", "objects": [
      {"name": "Lamp", "components": [{"type": "Light", "intensity": 2},
        {"type": "Flickering light Blink"}]}]})");
    auto* light = Obj("/Lamp")->GetComponent<engine::Light>();
    // Half a second of offset puts each reading in the middle of a one-second phase, away from the
    // changes.
    Seconds(0.5f);
    for (float reading : {2.f, 10.f, 0.f, 8.f, 0.f}) {
        EXPECT_EQ(light->intensity, reading);
        Seconds(1.f);
    }
}

TEST_F(Motion, TheGlowMovesTowardsTheDestroyedColourOnceSwitchedOn) {
    LoadSceneJson("Street", R"({"name": "Street", "objects": [
      {"name": "Van", "components": [
        {"type": "MeshRenderer", "material": {"color": [1, 1, 1, 1]}},
        {"type": "Change_Color", "DestroyedColor": [1, 0, 0, 1]}]}]})");
    const engine::Material& m = Obj("/Van")->GetComponent<engine::MeshRenderer>()->material;
    // Time alone must not start the change; the colour has to be exactly the scene's until
    // SetDestroyed is called.
    Seconds(0.5f);
    EXPECT_EQ(m.color, engine::Color(1, 1, 1, 1));
    Obj("/Van")->GetComponent<props::Change_Color>()->SetDestroyed();
    Seconds(2.f);
    // Red is 1 in both colours and must not drift. Green and blue head from 1 to 0 and need only
    // be under 0.05 after two seconds, so the fade does not have to be finished.
    EXPECT_EQ(m.color.r, 1.f);
    EXPECT_LT(m.color.g, 0.05f);
    EXPECT_LT(m.color.b, 0.05f);
}

}  // namespace
}  // namespace props_motion_test
