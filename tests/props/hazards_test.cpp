// The corridor hazards: the sweeping blocker's turns and their one-frame pauses, the spinning
// blocker, the laser mine's arming and single shots, and the hammer's contacts.

#include "props/hazards.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/anim/tween.h"
#include "platform/physics/physics.h"
#include "support/world_fixture.h"

namespace props_hazard_test {
namespace {

using engine::GameObject;

class Hazards : public testing_support::WorldTest {};

TEST_F(Hazards, TheSweepingBlockerTurnsOnlyPastFourAndStandsOneFrameAtEachTurn) {
    // The blocker covers 10 units a second, so one frame at 60 a second moves it by about 0.1667.
    const float step = 10.f / 60.f;
    const struct {
        float startX;
        bool movingUp;
        // From 3.9 the first frame reaches 4.0667, past 4. The second frame only flips the
        // direction and leaves x alone, and the third goes back to 3.9. The start at -3.9 mirrors
        // this. Starting from 0 no limit is reached, so x grows by a step each frame and the flag
        // stays false. Note that x falls while movingUp is true.
        float xs[3];  // after each of three frames
        bool upAfter;
    } kCases[] = {
        {3.9f, false, {3.9f + step, 3.9f + step, 3.9f}, true},
        {-3.9f, true, {-3.9f - step, -3.9f - step, -3.9f}, false},
        {0.f, false, {step, 2 * step, 3 * step}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.startX);
        // Doubled braces are literal ones to fmt; the two single pairs take the start position and
        // the flag, which fmt writes as true or false, just as JSON wants it.
        LoadSceneJson("Corridor", fmt::format(R"({{"name": "Corridor", "objects": [
          {{"name": "Blocker", "position": [{}, 1, 0], "components": [
            {{"type": "LaserBeamBlockerScript", "movingUp": {}}}]}}]}})",
                                              c.startX, c.movingUp));
        auto* blocker = Obj("/Blocker")->GetComponent<props::LaserBeamBlockerScript>();
        for (float x : c.xs) {
            Frames(1);
            EXPECT_NEAR(Obj("/Blocker")->transform()->position().x, x, 1e-4f);
        }
        EXPECT_EQ(blocker->movingUp, c.upAfter);
    }
}

TEST_F(Hazards, TheSpinningBlockerTurnsAboutItsOwnUpInPlace) {
    LoadSceneJson("Corridor", R"({"name": "Corridor", "objects": [
      {"name": "Blocker", "position": [1, 2, 3], "rotation": [0, 0, 90], "components": [
        {"type": "LaserMMBlockerScript"}]}]})");
    engine::Transform* t = Obj("/Blocker")->transform();
    // The scene tips the blocker by 90 degrees about z, so its own up differs from the world's. A
    // spin about the world's up would carry this vector away, and the check below would fail.
    const glm::vec3 up = t->up();
    const glm::vec3 forward = t->forward();
    Seconds(1.f);
    EXPECT_LT(glm::distance(t->up(), up), 1e-4f);
    EXPECT_LT(glm::distance(t->position(), glm::vec3(1, 2, 3)), 1e-5f);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN,
    // hence the clamp. The angle has no sign, so the direction of the turn is not checked.
    const float turned =
        glm::degrees(std::acos(std::clamp(glm::dot(t->forward(), forward), -1.f, 1.f)));
    EXPECT_NEAR(turned, 2.f, 0.05f);  // two degrees a second by default
}

TEST_F(Hazards, TheMineArmsOnceThenEachTriggerDisarmsAndFiresOneShot) {
    LoadSceneJson("Corridor", R"({"name": "Corridor", "objects": [
      {"name": "Beam", "components": [{"type": "LaserBeam", "autoFire": false}]},
      {"name": "Mine", "components": [{"type": "FireLaser_Mine", "LaserBeams": "/Beam"}]}]})");
    auto* beam = Obj("/Beam")->GetComponent<props::LaserBeam>();
    auto* mine = Obj("/Mine")->GetComponent<props::FireLaser_Mine>();
    EXPECT_FALSE(beam->lit());
    // The scene gives Beam no children, so this child of the same name is made by the component.
    EXPECT_FALSE(Obj("/Beam/Beam")->activeSelf());

    // The first call only arms: it switches autoFire on and raises count to 1, without firing a
    // single shot.
    mine->startfirelaser();
    EXPECT_TRUE(beam->autoFire);
    EXPECT_EQ(mine->count, 1);
    Seconds(1.f);
    EXPECT_TRUE(beam->lit());  // burning on its own
    // The counter covers single shots only; a second of burning by autoFire leaves it at zero.
    EXPECT_EQ(beam->shots, 0);

    // From the second call on the mine no longer arms. The first round turns autoFire off, later
    // rounds find it off already, and each adds exactly one shot while count stays at 1.
    for (int shot = 1; shot <= 3; ++shot) {
        mine->startfirelaser();
        EXPECT_FALSE(beam->autoFire);
        EXPECT_EQ(beam->shots, shot);
        EXPECT_TRUE(beam->lit());
        // The collider goes on and off together with the beam, so an unlit beam touches nothing.
        EXPECT_TRUE(Obj("/Beam")->GetComponent<engine::BoxCollider>()->enabled());
        Seconds(0.5f);  // a shot is over after its quarter second
        EXPECT_FALSE(beam->lit());
        EXPECT_FALSE(Obj("/Beam")->GetComponent<engine::BoxCollider>()->enabled());
    }
    EXPECT_EQ(mine->count, 1);
}

TEST_F(Hazards, TheHammerLogsEveryContactAndSwingsOnlyAtAGate) {
    LoadSceneJson("Yard", R"({"name": "Yard", "objects": [
      {"name": "Hammer", "active": false},
      {"name": "Picker", "components": [
        {"type": "Rigidbody", "isKinematic": true},
        {"type": "BoxCollider", "isTrigger": true},
        {"type": "RotationTween", "enabled": false},
        {"type": "PickHammer", "Hammer": "/Hammer"}]},
      {"name": "Rock", "position": [0, 10, 0], "components": [{"type": "BoxCollider"}]},
      {"name": "Gate", "tag": "opengate", "position": [0, 20, 0], "components": [
        {"type": "BoxCollider"}]}]})");
    auto* swing = Obj("/Picker")->GetComponent<engine::RotationTween>();
    // Moves an object onto the picker, lets two frames notice the contact, then takes it far away.
    // Without the second move the rock would still overlap the picker when the gate arrives.
    auto touch = [&](const char* path) {
        Obj(path)->transform()->SetPosition({0, 0, 0});
        Frames(2);
        Obj(path)->transform()->SetPosition({0, 50, 0});
        Frames(2);
    };
    touch("/Rock");
    // The logged line is the object's name, four spaces and its tag; an object without a tag in
    // the scene reads Untagged.
    EXPECT_TRUE(LogHas("Rock    Untagged"));
    EXPECT_FALSE(LogHas("OPENgATEs"));
    EXPECT_FALSE(swing->enabled());
    Seconds(3.f);
    EXPECT_TRUE(Obj("/Hammer")->activeSelf());  // shown three seconds on

    touch("/Gate");
    EXPECT_TRUE(LogHas("Gate    opengate"));
    EXPECT_TRUE(LogHas("OPENgATEs"));
    EXPECT_TRUE(swing->enabled());
    // The rock has already left the hammer shown, so finding it hidden after this wait proves that
    // the gate's hiding took effect.
    Seconds(3.f);
    // Shown and hidden at the same moment: hidden, as it was asked for last.
    EXPECT_FALSE(Obj("/Hammer")->activeSelf());
}

}  // namespace
}  // namespace props_hazard_test
