// Start-up: the game run headless to its first frame, beside a program that does nothing but
// load the same libraries (bench/startup_baseline). Each iteration starts the program and waits
// for it; compare the medians of interleaved repetitions on one pinned core:
//   taskset -c 3 build-rel/bench/brawler_bench --benchmark_filter=Startup
//       --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
// BRAWLER_BENCH_GAME names another build's game program to measure in its place (before and
// after a change, in one run).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace {

// Runs the program to its end with its output thrown away; false when it could not be run or
// did not exit 0.
bool RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunStartup(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state)
        if (!RunProgram(args)) {
            state.SkipWithError("the program did not run to its end");
            return;
        }
}

// The game's own start-up: settings, store, services, the first scene and its first frame.
void BM_StartupFirstFrame_Game(benchmark::State& state) {
    const testing_support::TempDir data;
    const char* other = std::getenv("BRAWLER_BENCH_GAME");
    RunStartup(state, {other && *other ? other : BRAWLER_GAME_PROGRAM, "--headless", "--frames",
                       "1", "--data-dir", data.path(), "--assets", BRAWLER_ASSET_DIR});
}
void BM_StartupFirstFrame_Empty(benchmark::State& state) {
    RunStartup(state, {BRAWLER_STARTUP_BASELINE});
}
BENCHMARK(BM_StartupFirstFrame_Game)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupFirstFrame_Empty)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
