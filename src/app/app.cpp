/*
 * Takes the game from command line to exit code: the arguments fill an Options value, which drives
 * one run in a window, headless, from a script or under the built-in pilot. ParseCommandLine gives
 * -1 to go on, or an exit code that Main returns at once. Run sets up folders, log, settings and
 * services, takes the data folder's lock, and only then opens the preference store and the world
 * that uses it. The ways of playing share one tear-down, in which the world goes before the store.
 * The help text reads the same folders and key map as a run, so it shows the player's own paths
 * and keys.
 */
#include "app/app.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/pilot.h"
#include "app/program_info.h"
#include "app/scene_list.h"
#include "app/script.h"
#include "app/startup.h"
#include "app/window_loop.h"
#include "frontend/settings_panel.h"
#include "platform/core/log.h"
#include "platform/core/player_settings.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/core/stop_signal.h"
#include "platform/core/world.h"
#include "platform/net/web_request.h"
#include "platform/prefs/folder_lock.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/ad_presenter.h"
#include "platform/services/services.h"

namespace app {
namespace {

// Steps until `frames` are done (all of them when < 0) or the game or a signal asks to stop.
void StepFrames(engine::World& world, int64_t frames, float delta) {
    // The stop check comes before each step, so a quit raised in one frame prevents the next. A
    // count of 0 steps nothing.
    for (int64_t n = 0; frames < 0 || n < frames; ++n) {
        if (engine::Application::quitRequested() || engine::StopSignalled()) return;
        // Under a full-screen ad the game stands still and the ad's time runs.
        (void)engine::StepOrHold(world, delta);
    }
}

// Returns the process exit code. A negative frame count means no limit elsewhere, which a picture
// cannot wait for, so one frame is rendered instead; 0 is passed on as it is.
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

namespace {

// The keys in use, one a line (the man page made from --help keeps each beside what it does):
// the installed key map with the player's settings over it (--data-dir, when
// it comes before --help, names the player's folder).
std::string KeysText(int argc, char** argv) {
    // Stops one short of argc so that argv[i + 1] is a real argument. With several --data-dir
    // options the last one wins, as each overwrites the one before.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--data-dir") {
            // Both calls are needed: PlayerFolders gives the settings and log folders that
            // PlayerFilesText prints, Application the saves folder that SavesText prints.
            engine::PlayerFolders::UseDataFolder(argv[i + 1]);
            engine::Application::SetPersistentDataPath(argv[i + 1]);
        }
    engine::Log::SetEcho(false);  // a broken file is the game's to report, not the help's
    if (!engine::Application::assetPath().empty()) LoadSettings();
    engine::Log::SetEcho(true);
    std::string out =
        "Keys in the window (yours, from the settings file below; Settings, Keys in "
        "the game changes them):\n";
    const nlohmann::json& map = engine::Settings::Get("keyMap");
    if (map.is_object())
        for (const auto& [name, binding] : map.items()) {
            std::string line;
            // Builds one text per key: positive and negative are parted by a slash, axes by a
            // semicolon. With positive ["D"], negative ["A"] and axes ["X"] the line grows from
            // "D" to "D / A" to "D / A; X". The first part found gets no separator.
            for (const char* part : {"positive", "negative", "axes"}) {
                const auto f = binding.find(part);
                // A binding may lack a part, or hold an empty or non-array one; it is passed over
                // so no stray separator is printed.
                if (f == binding.end() || !f->is_array() || f->empty()) continue;
                std::string names;
                for (const auto& n : *f)
                    if (n.is_string()) names += (names.empty() ? "" : ", ") + n.get<std::string>();
                line += (line.empty() ? "" : std::string(part) == "axes" ? "; " : " / ") + names;
            }
            out += fmt::format("  {:<12} {}\n", name, line);
        }
    return out +
           "  F11          fullscreen\n"
           "  F12          screenshot\n"
           "  Escape       back, pause and resume, the exit dialog\n"
           "  In menus: arrows or Tab move the focus, Enter presses; a controller's d-pad, A and "
           "B\n"
           "  do the same.\n";
}

std::string PlayerFilesText() {
    return "Settings: settings.json in " + engine::PlayerFolders::Config() +
           "\n  ($XDG_CONFIG_HOME/brawler, else ~/.config/brawler; with --data-dir DIR in DIR)\n"
           "Log: a file per run in " +
           engine::PlayerFolders::State() +
           ", the last five kept\n  ($XDG_STATE_HOME/brawler, else ~/.local/state/brawler; with "
           "--data-dir DIR in DIR/logs)\n";
}

std::string SavesText() {
    return "Saves: prefs.sqlite in " + engine::Application::persistentDataPath() +
           "\n  ($XDG_DATA_HOME/brawler, else ~/.local/share/brawler; --data-dir DIR for "
           "another folder)\n" +
           PlayerFilesText();
}

// One short line: the option, what it takes, what it got.
int Usage(const std::string& option, const std::string& allowed, const std::string& found,
          const std::string& note = {}) {
    // Goes to stderr and returns 2, the exit code for a bad command line, so a caller can report
    // and leave in one return statement.
    std::cerr << "brawler: " << option << ": expected " << allowed << ", found '" << found << "'"
              << note << '\n';
    return 2;
}

// Reads the entire text as a number in [min, max] and writes out only on success, so a rejected
// option leaves its default in place. from_chars skips no spaces and reports overflow through ec.
template <class T>
bool Whole(const std::string& text, T min, T max, T& out) {
    T v{};
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, v);
    // For "12x" parsing succeeds but stops at the x, so at differs from end and the text is
    // refused. "-1" fails for an unsigned T, and "12" fails for a mission because max is 11.
    if (ec != std::errc() || at != end || text.empty() || v < min || v > max) return false;
    out = v;
    return true;
}

bool Seconds(const std::string& text, float& out) {
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old value would make a good
    // number look bad.
    errno = 0;
    const double v = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
    // The empty test must come first: end is still null then and must not be read. "0.02" and "10"
    // pass; "0", "10.5", "1s" and "inf" do not.
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v) || !(v > 0.0) || v > 10.0)
        return false;
    out = static_cast<float>(v);
    return true;
}

// Splits at the first x: "800x600" gives 800 and 600, while "800x600x2" fails because "600x2" is
// not a whole number. The width may already be written when the height fails; the caller then ends
// the program.
bool Size(const std::string& text, int& w, int& h) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    return Whole(text.substr(0, x), 1, 16384, w) && Whole(text.substr(x + 1), 1, 16384, h);
}

}  // namespace

int ParseCommandLine(int argc, char** argv, Options& o) {
    CLI::App cli{
        "brawler: a 3D brawler. Headless runs step simulated frames; --script drives "
        "them with a scripted player (see assets/scripts/road.script)."};
    // A callback, so settings are read only when help is printed. The keys go into a local first
    // because the operands of + have no fixed order of evaluation, and SavesText depends on the
    // folder KeysText sets.
    cli.footer([argc, argv] {
        const std::string keys = KeysText(argc, argv);  // reads --data-dir first
        return "\n" + keys + SavesText();
    });
    DescribeProgram(cli, "brawler");
    // Numbers are taken as text so that Whole, Seconds and Size decide what is valid and Usage can
    // quote exactly what was typed.
    std::string frames, seed, delta, size, mission, arena;
    cli.add_flag("--headless", o.headless, "Run without a window");
    cli.add_option("--frames", frames, "Stop after this many frames")->type_name("N");
    cli.add_option("--seed", seed, "Seed of the random generator (default: from the clock)")
        ->type_name("N");
    cli.add_option("--data-dir", o.dataDir, "Folder of the saves and caches")->type_name("DIR");
    cli.add_option("--script", o.script, "Run a driver script, then --frames more frames")
        ->type_name("FILE");
    cli.add_option("--delta", delta, "Frame delta in seconds (default 1/60)")->type_name("S");
    cli.add_option("--assets", o.assets, "Asset folder")->type_name("DIR");
    cli.add_option("--screenshot", o.screenshot,
                   "Render --frames frames (after the script) and write the last as a PNG")
        ->type_name("FILE");
    cli.add_option("--size", size, "Window size WIDTHxHEIGHT (default 1280x720)")->type_name("WxH");
    cli.add_option("--ad-log", o.adLog, "Append every ad decision to FILE, one JSON line each")
        ->type_name("FILE");
    cli.add_flag("--autoplay", o.autoplay,
                 "The built-in pilot plays: the road of one run, --mission N or --arena N");
    cli.add_option("--mission", mission, "With --autoplay: the mission to play (0 to 11)")
        ->type_name("N");
    cli.add_option("--arena", arena, "With --autoplay: the gang fight to play (0 to 2)")
        ->type_name("N");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version as parse errors with exit code 0. cli.exit prints
        // their text, and the comma makes this function return 0, which ends the program.
        if (e.get_exit_code() == 0) return cli.exit(e), 0;  // --help, --version
        std::cerr << "brawler: " << e.what() << " (see --help)\n";
        return 2;
    }
    // count() tells an option that was given from one left out, so an absent option skips its
    // check and keeps the default from Options.
    if (cli.count("--frames") && !Whole<int64_t>(frames, 0, INT64_MAX, o.frames))
        return Usage("--frames", "a whole number of frames, 0 or more", frames);
    o.seedGiven = cli.count("--seed") > 0;
    if (o.seedGiven && !Whole<uint32_t>(seed, 0, UINT32_MAX, o.seed))
        return Usage("--seed", "a whole number from 0 to 4294967295", seed);
    if (cli.count("--mission") && !Whole<int>(mission, 0, 11, o.mission))
        return Usage("--mission", "a mission index from 0 to 11", mission);
    if (cli.count("--mission") && !o.autoplay) {
        std::cerr << "brawler: --mission picks the pilot's mission; it goes with --autoplay\n";
        return 2;
    }
    if (cli.count("--arena") && !Whole<int>(arena, 0, 2, o.arena))
        return Usage("--arena", "a gang fight index from 0 to 2", arena);
    // Refused with --mission as well, since Run starts either the arena pilot or the mission
    // pilot, never both.
    if (cli.count("--arena") && (!o.autoplay || cli.count("--mission"))) {
        std::cerr << "brawler: --arena picks the pilot's gang fight; it goes with --autoplay "
                     "and without --mission\n";
        return 2;
    }
    if (o.autoplay && (cli.count("--script") || cli.count("--screenshot"))) {
        std::cerr << "brawler: --autoplay plays on its own; it cannot be given --script or "
                     "--screenshot\n";
        return 2;
    }
    if (cli.count("--delta") && !Seconds(delta, o.delta))
        return Usage("--delta", "seconds above 0 and at most 10 (such as 0.02)", delta);
    if (cli.count("--size") && !Size(size, o.width, o.height))
        return Usage("--size", "WIDTHxHEIGHT, each from 1 to 16384 (such as 800x600)", size);
    namespace fs = std::filesystem;
    // The error_code overloads keep the file tests below from throwing; a path that cannot be
    // examined counts as not there.
    std::error_code ec;
    // The note tells apart the ways this fails: a folder gets "(a folder)", a missing path "(no
    // such file)", and an empty name no note, since the quotes already show it.
    if (cli.count("--script") &&
        (o.script.empty() || fs::is_directory(o.script, ec) || !fs::exists(o.script, ec)))
        return Usage("--script", "a script file", o.script,
                     fs::is_directory(o.script, ec)                 ? " (a folder)"
                     : o.script.empty() || fs::exists(o.script, ec) ? ""
                                                                    : " (no such file)");
    if (cli.count("--assets") && !fs::is_directory(o.assets, ec))
        return Usage("--assets", "an asset folder", o.assets);
    if (cli.count("--data-dir") && o.dataDir.empty())
        return Usage("--data-dir", "a folder name", o.dataDir);
    if (cli.count("--ad-log") && o.adLog.empty())
        return Usage("--ad-log", "a file name for the decision log", o.adLog);
    if (cli.count("--screenshot") && o.screenshot.empty())
        return Usage("--screenshot", "a file name for the PNG", o.screenshot);
    // Run relies on this check: it dereferences the window for a screenshot without testing it
    // again.
    if (o.headless && !o.screenshot.empty()) {
        std::cerr << "brawler: --screenshot draws in a window; it cannot be taken with "
                     "--headless\n";
        return 2;
    }
    if (o.headless && cli.count("--size")) {
        std::cerr << "brawler: --size is the window's size; a --headless run has no window\n";
        return 2;
    }
    return -1;
}

// The hooks hold the store by reference, so it must outlive the world. Preferences are flushed at
// each frame's end and when a pause begins, not when it ends.
void AttachStore(engine::World& world, engine::PrefStore& store) {
    world.Keep(world.AddFrameEndHook([&store] { store.Flush(); }));
    world.Keep(world.AddPauseHook([&store](bool paused) {
        if (paused) store.Flush();
    }));
}

int Run(const Options& o) {
    if (!o.assets.empty()) engine::Application::SetAssetPath(o.assets);
    if (engine::Application::assetPath().empty()) return 1;  // the lookup said where it looked
    // Comes before OpenRunLog and LoadSettings because the log and settings.json live in the
    // folders chosen here.
    engine::PlayerFolders::UseDataFolder(o.dataDir);
    OpenRunLog();
    LoadSettings();
    // Screenshot runs are made by tools and tests, not watched: no browser for them either.
    ProvideDesktopServices(o.headless || !o.screenshot.empty());
    ConnectLayers();
    ConnectAdLayer(o.adLog);

    // Without --data-dir: $XDG_DATA_HOME/brawler, else ~/.local/share/brawler.
    if (!o.dataDir.empty()) engine::Application::SetPersistentDataPath(o.dataDir);
    const std::string dataDir = engine::Application::persistentDataPath();
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    // Kept as text now because ec is used again for the absolute path below. A failed creation
    // does not end the run here; if the lock then fails too, this reason is shown in place of the
    // lock's.
    const std::string createWhy = ec ? "cannot create it: " + ec.message() : "";
    // A second copy writing the same store would overwrite the first one's newer progress, and
    // a copy that cannot take the lock cannot tell whether one runs: no lock, no run.
    std::unique_ptr<engine::FolderLock> lock;
    std::string lockWhy;
    // The lock is declared before the store, so it is destroyed after it and the folder stays
    // locked until the database is closed.
    const auto locked = engine::FolderLock::Take(dataDir, lock, lockWhy);
    if (locked != engine::FolderLock::Result::Taken) {
        const std::string shown =
            std::filesystem::absolute(dataDir, ec).lexically_normal().string();
        if (locked == engine::FolderLock::Result::HeldElsewhere)
            std::cerr << "brawler: the data folder " << shown
                      << " is in use by another copy of the game; close it first, or give this "
                         "one another folder with --data-dir DIR\n";
        else
            std::cerr << "brawler: cannot lock the data folder " << shown << " ("
                      << (createWhy.empty() ? lockWhy : createWhy)
                      << "), so another copy could be using it; give this one another folder "
                         "with --data-dir DIR\n";
        // This early return misses the tear-down at the end of Run, so the services provided above
        // are reset here.
        engine::Services::Reset();
        return 1;
    }
    // StepFrames stops on a quit request, so one left by an earlier Run in the same process would
    // end this one before its first frame.
    engine::Application::ResetQuit();

    // The clock count is cut to its low 32 bits, so any seed it yields fits --seed and can be
    // repeated from the log line below.
    const uint32_t seed =
        o.seedGiven
            ? o.seed
            : static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    engine::Random::InitState(seed);

    // Before the window opens, so SDL leaves these two to us.
    engine::InstallStopSignals();

    // The store outlives the world: behaviours may still write preferences while it unloads.
    engine::PrefStore store(dataDir + "/prefs.sqlite",
                            [](const std::string& line) { engine::Debug::LogError(line); });
    engine::PlayerPrefs::Use(&store);
    // The block destroys the window and the world while the store and PlayerPrefs still work; code
    // is declared outside to survive it.
    int code = 0;
    {
        engine::World world;
        AttachStore(world, store);
        world.Keep(world.AddSceneLoadedHook(
            [](engine::Scene& s) { engine::Debug::Log("Scene loaded: " + s.name()); }));
        RegisterSceneList(world);
        ProvideAdNetworks(world, seed);
        // A fixed frame delta outruns the network: results land at the same frame every run.
        if (o.headless || !o.screenshot.empty())
            world.Extension<engine::WebRequests>()->SetSettleEachFrame(true);
        engine::Debug::Logf("Random seed {} (repeat with --seed {})", seed, seed);
        engine::Debug::Log("Asset folder: " + engine::Application::assetPath());

        // Declared after the world, so the window goes first; the world draws no more by then.
        std::unique_ptr<WindowedPlayer> player;
        if (!o.headless) {
            std::string why;
            // A failed open leaves player null and does not return here, so the run still goes
            // through the common tear-down.
            player = WindowedPlayer::Open(world, why, o.screenshot.empty(), {o.width, o.height});
            if (!player && o.screenshot.empty())
                std::cerr << "brawler: cannot open a window: " << why
                          << ". To run without one: brawler --headless (see --help)\n";
            else if (!player)
                std::cerr << "brawler: --screenshot needs a window: " << why
                          << " (xvfb-run -a gives one)\n";
        }
        // The player's volumes and fullscreen, as the settings panel stored them.
        frontend::MoveStoredSettings();
        frontend::ApplyStoredSettings(o.screenshot.empty());
        auto stop = [] { return engine::StopSignalled() != 0; };

        if (!o.headless && !player) {
            code = 1;
        } else if (o.autoplay) {
            // Stays empty without a window. With one, the loop ends on a stop signal, when the
            // pilot is done, or by the frame count.
            std::function<void(const std::function<bool()>&)> windowLoop;
            if (player)
                windowLoop = [&](const std::function<bool()>& done) {
                    player->Loop(world, o.frames, [&] { return stop() || done(); });
                };
            std::ostream& transcript = o.pilotOut ? *o.pilotOut : std::cout;
            // Only 0 to 2 are accepted for --arena, so a negative value means none was asked for
            // and the pilot plays the road or a mission.
            code = o.arena >= 0
                       ? RunArenaPilot(world, transcript, o.arena, o.delta, stop, windowLoop)
                       : RunPilot(world, transcript, o.mission, o.delta, stop, windowLoop);
        } else if (!o.script.empty()) {
            ScriptRunner runner(world, store, std::cout, std::cerr);
            runner.SetFrameDelta(o.delta);
            code = runner.RunFile(o.script);
            // After a script that succeeded, a window stays open unless the frame count is 0.
            // Headless, a negative count steps nothing more, since StepFrames would take it as no
            // limit and a scripted run would not end.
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
        // Sent while the world still exists, so what quit handlers write reaches the flush that
        // follows.
        world.SendApplicationQuit();
        store.Flush();
    }
    // Catches preferences written while the world unloaded. Only then is PlayerPrefs detached, as
    // its pointer refers to a local that dies with this function.
    store.Flush();
    engine::PlayerPrefs::Use(nullptr);
    engine::Services::Reset();
    engine::UninstallStopSignals();
    (void)engine::Log::OpenFile("");
    return code;
}

int Main(int argc, char** argv) {
    Options o;
    if (int code = ParseCommandLine(argc, argv, o); code >= 0) return code;
    return Run(o);
}

}  // namespace app
