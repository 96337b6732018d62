// The laser beam on the real physics: its trigger spans the drawn beam and reports the hero
// touching it once, and nothing else.

#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "props/weapons.h"
#include "support/world_fixture.h"

namespace props_test {
namespace {

constexpr const char* kCorridor = R"({"name": "Corridor", "objects": [
  {"name": "Beam", "position": [0, 1, 0], "rotation": [0, 90, 0],
   "components": [{"type": "LaserBeam", "length": 6}]},
  {"name": "Hero", "tag": "Player", "position": [3, 1, 5], "components": [
    {"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.3}]},
  {"name": "Crate", "position": [3, 1, -5], "components": [
    {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}]}]})";

class Laser : public testing_support::WorldTest {};

TEST_F(Laser, TheHeroTouchingTheBeamRaisesItOnceAndOtherThingsNever) {
    LoadSceneJson("Corridor", kCorridor);
    auto* beam = Obj("/Beam")->GetComponent<props::LaserBeam>();
    int touches = 0;
    beam->onTouch.AddListener([&] { ++touches; });
    // Drawn along the object's forward (+x here), as long as its trigger.
    const engine::Bounds b = Obj("/Beam")->GetComponent<engine::BoxCollider>()->bounds();
    EXPECT_NEAR(b.min().x, 0.f, 0.01f);
    EXPECT_NEAR(b.max().x, 6.f, 0.01f);
    ASSERT_NE(Obj("/Beam/Beam")->GetComponent<engine::MeshRenderer>(), nullptr);
    ASSERT_NE(Obj("/Beam/Beam")->GetComponent<engine::Light>(), nullptr);

    Obj("/Crate")->transform()->SetPosition({3, 1, 0});
    Frames(3);
    EXPECT_EQ(touches, 0);
    for (int pass = 0; pass < 2; ++pass) {
        Obj("/Hero")->transform()->SetPosition({3, 1, 0});
        Frames(3);
        Obj("/Hero")->transform()->SetPosition({3, 1, 5});
        Frames(3);
    }
    EXPECT_EQ(touches, 1);
    Obj("/Hero")->transform()->SetPosition({7, 1, 0});  // beyond its end
    beam->touched = false;
    Frames(3);
    EXPECT_EQ(touches, 1);
}

}  // namespace
}  // namespace props_test
