// The pilot's whole run of each story mission, headless, as the game runs it (`brawler
// --headless --autoplay --mission N`): from the scene load through the play button and the
// fights to the success dialog. Reported as game seconds per wall second; the last benchmark
// plays all twelve in a row on one core, the figure to keep under 10 s of wall time. The gang
// fights (`--arena N`) and the rescue missions (`--rescue N`) are timed the same way, each on
// its own.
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

// What the pilot plays: the option it sets and the words its transcript's last line starts with.
struct Kind {
    const char* name;
    int app::Options::*option;
    const char* won;  // "result: won mission ", ...
};
constexpr Kind kMission{"mission", &app::Options::mission, "result: won mission "};
constexpr Kind kFight{"gang fight", &app::Options::arena, "result: won gang fight "};
constexpr Kind kRescue{"rescue", &app::Options::rescue, "result: won rescue "};

// One run in a fresh data folder; the game time taken is read off the transcript's last line.
Played Play(const Kind& kind, int n) {
    engine::Log::SetEcho(false);
    const std::string data =
        (std::filesystem::temp_directory_path() /
         ("brawler-pilot-bench-" + std::string(kind.name) + "-" + std::to_string(n)))
            .string();
    std::filesystem::remove_all(data);
    std::ostringstream transcript;
    app::Options o;
    o.headless = true;
    o.autoplay = true;
    o.*kind.option = n;
    o.seed = 1;
    o.seedGiven = true;
    o.dataDir = data;
    o.assets = BRAWLER_ASSET_DIR;
    o.pilotOut = &transcript;
    Played p;
    p.code = app::Run(o);
    const std::string text = transcript.str();
    const size_t in = text.rfind(kind.won);
    if (in != std::string::npos) {
        const size_t at = text.find(" in ", in);
        if (at != std::string::npos) p.gameSeconds = std::stod(text.substr(at + 4));
    }
    std::filesystem::remove_all(data);
    return p;
}

// Game seconds per wall second of one run of `kind` number state.range(0).
void PilotRun(benchmark::State& state, const Kind& kind) {
    const int n = static_cast<int>(state.range(0));
    double game = 0, wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Played p = Play(kind, n);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (p.code != 0) {
            state.SkipWithError(
                (std::string(kind.name) + " " + std::to_string(n) + " not won").c_str());
            return;
        }
        game += p.gameSeconds;
    }
    state.counters["game_s_per_wall_s"] = wall > 0 ? game / wall : 0;
    state.counters["game_s"] = game / static_cast<double>(state.iterations());
}

void BM_PilotMission(benchmark::State& state) {
    PilotRun(state, kMission);
}
BENCHMARK(BM_PilotMission)->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PilotAllTwelveMissions(benchmark::State& state) {
    double game = 0, wall = 0;
    int won = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int m = 0; m < 12; ++m) {
            const Played p = Play(kMission, m);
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

// The gang fights, and each rescue mission with its cut-scenes, carries and sprays.
void BM_PilotGangFight(benchmark::State& state) {
    PilotRun(state, kFight);
}
BENCHMARK(BM_PilotGangFight)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PilotRescue(benchmark::State& state) {
    PilotRun(state, kRescue);
}
BENCHMARK(BM_PilotRescue)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
