// The rotation tween: still until enabled, then from its start to its end and, swinging, back.

#include "platform/anim/tween.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/world_fixture.h"

namespace anim_tween_test {
namespace {

class Tween : public testing_support::WorldTest {
  protected:
    float Angle() { return Obj("/Gate")->transform()->localEulerAngles().y; }
};

TEST_F(Tween, EnablingSwingsFromTheStartToTheEndAndBack) {
    for (bool pingPong : {true, false}) {
        SCOPED_TRACE(pingPong);
        // Doubled braces are fmt's escape for a single one; the lone {} takes pingPong as true or
        // false, which is valid JSON as it stands.
        LoadSceneJson("Yard", fmt::format(R"({{"name": "Yard", "objects": [
          {{"name": "Gate", "rotation": [0, 30, 0], "components": [
            {{"type": "RotationTween", "enabled": false, "from": [0, 0, 0], "to": [0, 80, 0],
             "duration": 2, "pingPong": {}}}]}}]}})",
                                          pingPong));
        Seconds(1.f);
        EXPECT_NEAR(Angle(), 30.f, 1e-3f);  // waits to be enabled
        Obj("/Gate")->GetComponent<engine::RotationTween>()->SetEnabled(true);
        // No frame runs between SetEnabled and this check, so enabling itself must put the gate at
        // "from".
        EXPECT_NEAR(Angle(), 0.f, 1e-3f);
        Seconds(1.f);
        // Half of the 2 s duration: 80 * 1 / 2 = 40.
        EXPECT_NEAR(Angle(), 40.f, 1.f);
        Seconds(1.f);
        EXPECT_NEAR(Angle(), 80.f, 1.f);
        Seconds(1.f);
        // At 3 s the swinging gate is 1 s into its way back, 80 - 40 = 40; the other holds its
        // end.
        EXPECT_NEAR(Angle(), pingPong ? 40.f : 80.f, 1.f);
    }
}

}  // namespace
}  // namespace anim_tween_test
