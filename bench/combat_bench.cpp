// A fight in the shipped gameplay scene: one headless frame of Scene_LS3 with the hero and 30
// street enemies around it chasing and punching, navigation and physics included.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/scene_list.h"
#include "frontend/global_scripts.h"
#include "game/combat/health.h"
#include "game/enemies/fighting_ped.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/widgets.h"
#include "support/police_ring.h"

using namespace engine;

namespace {

struct Fight {
    World w;
    int punching = 0;
    bool loaded = false;
    explicit Fight(int enemies) {
        Log::SetEcho(false);
        Application::SetAssetPath(BRAWLER_ASSET_DIR);
        app::RegisterSceneList(w);
        frontend::GlobalScripts::CurrLevelIndex = 0;
        loaded = w.LoadScene("Scene_LS3", LoadSceneMode::Single) != nullptr;
        if (!loaded) return;
        for (int i = 0; i < 40; ++i) w.Step(1.f / 60.f);  // the intro holds the game
        (void)GameObject::Find("/Canvas/PlayButton")->GetComponent<Button>()->Press();
        testing_support::RingHeroWithPolice(w, enemies);
        for (int i = 0; i < 300; ++i) w.Step(1.f / 60.f);
        for (auto* p : GameObject::FindGameObjectsWithTag("Enemy"))
            if (auto* f = p->GetComponent<game::FightingPed>(); f && f->canPunch) ++punching;
    }
};

void BM_SceneLS3FrameHeroAnd30StreetEnemies(benchmark::State& state) {
    Fight f(30);
    if (!f.loaded || f.punching < 5) {
        state.SkipWithError(fmt::format("{} enemies punching", f.punching).c_str());
        return;
    }
    for (auto _ : state) f.w.Step(1.f / 60.f);
    state.counters["punching"] = f.punching;
}
BENCHMARK(BM_SceneLS3FrameHeroAnd30StreetEnemies)->Unit(benchmark::kMicrosecond);

}  // namespace
