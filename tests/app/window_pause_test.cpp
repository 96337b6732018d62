// The windowed player paused by the desktop: focus loss holds the clocks and the sound until the
// focus comes back, driven through SDL's event queue on a clock of the test's own.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "app/window_loop.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/render/window.h"
#include "support/display_test.h"
#include "support/focus_events.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// Keeps the pause callbacks in the order they came and counts updates, so a test can tell a held
// frame from a stepped one.
class FocusProbe : public engine::Behaviour {
  public:
    std::vector<bool> pauses;
    int updates = 0;
    void Update() override { ++updates; }
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};
REFLECT(FocusProbe)

class WindowPauseTest : public testing_support::DisplayTest {
  protected:
    // The ASSERT lines return from this helper alone, not from the test that called it. A caller
    // therefore has to check HasFatalFailure() before it touches player or probe, which may still
    // be null.
    void Open(bool pauseOnFocusLoss) {
        engine::Log::SetEcho(false);
        engine::Settings::Set("pauseOnFocusLoss", pauseOnFocusLoss);
        world = std::make_unique<engine::World>();
        world->SetActiveScene(world->CreateScene("Focus"));
        std::string why;
        player = app::WindowedPlayer::Open(*world, why, false, {320, 240});
        ASSERT_TRUE(player) << why;
        SDL_SetEventFilter(testing_support::OnlyOwnFocusEvents, nullptr);
        // SDL reads this variable when audio starts, so it has to be set before the device opens.
        // The dummy driver needs no sound card.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(engine::audio::OpenDevice());
        engine::GameObject* g = engine::GameObject::Create("Music");
        probe = g->AddComponent<FocusProbe>();
        auto* music = g->AddComponent<engine::AudioSource>();
        music->clip = engine::AudioClip::Load("music");
        // Looping keeps the channel busy however short the clip is; a clip that ran out would
        // change the channel counts for a reason other than the pause.
        music->loop = true;
        music->Play();
        ASSERT_EQ(engine::audio::channelsPlaying(), 1);
        // The lambda captures the fixture and reads now at each call, so changing that field is
        // all it takes to move the player's time.
        player->Begin(*world, [this] { return now; });
    }
    // Undoes the process-wide changes made in Open: event filter, audio device, environment
    // variable and setting. The player goes before the world it was opened on.
    void TearDown() override {
        SDL_SetEventFilter(nullptr, nullptr);
        engine::audio::CloseDevice();
        unsetenv("SDL_AUDIODRIVER");
        player.reset();
        world.reset();
        engine::Settings::Set("pauseOnFocusLoss", true);
    }
    void Push(SDL_WindowEventID what) {
        testing_support::PushOwnWindowEvent(player->window().id(), what);
    }
    void TickAfter(double seconds) {
        now += seconds;
        ASSERT_TRUE(player->Tick(*world));
    }

    // Starts away from zero, so a player that took the clock's reading for elapsed time would
    // show: the first tick must give 0.25, not 100.25.
    double now = 100;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<app::WindowedPlayer> player;
    // Borrowed from the Music object in the world; not to be used once the world is reset.
    FocusProbe* probe = nullptr;
};

TEST_F(WindowPauseTest, FocusLossHoldsTheClocksAndTheMusicUntilItComesBack) {
    if (RanElsewhere()) return;
    Open(true);
    ASSERT_FALSE(HasFatalFailure());
    TickAfter(0.25);
    // A copy, not a reference: the checks below would otherwise compare the clock with itself.
    const engine::FrameClock before = world->clock;
    EXPECT_NEAR(before.unscaledTime, 0.25, 1e-6);

    // Two events arrive for one departure, and pauses must still hold a single true.
    Push(SDL_WINDOWEVENT_FOCUS_LOST);
    Push(SDL_WINDOWEVENT_MINIMIZED);
    TickAfter(0.25);
    for (int i = 0; i < 3; ++i) TickAfter(60);  // away for three minutes
    EXPECT_TRUE(player->paused());
    EXPECT_EQ(probe->pauses, std::vector<bool>{true});
    EXPECT_EQ(world->clock.frameCount, before.frameCount) << "no frame stepped";
    EXPECT_EQ(probe->updates, 1);
    // Compared exactly, not with a tolerance: a held clock may not creep by even a rounding step
    // over the 180 seconds.
    EXPECT_EQ(world->clock.time, before.time);
    EXPECT_EQ(world->clock.unscaledTime, before.unscaledTime);
    EXPECT_TRUE(engine::audio::paused());
    // With channel -1, Mix_Paused returns the number of paused channels, so 1 is a count and not a
    // flag.
    EXPECT_EQ(Mix_Paused(-1), 1) << "the music channel holds";

    Push(SDL_WINDOWEVENT_RESTORED);
    Push(SDL_WINDOWEVENT_FOCUS_GAINED);
    TickAfter(0.25);
    EXPECT_FALSE(player->paused());
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(probe->updates, 2);
    // The quarter second before the pause was noticed was played; the three minutes were not.
    EXPECT_NEAR(world->clock.unscaledTime, 0.5, 1e-6);
    // Since Begin the test clock has moved 180.75 s: three ticks of 0.25 and three of 60. Just two
    // of the quarter seconds may count, hence 0.5.
    EXPECT_NEAR(world->clock.time, 0.5, 1e-6);
    EXPECT_NEAR(world->clock.realtimeSinceStartup, 0.5, 1e-6);
    EXPECT_FALSE(engine::audio::paused());
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_EQ(engine::audio::channelsPlaying(), 1) << "the music goes on";
}

TEST_F(WindowPauseTest, WithPausingOffTheGamePlaysOnBehindOtherWindows) {
    if (RanElsewhere()) return;
    Open(false);
    ASSERT_FALSE(HasFatalFailure());
    // The same event as in the test above, but here both ticks must step a frame: two updates and
    // 2 × 0.25 = 0.5 s.
    Push(SDL_WINDOWEVENT_FOCUS_LOST);
    TickAfter(0.25);
    TickAfter(0.25);
    EXPECT_FALSE(player->paused());
    EXPECT_TRUE(probe->pauses.empty());
    EXPECT_EQ(probe->updates, 2);
    EXPECT_NEAR(world->clock.unscaledTime, 0.5, 1e-6);
    EXPECT_FALSE(engine::audio::paused());
}

// Small-window layouts can be checked: the picture has the size asked for.
class ScreenshotSize : public testing_support::DisplayTest {};

TEST_F(ScreenshotSize, TheWindowTakesTheSizeGiven) {
    if (RanElsewhere()) return;
    testing_support::TempDir dir;
    const std::string png = dir.path() + "/small.png";
    const auto r = testing_support::RunProgram(
        BRAWLER_BIN,
        "--data-dir " + dir.path() + "/data --frames 2 --size 800x600 --screenshot " + png,
        dir.path());
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(png, std::ios::binary);
    // Just enough of a PNG to reach its size: 8 bytes of signature, 4 of chunk length, 4 of chunk
    // type, then width and height at 4 each. A shorter file fails the read, so the check below
    // catches a cut file as well as an absent one.
    char header[24] = {};
    in.read(header, sizeof header);
    ASSERT_TRUE(in) << "no PNG written";
    // PNG stores numbers high byte first. 800 is 00 00 03 20 in hex, so 3 × 256 + 32. The casts
    // matter where char is signed: a byte of 0x80 or more would otherwise turn negative and spoil
    // the upper bits.
    auto be32 = [&](int at) {
        return (static_cast<uint8_t>(header[at]) << 24) |
               (static_cast<uint8_t>(header[at + 1]) << 16) |
               (static_cast<uint8_t>(header[at + 2]) << 8) | static_cast<uint8_t>(header[at + 3]);
    };
    EXPECT_EQ(be32(16), 800);  // the IHDR chunk: width, height
    EXPECT_EQ(be32(20), 600);
}

}  // namespace
