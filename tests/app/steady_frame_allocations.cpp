// Steady frames of the shipped scenes allocate nothing: the main menu with the keyboard focus
// shown, mission 1 under way, and the hero in a fight with 30 street enemies. A program of its
// own: it replaces the global allocator (and Bullet's) with counting ones.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "app/scene_list.h"
#include "frontend/global_scripts.h"
#include "game/combat/health.h"
#include "game/enemies/fighting_ped.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/navigation.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/counting_allocator.h"
#include "support/police_ring.h"

using testing_support::allocations;

namespace {

using namespace engine;

constexpr float kFrame = 1.f / 60.f;

class SteadyFrames : public testing::Test {
  protected:
    SteadyFrames() {
        Log::SetEcho(false);
        Application::SetAssetPath(BRAWLER_ASSET_DIR);
        PlayerPrefs::Use(&prefs);
        app::RegisterSceneList(w);
        Input::SetScreenSize({1920.f, 1080.f});
    }
    ~SteadyFrames() override { PlayerPrefs::Use(nullptr); }
    // Allocations over 100 frames, after 20 more to settle.
    long Count100() {
        for (int i = 0; i < 20; ++i) w.Step(kFrame);
        const long before = allocations;
        for (int i = 0; i < 100; ++i) w.Step(kFrame);
        return allocations - before;
    }
    // Mission 1 under way: the intro over and the play button pressed.
    void StartMission1() {
        frontend::GlobalScripts::CurrLevelIndex = 0;
        ASSERT_NE(w.LoadScene("Scene_LS3", LoadSceneMode::Single), nullptr);
        for (int i = 0; i < 40; ++i) w.Step(kFrame);  // the intro holds the game
        ASSERT_TRUE(GameObject::Find("/Canvas/PlayButton")->GetComponent<Button>()->Press());
        for (int i = 0; i < 60; ++i) w.Step(kFrame);
    }
    PrefStore prefs = PrefStore::InMemory();
    World w;
};

TEST_F(SteadyFrames, MenuWithKeyboardFocusAllocatesNothing) {
    ASSERT_TRUE(testing_support::counting_detail::bulletCounted);
    ASSERT_NE(w.LoadScene("MainMenu_LS3", LoadSceneMode::Single), nullptr);
    w.Step(kFrame);
    Input::SetKey("down", true);
    w.Step(kFrame);
    Input::SetKey("down", false);
    w.Step(kFrame);
    ASSERT_TRUE(MenuNavigation::focused());
    EXPECT_EQ(Count100(), 0);
}

// The cars parked at load fall asleep in these frames: Bullet moves them to its tree of resting
// objects, which takes memory it has freed before.
TEST_F(SteadyFrames, Mission1AllocatesNothing) {
    StartMission1();
    EXPECT_EQ(Count100(), 0);
}

// Fists switched on for every punch and off after it, enemies stopping and starting, hits and
// their sounds. The fight grows for its first seconds, as the outer ring arrives and the
// contact lists, timed calls and Bullet's slabs reach their largest for the first time; the
// frames counted come after that, ten seconds in.
TEST_F(SteadyFrames, FightWith30EnemiesAllocatesNothing) {
    StartMission1();
    testing_support::RingHeroWithPolice(w, 30);
    for (int i = 0; i < 600; ++i) w.Step(kFrame);
    int punching = 0;
    for (auto* p : GameObject::FindGameObjectsWithTag("Enemy"))
        if (auto* f = p->GetComponent<game::FightingPed>(); f && f->canPunch) ++punching;
    ASSERT_GE(punching, 5);
    EXPECT_EQ(Count100(), 0);
}

}  // namespace
