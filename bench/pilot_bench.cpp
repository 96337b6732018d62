// The pilot's whole run of each story mission, headless, as the game runs it (`brawler
// --headless --autoplay --mission N`): from the scene load through the play button and the
// fights to the success dialog. Reported as game seconds per wall second; the last benchmark
// plays all twelve in a row on one core, the figure to keep under 10 s of wall time. The gang
// fights (`--arena N`) are timed the same way, each on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/app.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace {

struct Played {
    int code = -1;
    double gameSeconds = 0;
};

// One run in a fresh data folder; the game time taken is read off the transcript's last line.
Played PlayMission(int mission) {
    engine::Log::SetEcho(false);
    const std::string data = (std::filesystem::temp_directory_path() /
                              ("brawler-pilot-bench-" + std::to_string(mission)))
                                 .string();
    std::filesystem::remove_all(data);
    std::ostringstream transcript;
    app::Options o;
    o.headless = true;
    o.autoplay = true;
    o.mission = mission;
    o.seed = 1;
    o.seedGiven = true;
    o.dataDir = data;
    o.assets = BRAWLER_ASSET_DIR;
    o.pilotOut = &transcript;
    Played p;
    p.code = app::Run(o);
    const std::string text = transcript.str();
    const size_t in = text.rfind("result: won mission ");
    if (in != std::string::npos) {
        const size_t at = text.find(" in ", in);
        if (at != std::string::npos) p.gameSeconds = std::stod(text.substr(at + 4));
    }
    std::filesystem::remove_all(data);
    return p;
}

void BM_PilotMission(benchmark::State& state) {
    const int mission = static_cast<int>(state.range(0));
    double game = 0, wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Played p = PlayMission(mission);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (p.code != 0) {
            state.SkipWithError(("mission " + std::to_string(mission) + " not won").c_str());
            return;
        }
        game += p.gameSeconds;
    }
    state.counters["game_s_per_wall_s"] = wall > 0 ? game / wall : 0;
    state.counters["game_s"] = game / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PilotMission)->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PilotAllTwelveMissions(benchmark::State& state) {
    double game = 0, wall = 0;
    int won = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int m = 0; m < 12; ++m) {
            const Played p = PlayMission(m);
            won += p.code == 0;
            game += p.gameSeconds;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["won"] = won / n;
    state.counters["wall_s"] = wall / n;
    state.counters["game_s_per_wall_s"] = wall > 0 ? game / wall : 0;
}
BENCHMARK(BM_PilotAllTwelveMissions)->Unit(benchmark::kSecond)->Iterations(1);

// One gang fight in a fresh data folder, read off the transcript like a mission.
Played PlayFight(int fight) {
    engine::Log::SetEcho(false);
    const std::string data = (std::filesystem::temp_directory_path() /
                              ("brawler-pilot-bench-arena-" + std::to_string(fight)))
                                 .string();
    std::filesystem::remove_all(data);
    std::ostringstream transcript;
    app::Options o;
    o.headless = true;
    o.autoplay = true;
    o.arena = fight;
    o.seed = 1;
    o.seedGiven = true;
    o.dataDir = data;
    o.assets = BRAWLER_ASSET_DIR;
    o.pilotOut = &transcript;
    Played p;
    p.code = app::Run(o);
    const std::string text = transcript.str();
    const size_t in = text.rfind("result: won gang fight ");
    if (in != std::string::npos) {
        const size_t at = text.find(" in ", in);
        if (at != std::string::npos) p.gameSeconds = std::stod(text.substr(at + 4));
    }
    std::filesystem::remove_all(data);
    return p;
}

void BM_PilotGangFight(benchmark::State& state) {
    const int fight = static_cast<int>(state.range(0));
    double game = 0, wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Played p = PlayFight(fight);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (p.code != 0) {
            state.SkipWithError(("gang fight " + std::to_string(fight) + " not won").c_str());
            return;
        }
        game += p.gameSeconds;
    }
    state.counters["game_s_per_wall_s"] = wall > 0 ? game / wall : 0;
    state.counters["game_s"] = game / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PilotGangFight)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
