#include "game/combat/controls.h"

#include <gtest/gtest.h>

#include "game/combat/hero_fixture.h"

namespace combat_test {
namespace {

using engine::Input;

// A source that hands out whatever the test put in `next`, presses for one frame only.
struct ScriptedHand : game::ControlsSource {
    game::ControlsValue next;
    int fills = 0;
    void Fill(game::ControlsValue& out) override {
        out = next;
        ++fills;
        for (game::ControlButton* b :
             {&next.jump, &next.punch, &next.kick, &next.fly, &next.transform})
            b->pressed = false;
    }
};

// A source in use drives the hero, its camera and its strikes, and the devices are not heard
// meanwhile; giving the devices back makes the keys work again.
TEST_F(HeroTest, ASourceInUseDrivesTheHeroInPlaceOfTheDevices) {
    LoadHero();
    Frames(2);
    ScriptedHand hand;
    game::HeroControls::Use(&hand);
    const uint64_t from = engine::Time::frameCount();
    Input::SetAxis("Vertical", -1.f);  // the keys say back: not heard
    hand.next.cameraTurn.x = 1.f;      // 120 degrees a second
    Seconds(0.75f);
    EXPECT_NEAR(Cam()->GetH(), 90.f, 3.f);
    hand.next.cameraTurn.x = 0.f;
    hand.next.move.y = 1.f;
    hand.next.run = true;
    Seconds(1.f);
    EXPECT_GT(hero()->transform()->position().x, 4.f) << "forward along the turned camera";
    EXPECT_TRUE(Move()->run);
    EXPECT_EQ(static_cast<uint64_t>(hand.fills), engine::Time::frameCount() - from)
        << "one fill a frame, however many behaviours read it";

    hand.next = {};
    Seconds(0.5f);  // back to idle
    hand.next.punch.pressed = true;
    Frames(1);
    EXPECT_TRUE(LimbOn(1)) << "the source's punch is a blow";

    Seconds(1.f);
    hand.next.fly.pressed = true;
    Frames(1);
    EXPECT_TRUE(Fly()->fly);

    game::HeroControls::Use(nullptr);
    Frames(1);
    EXPECT_FLOAT_EQ(Basic()->v, -1.f) << "the keys again";
    Input::SetAxis("Vertical", 0.f);
}

// The camera reads its axes by the names its fields give them.
TEST(ControlsValue, AxesByTheCameraFieldsNames) {
    game::ControlsValue c;
    c.move = {0.25f, 0.5f};
    c.cameraTurn = {-1.f, 0.75f};
    EXPECT_FLOAT_EQ(c.Axis("Horizontal"), 0.25f);
    EXPECT_FLOAT_EQ(c.Axis("Vertical"), 0.5f);
    EXPECT_FLOAT_EQ(c.Axis("Mouse X"), -1.f);
    EXPECT_FLOAT_EQ(c.Axis("Mouse Y"), 0.75f);
    EXPECT_FLOAT_EQ(c.Axis("Jump"), 0.f);
}

}  // namespace
}  // namespace combat_test
