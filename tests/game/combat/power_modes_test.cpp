#include "game/combat/power_modes.h"

#include <gtest/gtest.h>

#include "game/combat/hero_fixture.h"
#include "platform/render/components.h"

namespace combat_test {
namespace {

using game::HulkTransformManager;

// Frames until `done` holds, at most `limit`; -1 when it never does.
template <class F>
int FramesUntil(HeroTest& t, int limit, F done, void (HeroTest::*step)(int)) {
    for (int i = 1; i <= limit; ++i) {
        (t.*step)(1);
        if (done()) return i;
    }
    return -1;
}

class PowerTest : public HeroTest {
  protected:
    int Until(int limit, const std::function<bool()>& done) {
        return FramesUntil(*this, limit, done, &PowerTest::Frames);
    }
    bool Shown(const char* path) { return Obj(path)->activeSelf(); }
};

// One row per character: the one button offered when full, the big form it turns into and the
// run speed there.
TEST_F(PowerTest, EachCharacterGetsItsButtonFormAndSpeed) {
    struct Case {
        int horse;
        const char* button;  // nullptr: none
        const char* form;
        const char* avatar;
        float runSpeed;
    };
    const Case cases[] = {
        {0, "/Canvas/BtnHulk", "/Hero/BigHulk", "hulk", 0.5f},
        {1, "/Canvas/BtnPanther", "/Hero/BigPanther", "panther", 0.7f},
        {2, "/Canvas/BtnAnt", "/Hero/BigAnt", "ant", 0.7f},
        {3, "/Canvas/BtnHulk123", "/Hero/BigHulk123", "hulk123", 0.7f},
        {4, nullptr, nullptr, nullptr, 1.0f},
    };
    const char* buttons[] = {"/Canvas/BtnHulk", "/Canvas/BtnPanther", "/Canvas/BtnAnt",
                             "/Canvas/BtnHulk123"};
    const char* forms[] = {"/Hero/BigHulk", "/Hero/BigPanther", "/Hero/BigAnt", "/Hero/BigHulk123"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.horse);
        LoadHero(false, false, c.horse);
        Bar("Power")->SetFillAmount(0.5f);
        Frames(2);
        for (const char* b : buttons) EXPECT_FALSE(Shown(b)) << b;
        Bar("Power")->SetFillAmount(1.f);
        Frames(1);
        for (const char* b : buttons)
            EXPECT_EQ(Shown(b), c.button && std::string(b) == c.button) << b;
        Power()->playertransformbighulk();
        if (!c.button) {
            EXPECT_FALSE(HulkTransformManager::isHulk);
            continue;
        }
        EXPECT_FALSE(Shown(c.button));
        EXPECT_TRUE(HulkTransformManager::isHulk) << "big form counts from the press";
        Seconds(0.2f);
        EXPECT_EQ(State(), "Firethrow");
        Seconds(1.7f);
        EXPECT_TRUE(Shown("/Hero/Normal"));
        Seconds(0.2f);
        EXPECT_FALSE(Shown("/Hero/Normal"));
        for (const char* f : forms) EXPECT_EQ(Shown(f), std::string(f) == c.form) << f;
        EXPECT_EQ(Anim()->avatar.name, c.avatar);
        EXPECT_TRUE(Anim()->GetBool("Hulk"));
        EXPECT_FLOAT_EQ(Move()->walkSpeed, 0.15f);
        EXPECT_FLOAT_EQ(Move()->runSpeed, c.runSpeed);
    }
}

// The meter drains from 1 to 0.05 in about 475 frames, the turn back takes 2.5 s, and the meter
// charges from about 0.05 to full in about 380 frames, counting during the turn back.
TEST_F(PowerTest, MeterDrainsTurnsBackAndChargesAtItsFrameRates) {
    LoadHero(false, false, 0);
    Obj("/Hero/Fire")->SetActive(true);
    Frames(2);
    Power()->playertransformbighulk();
    const int drained = Until(600, [] { return !HulkTransformManager::isHulk; });
    EXPECT_NEAR(drained, 475, 2);
    EXPECT_NEAR(Bar("Power")->fillAmount(), 0.05f, 0.003f);
    const int full = Until(600, [this] { return Bar("Power")->fillAmount() >= 1.f; });
    EXPECT_NEAR(full, 380, 2);
    // The turn back ended 2.5 s (150 frames) after it began.
    EXPECT_FALSE(Shown("/Hero/BigHulk"));
    EXPECT_TRUE(Shown("/Hero/Normal"));
    EXPECT_FALSE(Shown("/Hero/Fire")) << "the fire-throw effect is put out";
    EXPECT_EQ(Anim()->avatar.name, "hero");
    EXPECT_FALSE(Anim()->GetBool("Hulk"));
    EXPECT_FLOAT_EQ(Move()->runSpeed, 0.7f);
    EXPECT_TRUE(Shown("/Canvas/BtnHulk"));
}

TEST_F(PowerTest, TurningBackOnlyFromTheBigForm) {
    LoadHero();
    Frames(2);
    Power()->playertransformation();
    Frames(1);
    EXPECT_NE(State(), "Firethrow");
    Seconds(3.f);
    EXPECT_TRUE(Shown("/Hero/Normal"));
    EXPECT_FLOAT_EQ(Move()->runSpeed, 1.0f) << "no turn back ran";
}

// Stamina drains about 180 frames in flight, then the notice shows for 3 s, the hero leaves
// flight and the meter refills in about 30 frames.
TEST_F(PowerTest, StaminaDrainsInFlightThenForcesALandingAndRefills) {
    LoadHero(/*touch=*/true);
    Frames(2);
    EXPECT_FLOAT_EQ(Bar("Stamina")->fillAmount(), 1.f);
    EXPECT_FALSE(Shown("/Canvas/StaminaText"));
    Fly()->flybtndown();
    const int empty = Until(400, [this] { return Shown("/Canvas/StaminaText"); });
    EXPECT_NEAR(empty, 180, 2);
    EXPECT_TRUE(Stamina()->get_staminarate());
    Frames(1);
    EXPECT_FALSE(Fly()->fly) << "out of stamina leaves flight";
    const int refilled = Until(100, [this] { return Bar("Stamina")->fillAmount() >= 1.f; });
    EXPECT_NEAR(refilled, 30, 2);
    Seconds(2.3f);
    EXPECT_TRUE(Shown("/Canvas/StaminaText"));
    Seconds(0.7f);
    EXPECT_FALSE(Shown("/Canvas/StaminaText"));
}

// The hero wears the figure and colours of the character picked; a stored index out of range is
// the first.
TEST_F(PowerTest, HeroWearsTheChosenCharactersColours) {
    const glm::vec4 colours[] = {{0.1f, 0.f, 0.f, 1.f}, {0.f, 0.2f, 0.f, 1.f}};
    for (auto [stored, expected] : {std::pair{1, 1}, std::pair{0, 0}, std::pair{99, 0}}) {
        SCOPED_TRACE(stored);
        engine::PlayerPrefs::SetInt("SelectedHorse", stored);
        auto* g = engine::GameObject::Create("figure");
        auto* figure = g->AddComponent<engine::CharacterRenderer>();
        g->SetActive(false);
        auto* chosen = g->AddComponent<game::ChosenHeroColours>();
        chosen->colors = {colours[0], colours[1]};
        chosen->roles = {"hero1", "hero2"};
        g->SetActive(true);
        EXPECT_EQ(figure->color, colours[expected]);
        EXPECT_EQ(figure->role, chosen->roles[static_cast<size_t>(expected)]);
    }
}

}  // namespace
}  // namespace combat_test
