#include "game/combat/hero_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "game/combat/hero_fixture.h"

namespace combat_test {
namespace {

using engine::Input;

float FlatSpeed(glm::vec3 v) {
    return std::hypot(v.x, v.z);
}

// Keys mode: W alone walks, with Run it runs, with Sprint it sprints; the ground speed is the
// animator's "Speed" times metresPerSpeed, along the camera's forward direction.
TEST_F(HeroTest, KeysWalkRunAndSprintAtTheirSpeeds) {
    struct Case {
        const char* name;
        float v;
        bool run, sprint;
        float speed;
    };
    const Case cases[] = {
        {"still", 0.f, false, false, 0.f},
        {"walk", 1.f, false, false, 0.15f},
        {"run", 1.f, true, false, 1.0f},
        {"sprint", 1.f, false, true, 2.0f},
        {"sprint beats run", 1.f, true, true, 2.0f},
        {"back", -1.f, false, false, 0.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHero();
        Frames(2);
        Input::SetAxis("Vertical", c.v);
        Input::SetButton("Run", c.run);
        Input::SetButton("Sprint", c.sprint);
        Seconds(1.f);
        EXPECT_NEAR(Anim()->GetFloat("Speed"), c.speed, 0.02f);
        EXPECT_NEAR(FlatSpeed(Body()->velocity()), c.speed * Move()->metresPerSpeed, 0.3f);
        const glm::vec3 p = hero()->transform()->position();
        EXPECT_NEAR(p.x, 0.f, 0.05f);
        // At least most of a second at full speed, the way the input points.
        EXPECT_GT(p.z * c.v, c.speed * Move()->metresPerSpeed * 0.7f - 0.01f);
        EXPECT_NEAR(p.y, 0.f, 0.05f) << "stays on the floor";
        Input::SetAxis("Vertical", 0.f);
        Input::SetButton("Run", false);
        Input::SetButton("Sprint", false);
    }
}

// Turning the camera turns the way "forward" goes, and the hero turns to face it.
TEST_F(HeroTest, HeroMovesRelativeToTheCameraAndFacesItsWay) {
    LoadHero();
    Frames(2);
    Input::SetAxis("Mouse X", 1.f);  // 120 degrees a second
    Seconds(0.75f);
    Input::SetAxis("Mouse X", 0.f);
    EXPECT_NEAR(Cam()->GetH(), 90.f, 3.f);
    Input::SetAxis("Vertical", 1.f);
    Input::SetButton("Run", true);
    Seconds(1.f);
    const glm::vec3 p = hero()->transform()->position();
    EXPECT_GT(p.x, 4.f);
    EXPECT_NEAR(p.z, 0.f, 0.5f);
    const glm::vec3 f = hero()->transform()->forward();
    EXPECT_NEAR(f.x, 1.f, 0.02f);
    // Strafing keeps facing the camera's way.
    Input::SetAxis("Vertical", 0.f);
    Input::SetAxis("Horizontal", -1.f);
    Seconds(0.5f);
    EXPECT_NEAR(hero()->transform()->forward().x, 1.f, 0.02f);
    EXPECT_GT(hero()->transform()->position().z, 1.f) << "left of +x is +z";
}

TEST_F(HeroTest, TouchButtonsAndTheSwitchedOffJoystick) {
    LoadHero(/*touch=*/true);
    Frames(2);
    // The sprint button alone is full forward input.
    Basic()->onsprintbtdown();
    Seconds(1.f);
    EXPECT_TRUE(Basic()->IsSprinting());
    EXPECT_NEAR(Anim()->GetFloat("Speed"), 2.f, 0.02f);
    EXPECT_GT(hero()->transform()->position().z, 5.f);
    // Joystick off: no movement and "Speed" held at 0 while the ground mode is current.
    Basic()->offjoystickinput = true;
    Seconds(0.5f);
    const glm::vec3 before = hero()->transform()->position();
    Seconds(0.5f);
    EXPECT_TRUE(Basic()->IsCurrentBehaviour(Move()->GetBehaviourCode()));
    EXPECT_FLOAT_EQ(Anim()->GetFloat("Speed"), 0.f);
    EXPECT_NEAR(glm::length(hero()->transform()->position() - before), 0.f, 0.01f);
    Basic()->onsprintbtup();
    Basic()->offjoystickinput = false;
    // The run button runs with the stick at rest? It holds `run`; a push forward then runs.
    Move()->onrunbtdown();
    Frames(1);
    EXPECT_TRUE(Move()->run);
    Move()->onrunbtup();
    Frames(1);
    EXPECT_FALSE(Move()->run);
}

TEST_F(HeroTest, JumpsOnlyFromTheGroundAndLandsAgain) {
    LoadHero();
    Frames(2);
    Input::SetAxis("Vertical", 1.f);
    Input::SetButton("Jump", true);
    Frames(1);
    Input::SetButton("Jump", false);
    float top = 0.f;
    bool jumpSeen = false;
    for (int i = 0; i < 60 && Body()->velocity().y >= 0.f; ++i) {
        Frames(1);
        top = std::max(top, hero()->transform()->position().y);
        jumpSeen = jumpSeen || Anim()->GetBool("Jump");
    }
    EXPECT_TRUE(jumpSeen);
    EXPECT_GT(top, 1.f);
    // Falling: the jump is over, and in the air the jump button asks for nothing.
    Frames(2);
    ASSERT_GT(hero()->transform()->position().y, 0.3f);
    ASSERT_FALSE(Basic()->IsGrounded());
    EXPECT_FALSE(Anim()->GetBool("Jump"));
    EXPECT_FALSE(Move()->jump);
    Move()->onjumpbt();
    EXPECT_FALSE(Move()->jump);
    Seconds(2.f);
    EXPECT_NEAR(hero()->transform()->position().y, 0.f, 0.05f);
    EXPECT_FALSE(Anim()->GetBool("Jump"));
    EXPECT_TRUE(Anim()->GetBool("Grounded"));
}

// Punch and kick switch on the odd or the even limb colliders for 0.7 s, from the idle states
// only; the keys' kick only from "Idle".
TEST_F(HeroTest, StrikesSwitchTheirLimbsOnFromIdleOnly) {
    LoadHero();
    Frames(2);
    Input::SetButton("Kick", true);
    Frames(1);
    Input::SetButton("Kick", false);
    const int kick = Anim()->GetInteger("Kick");
    EXPECT_TRUE(kick == 1 || kick == 2) << kick;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(LimbOn(i), i % 2 == 0) << i;
    Seconds(0.3f);
    EXPECT_NE(State(), "Idle");
    Input::SetButton("Punch", true);  // mid-kick: refused
    Frames(1);
    Input::SetButton("Punch", false);
    EXPECT_EQ(Anim()->GetInteger("Punch"), 0);
    Seconds(0.45f);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(LimbOn(i)) << i;
    EXPECT_EQ(Anim()->GetInteger("Kick"), 0);

    Seconds(1.f);
    ASSERT_EQ(State(), "Idle");
    Basic()->onpunchbtn();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(LimbOn(i), i % 2 == 1) << i;

    // "Idle 1" (the big form) takes the buttons but not the kick key.
    Seconds(1.5f);
    Anim()->Play("Idle 1");
    Frames(1);
    Input::SetButton("Kick", true);
    Frames(1);
    Input::SetButton("Kick", false);
    EXPECT_EQ(Anim()->GetInteger("Kick"), 0);
    Basic()->onkickbtn();
    EXPECT_NE(Anim()->GetInteger("Kick"), 0);
}

TEST_F(HeroTest, KickModeFollowsTheStraightKickState) {
    LoadHero();
    Frames(2);
    EXPECT_FALSE(game::BasicBehaviour::kick_mode);
    Anim()->Play("KB_p_MidKickStraight_R");
    Frames(1);
    EXPECT_TRUE(game::BasicBehaviour::kick_mode);
    Seconds(1.2f);
    EXPECT_FALSE(game::BasicBehaviour::kick_mode);
}

TEST_F(HeroTest, FlyKeyTogglesFlightAlongTheCameraAndBack) {
    LoadHero();
    Frames(2);
    Input::SetButton("Fly", true);
    Frames(1);
    Input::SetButton("Fly", false);
    EXPECT_TRUE(Fly()->fly);
    EXPECT_TRUE(Basic()->IsCurrentBehaviour(Fly()->GetBehaviourCode()));
    EXPECT_FALSE(Body()->useGravity);
    Frames(1);
    EXPECT_TRUE(Anim()->GetBool("Fly"));
    // Looking up and pushing forward climbs.
    Input::SetAxis("Mouse Y", 1.f);
    Seconds(1.f);
    Input::SetAxis("Mouse Y", 0.f);
    EXPECT_GT(Cam()->GetV(), 40.f) << "flight allows up to 60 degrees";
    Input::SetAxis("Vertical", 1.f);
    Seconds(1.f);
    Input::SetAxis("Vertical", 0.f);
    const glm::vec3 p = hero()->transform()->position();
    EXPECT_GT(p.y, 2.f);
    EXPECT_GT(p.z, 2.f);
    // Hovering: no fall with gravity off.
    Seconds(1.f);
    EXPECT_NEAR(hero()->transform()->position().y, p.y, 0.2f);
    Input::SetButton("Fly", true);
    Frames(1);
    Input::SetButton("Fly", false);
    EXPECT_FALSE(Fly()->fly);
    EXPECT_TRUE(Basic()->IsCurrentBehaviour(Move()->GetBehaviourCode()));
    Seconds(2.f);
    EXPECT_NEAR(hero()->transform()->position().y, 0.f, 0.05f) << "falls back to the floor";
}

// The fly button raises the hero for 2 s and drains stamina while held; letting go recharges
// and cancels a toggle not yet taken.
TEST_F(HeroTest, FlyButtonRisesForTwoSecondsAndDrivesTheStaminaOrder) {
    LoadHero(/*touch=*/true);
    Frames(2);
    Fly()->flybtndown();
    EXPECT_FALSE(Stamina()->get_staminarate());
    Frames(1);
    EXPECT_TRUE(Fly()->fly);
    Seconds(2.5f);  // stamina lasts 3 s
    EXPECT_FALSE(Fly()->goupcheck);
    EXPECT_NEAR(hero()->transform()->position().y, 2.f, 0.15f);
    Fly()->flybtnup();
    EXPECT_TRUE(Stamina()->get_staminarate());
    Fly()->flybtndown();
    Fly()->flybtnup();  // before the next frame: the toggle is cancelled
    Frames(1);
    EXPECT_TRUE(Fly()->fly);
}

TEST_F(HeroTest, OrbitCameraStaysInFrontOfWalls) {
    for (bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "wall behind the hero" : "open floor");
        LoadHero(false, wall);
        Frames(3);
        const glm::vec3 cam = Obj("/Main Camera")->transform()->position();
        EXPECT_EQ(Cam()->blocked(), wall);
        if (wall) {
            EXPECT_GT(cam.z, -2.3f) << "in front of the wall at z -2.5 (its face at -2.3)";
        } else {
            EXPECT_LT(cam.z, -3.5f);
        }
        EXPECT_GT(cam.y, 1.7f) << "above the hero's shoulders";
        // The hero's own capsule never blocks the view.
        const glm::vec3 fwd = Obj("/Main Camera")->transform()->forward();
        EXPECT_GT(fwd.z, 0.9f);
    }
}

// Backed right against a wall the camera does not come into the hero's head: it rises and
// looks down on him over a low wall, but never steeper than its limit; over a wall too high for
// that the point it looks at goes up over his head instead. Once the wall is gone the player's
// own view comes back.
TEST_F(HeroTest, OrbitCameraRisesOverAWallNoSteeperThanItsLimit) {
    LoadHero(false, true);
    const glm::vec3 head = Obj("/Hero")->transform()->position() + glm::vec3(0.f, 1.5f, 0.f);
    engine::Transform* cam = Obj("/Main Camera")->transform();
    const float limit = -std::sin(glm::radians(Cam()->maxWallLookDown)) - 0.01f;
    auto clearOver = [&](float top) {
        EXPECT_GT(glm::distance(cam->position(), head), Cam()->minClearDistance);
        EXPECT_GT(cam->position().y, top) << "over the wall's top";
        EXPECT_LT(cam->forward().y, -0.5f) << "looking down on him";
        EXPECT_GE(cam->forward().y, limit) << "not straight down";
    };
    // Its face 0.7 behind the hero, its top at 2.5.
    Obj("/Wall")->transform()->SetPosition({0.f, 1.f, -0.9f});
    Frames(3);
    clearOver(2.5f);
    // As high as the yard's walls.
    Obj("/Wall")->transform()->SetLocalScale({1.f, 1.5f, 1.f});
    Obj("/Wall")->transform()->SetPosition({0.f, 2.25f, -0.9f});
    Frames(3);
    clearOver(4.5f);
    Obj("/Wall")->SetActive(false);
    Seconds(1.5f);
    EXPECT_NEAR(cam->forward().y, -std::sin(glm::radians(-Cam()->startVerticalAngle)), 0.02f);
    EXPECT_LT(cam->position().y, 3.f) << "the raised view comes down again";
}

// The big form stands taller: the view pulls back and up by as much, and comes back after.
TEST_F(HeroTest, OrbitCameraPullsBackForTheBigForm) {
    LoadHero();
    Frames(3);
    const glm::vec3 hero = Obj("/Hero")->transform()->position();
    auto distance = [&] {
        return glm::distance(Obj("/Main Camera")->transform()->position(), hero);
    };
    const float normal = distance();
    Anim()->SetBool("Hulk", true);
    Seconds(1.f);
    EXPECT_NEAR(distance(), normal * Cam()->bigFormScale, 0.1f);
    Anim()->SetBool("Hulk", false);
    Seconds(1.f);
    EXPECT_NEAR(distance(), normal, 0.1f);
}

TEST_F(HeroTest, SprintWidensTheViewAndLettingGoNarrowsIt) {
    LoadHero();
    Frames(2);
    auto fov = [this] { return Obj("/Main Camera")->GetComponent<engine::Camera>()->fieldOfView; };
    Input::SetAxis("Vertical", 1.f);
    Input::SetButton("Sprint", true);
    Seconds(1.f);
    EXPECT_NEAR(fov(), 100.f, 1.f);
    Input::SetButton("Sprint", false);
    Seconds(1.f);
    EXPECT_NEAR(fov(), 60.f, 1.f);
    // Sprint held standing still is no sprint.
    Input::SetAxis("Vertical", 0.f);
    Input::SetButton("Sprint", true);
    Seconds(1.f);
    EXPECT_NEAR(fov(), 60.f, 1.f);
}

TEST_F(HeroTest, WithoutACurrentModeTheHeroTurnsBackToItsLastDirection) {
    LoadHero();
    Frames(2);
    Move()->SetEnabled(false);
    Fly()->SetEnabled(false);
    Basic()->lastDirection = {1.f, 0.f, 0.f};
    Seconds(2.f);
    EXPECT_TRUE(LogHas("direction"));
    EXPECT_NEAR(hero()->transform()->forward().x, 1.f, 0.02f);
    EXPECT_TRUE(Body()->useGravity);
}

}  // namespace
}  // namespace combat_test
