// The facing checker, the tutorial demonstration and the gameplay-scene marker.

#include "game/mission/level_flow.h"

#include <gtest/gtest.h>

#include "game/mission/mission_fixture.h"
#include "platform/anim/animator.h"

namespace mission_test {
namespace {

using game::PositionChecker;

// Checks the sign of the value and not its size, so a change of scaling in getfacing passes while
// swapped arguments or a flipped direction do not. `a` is left where Create puts it, and b's
// position is set to the bare offset.
TEST_F(MissionTest, FacingIsTheDotOfTheOffsetWithTheForwardDirection) {
    engine::GameObject* a = engine::GameObject::Create("A");
    engine::GameObject* b = engine::GameObject::Create("B");
    const glm::vec3 fwd = a->transform()->forward();
    const glm::vec3 side = a->transform()->right();
    struct Case {
        glm::vec3 offset;
        int sign;
    } cases[] = {{fwd * 3.f, 1}, {-fwd * 2.f, -1}, {side * 5.f, 0}};
    for (const Case& c : cases) {
        b->transform()->SetPosition(c.offset);
        const float f = PositionChecker::getfacing(a->transform(), b->transform());
        // Straight to the side the dot product is zero up to rounding, so this case needs a
        // tolerance; a comparison of signs would turn on a stray last bit.
        if (c.sign == 0)
            EXPECT_NEAR(f, 0.f, 1e-5f);
        else
            EXPECT_EQ(f > 0.f ? 1 : -1, c.sign) << f;
    }
}

TEST_F(MissionTest, PositionCheckerLogsWhoFacesWhom) {
    engine::GameObject* enemy = engine::GameObject::Create("Enemy");
    engine::GameObject* player = engine::GameObject::Create("Player");
    auto* checker = player->AddComponent<PositionChecker>();
    checker->target = enemy->transform();
    const glm::vec3 fwd = player->transform()->forward();
    struct Case {
        glm::vec3 enemyAt;
        float enemyTurn;  // degrees about y
        std::vector<std::string> lines;
    } cases[] = {
        {fwd * 4.f, 180.f, {"Player is facing", "enemy is facing"}},
        {fwd * 4.f, 0.f, {"Player is facing", "enemy is not facing"}},
        {-fwd * 4.f, 0.f, {"player is not facing"}},
        {player->transform()->right() * 4.f, 0.f, {"player is not facing"}},
    };
    // With the enemy 4 ahead, a turn of 180 makes it look back at the player and a turn of 0 makes
    // it look the same way as the player, hence "not facing". Behind or exactly beside the player,
    // a single line is expected and the enemy's own direction is not reported.
    for (const Case& c : cases) {
        enemy->transform()->SetPosition(c.enemyAt);
        enemy->transform()->SetEulerAngles({0.f, c.enemyTurn, 0.f});
        // Cleared after the enemy is placed and just before the single frame, so the comparison
        // sees that frame's lines and none from the previous case.
        engine::Log::Clear();
        Frames(1);
        EXPECT_EQ(LogTexts(), c.lines);
    }
}

TEST_F(MissionTest, TutorialPlaysThePickUpAndAttachesTheModel) {
    engine::GameObject* carrier = engine::GameObject::Create("Carrier");
    carrier->transform()->SetLocalPosition({1.f, 2.f, 3.f});
    carrier->transform()->SetLocalEulerAngles({0.f, 90.f, 0.f});
    engine::GameObject* model = engine::GameObject::Create("Model");
    auto* anim = model->AddComponent<engine::Animator>();
    anim->controller = "RescueNPC";
    // During a cross-fade the state being entered is still the next one, so both are asked;
    // looking at the current state alone would notice the clip late.
    auto pickingUp = [anim] {
        return anim->GetCurrentAnimatorStateInfo(0).IsName("Pick up") ||
               anim->GetNextAnimatorStateInfo(0).IsName("Pick up");
    };
    engine::GameObject* holder = engine::GameObject::Create("Tutorial");
    auto* tutorial = holder->AddComponent<game::Playtutorial>();
    tutorial->player = carrier;
    tutorial->player1 = model;

    // The steps add up to 3.95, 4.05, 6.55 and 6.65 s: the clip has to begin between the first two
    // and the model has to be attached between the last two.
    Seconds(3.95f);
    EXPECT_FALSE(pickingUp());
    Seconds(0.1f);
    EXPECT_TRUE(pickingUp());
    Seconds(2.5f);
    EXPECT_EQ(model->transform()->parent(), nullptr);
    Seconds(0.1f);
    EXPECT_EQ(model->transform()->parent(), carrier->transform());
    // The model ends at the carrier's own position and turn, so attaching must leave no offset
    // between them, wherever the model stood before.
    const glm::vec3 p = model->transform()->position();
    EXPECT_NEAR(p.x, 1.f, 1e-4f);
    EXPECT_NEAR(p.y, 2.f, 1e-4f);
    EXPECT_NEAR(p.z, 3.f, 1e-4f);
    EXPECT_NEAR(model->transform()->eulerAngles().y, 90.f, 1e-3f);
}

TEST_F(MissionTest, GameplaySceneMarkerRestoresNormalTime) {
    // Starts from a stopped clock, as a pause would leave it; the marker has to act within one
    // frame even though no game time passes.
    world.SetTimeScale(0.f);
    engine::GameObject::Create("Marker")->AddComponent<game::GamePlayScene>();
    Frames(1);
    EXPECT_EQ(world.clock.timeScale, 1.f);
}

}  // namespace
}  // namespace mission_test
