#include "app/app.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <iostream>

#include "app/scene_list.h"
#include "app/script.h"
#include "app/startup.h"
#include "app/window_loop.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/services.h"

namespace app {
namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int sig) {
    g_stopSignal = sig;
}

// Steps until `frames` are done (all of them when < 0) or the game or a signal asks to stop.
void StepFrames(engine::World& world, int64_t frames, float delta) {
    for (int64_t n = 0; frames < 0 || n < frames; ++n) {
        if (engine::Application::quitRequested() || g_stopSignal) return;
        world.Step(delta);
    }
}

int Screenshot(WindowedPlayer& player, engine::World& world, const Options& o) {
    std::string why;
    if (player.Screenshot(world, o.frames < 0 ? 1 : o.frames, o.delta, o.screenshot, why)) {
        engine::Debug::Log("Screenshot written: " + o.screenshot);
        return 0;
    }
    std::cerr << "brawler: cannot write the screenshot " << o.screenshot << ": " << why << '\n';
    return 1;
}

}  // namespace

int ParseCommandLine(int argc, char** argv, Options& o) {
    CLI::App cli{
        "brawler: a 3D brawler. Headless runs step simulated frames; --script drives "
        "them with a scripted player (see assets/scripts/road.script)."};
    cli.add_flag("--headless", o.headless, "Run without a window");
    cli.add_option("--frames", o.frames, "Stop after this many frames")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--seed", o.seed, "Seed of the random generator (default: from the clock)");
    cli.add_option("--data-dir", o.dataDir, "Folder of the preference store and caches");
    cli.add_option("--script", o.script, "Run a driver script, then --frames more frames");
    cli.add_option("--delta", o.delta, "Frame delta in seconds (default 1/60)");
    cli.add_option("--assets", o.assets, "Asset folder")->check(CLI::ExistingDirectory);
    cli.add_option("--screenshot", o.screenshot,
                   "Render --frames frames (after the script) and write the last as a PNG");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? 0 : 2;
    }
    if (!(o.delta > 0.f) || !std::isfinite(o.delta)) {
        std::cerr << "--delta: a number of seconds above 0 is needed, found " << o.delta << '\n';
        return 2;
    }
    if (o.headless && !o.screenshot.empty()) {
        std::cerr << "--screenshot draws in a window; it cannot be taken with --headless\n";
        return 2;
    }
    o.seedGiven = cli.count("--seed") > 0;
    return -1;
}

void AttachStore(engine::World& world, engine::PrefStore& store) {
    world.AddFrameEndHook([&store] { store.Flush(); });
    world.AddPauseHook([&store](bool paused) {
        if (paused) store.Flush();
    });
}

int Run(const Options& o) {
    if (!o.assets.empty()) engine::Application::SetAssetPath(o.assets);
    if (engine::Application::assetPath().empty()) return 1;  // the lookup said where it looked
    LoadSettings();
    ProvideDesktopServices();
    ConnectLayers();

    // Without --data-dir: $XDG_DATA_HOME/brawler, else ~/.local/share/brawler.
    if (!o.dataDir.empty()) engine::Application::SetPersistentDataPath(o.dataDir);
    const std::string dataDir = engine::Application::persistentDataPath();
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec)  // the store falls back to memory and says so
        std::cerr << "brawler: cannot create " << dataDir << ": " << ec.message() << '\n';
    engine::Application::ResetQuit();

    const uint32_t seed =
        o.seedGiven
            ? o.seed
            : static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    engine::Random::InitState(seed);

    g_stopSignal = 0;
    auto oldInt = std::signal(SIGINT, OnStopSignal);
    auto oldTerm = std::signal(SIGTERM, OnStopSignal);

    // The store outlives the world: behaviours may still write preferences while it unloads.
    engine::PrefStore store(dataDir + "/prefs.sqlite",
                            [](const std::string& line) { engine::Debug::LogError(line); });
    engine::PlayerPrefs::Use(&store);
    int code = 0;
    {
        engine::World world;
        AttachStore(world, store);
        world.AddSceneLoadedHook(
            [](engine::Scene& s) { engine::Debug::Log("Scene loaded: " + s.name()); });
        RegisterSceneList(world);
        engine::Debug::Logf("Random seed {} (repeat with --seed {})", seed, seed);
        engine::Debug::Log("Asset folder: " + engine::Application::assetPath());

        // Declared after the world, so the window goes first; the world draws no more by then.
        std::unique_ptr<WindowedPlayer> player;
        if (!o.headless) {
            std::string why;
            player = WindowedPlayer::Open(world, why, o.screenshot.empty());
            if (!player && o.screenshot.empty())
                std::cerr << "brawler: cannot open a window: " << why
                          << "; running headless instead\n";
            else if (!player)
                std::cerr << "brawler: --screenshot needs a window: " << why << '\n';
        }
        auto stop = [] { return g_stopSignal != 0; };

        if (!o.screenshot.empty() && !player) {
            code = 1;
        } else if (!o.script.empty()) {
            ScriptRunner runner(world, store, std::cout, std::cerr);
            runner.SetFrameDelta(o.delta);
            code = runner.RunFile(o.script);
            if (code == 0 && !o.screenshot.empty())
                code = Screenshot(*player, world, o);
            else if (code == 0 && player && o.frames != 0)
                player->Loop(world, o.frames, stop);
            else if (code == 0 && o.frames >= 0)
                StepFrames(world, o.frames, o.delta);
        } else if (world.LoadScene(0, engine::LoadSceneMode::Single)) {
            if (!o.screenshot.empty())
                code = Screenshot(*player, world, o);
            else if (player)
                player->Loop(world, o.frames, stop);
            else
                StepFrames(world, o.frames, o.delta);
        } else {
            std::cerr << "brawler: the first scene could not be loaded\n";
            code = 1;
        }
        world.SendApplicationQuit();
        store.Flush();
    }
    store.Flush();
    engine::PlayerPrefs::Use(nullptr);
    engine::Services::Reset();
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    return code;
}

int Main(int argc, char** argv) {
    Options o;
    if (int code = ParseCommandLine(argc, argv, o); code >= 0) return code;
    return Run(o);
}

}  // namespace app
