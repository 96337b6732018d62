/*
 * Times single reads and writes of a preference store kept in memory, and a flush of ten keys to a
 * store on disk. Each benchmark fills its own store before its timed loop, so none depends on
 * another's state.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/prefs/pref_store.h"
#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;
using engine::PrefStore;

// A store holding a typical number of keys, so lookups pay for a realistic table.
void Fill(PrefStore& s) {
    for (int i = 0; i < 200; ++i) s.SetInt("pref.int." + std::to_string(i), i);
    s.SetString("PlayerName", "Ziggy Stardust");
    // Flushed here so that the 201 filled keys are not left pending for the timed loop.
    s.Flush();
}

void BM_PrefGetInt(benchmark::State& state) {
    auto s = PrefStore::InMemory();
    Fill(s);
    s.SetInt("Tank1", 42);
    for (auto _ : state) benchmark::DoNotOptimize(s.GetInt("Tank1"));
}
BENCHMARK(BM_PrefGetInt);

void BM_PrefSetInt(benchmark::State& state) {
    auto s = PrefStore::InMemory();
    Fill(s);
    int v = 0;
    for (auto _ : state) {
        // Fill sets no such key: the first pass adds it as 0, later ones alternate 1, 0, 1.
        s.SetInt("Tank1", v);
        v ^= 1;  // a real change every time
    }
    benchmark::DoNotOptimize(s.DirtyCount());
}
BENCHMARK(BM_PrefSetInt);

void BM_PrefGetString(benchmark::State& state) {
    auto s = PrefStore::InMemory();
    Fill(s);
    for (auto _ : state) benchmark::DoNotOptimize(s.GetString("PlayerName"));
}
BENCHMARK(BM_PrefGetString);

void BM_PrefFlush10Changed(benchmark::State& state) {
    const testing_support::TempDir temp;
    const fs::path dir = temp.path();
    {
        PrefStore s((dir / "prefs.db").string());
        Fill(s);
        std::string keys[10];
        for (int i = 0; i < 10; ++i) keys[i] = "pref.int." + std::to_string(i);
        int round = 0;
        for (auto _ : state) {
            ++round;
            // The same ten of the 201 keys take the new round number before each flush.
            for (const auto& k : keys) s.SetInt(k, round);
            s.Flush();
        }
        // A store held in memory would give a time without the file, so the result is reported as
        // an error.
        if (!s.IsPersistent()) state.SkipWithError("store fell back to memory");
    }
}
BENCHMARK(BM_PrefFlush10Changed);

}  // namespace
