// Ads in the window: the game held under a full-screen ad, the Close button under the mouse,
// Escape and Enter, nothing reaching the game beneath, and what the panels look like.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/window_loop.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/services/ad_presenter.h"
#include "platform/services/services.h"
#include "platform/ui/widgets.h"
#include "support/display_test.h"
#include "support/focus_events.h"
#include "support/temp_dir.h"

namespace {

// The game under the ad: a button over the whole window, and the keys it sees.
class UnderAdProbe : public engine::Behaviour {
  public:
    // Goes up once for each pass the game is given, so a count that stands still is how the tests
    // see the game held.
    int updates = 0;
    int hits = 0;
    std::vector<bool> pauses;
    std::vector<std::string> keys;
    void Update() override {
        ++updates;
        // Keys are polled here, so a held game notes none. The tests tick on after an ad closes to
        // catch a key that arrives late.
        for (const char* k : {"escape", "return"})
            if (engine::Input::GetKeyDown(k)) keys.push_back(k);
    }
    void Hit() { ++hits; }
    // Keeps each call in order: one ad gives {true, false}, and a second pause under the same ad
    // would show as an extra entry.
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};
REFLECT(UnderAdProbe, methods(Hit))

class AdWindowTest : public testing_support::DisplayTest {
  protected:
    // Pausing on focus loss is off unless asked for: other tests' windows take the focus.
    void Open(bool pauseOnFocusLoss = false) {
        engine::Log::SetEcho(false);
        engine::Settings::Set("pauseOnFocusLoss", pauseOnFocusLoss);
        if (pauseOnFocusLoss) SDL_SetEventFilter(testing_support::OnlyOwnFocusEvents, nullptr);
        world = std::make_unique<engine::World>();
        world->SetActiveScene(world->CreateScene("Under"));
        std::string why;
        player = app::WindowedPlayer::Open(*world, why, false, kSize);
        ASSERT_TRUE(player) << why;
        engine::GameObject* g = engine::GameObject::Create("Probe");
        probe = g->AddComponent<UnderAdProbe>();
        engine::GameObject* b = engine::GameObject::Create("Everywhere");
        auto* rect = b->AddComponent<engine::RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
        b->AddComponent<engine::Image>()->color = {0.2f, 0.5f, 0.3f, 1.f};
        b->AddComponent<engine::Button>()->onClick.AddListener([this] { probe->Hit(); });
        presenter = std::make_shared<engine::AdPresenter>(5, 0);
        engine::Services::Provide<engine::AdPresenter>(presenter);
        player->Begin(*world, [this] { return now; });
        TickAfter(0.1);
    }
    void TearDown() override {
        SDL_SetEventFilter(nullptr, nullptr);
        player.reset();
        world.reset();
        engine::Services::Reset();
        engine::Settings::Set("pauseOnFocusLoss", true);
    }
    void TickAfter(double seconds) {
        now += seconds;
        ASSERT_TRUE(player->Tick(*world));
    }
    // A click at a pixel of the drawing (y up), through SDL's queue.
    void ClickAt(glm::vec2 pixel) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = player->window().id();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<int>(pixel.x);
            e.button.y = kSize.y - 1 - static_cast<int>(pixel.y);
            SDL_PushEvent(&e);
        }
    }
    void Key(SDL_Keycode k) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = player->window().id();
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = k;
            e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
            SDL_PushEvent(&e);
        }
    }
    void Focus(SDL_WindowEventID what) {
        testing_support::PushOwnWindowEvent(player->window().id(), what);
    }
    glm::vec2 CloseCentre() const {
        const glm::vec4 r = presenter->CloseRect(kSize);
        return {r.x + r.z / 2, r.y + r.w / 2};
    }

    // Used both as the window's size and as the layout's, so a point from the layout can go to
    // ClickAt without scaling.
    static constexpr glm::ivec2 kSize{640, 360};
    double now = 100;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<app::WindowedPlayer> player;
    std::shared_ptr<engine::AdPresenter> presenter;
    // Not owned here: the component belongs to its game object, so the pointer must not be used
    // once TearDown has dropped the world.
    UnderAdProbe* probe = nullptr;
};

TEST_F(AdWindowTest, TheCloseButtonTakesTheClickAndTheGameBeneathGetsNone) {
    if (RanElsewhere()) return;
    Open();
    ASSERT_FALSE(HasFatalFailure());
    presenter->Show({1, "Chartboost", "SELECTION", false, nullptr});
    // Both starting values are read after Show and before any tick, so all the time spent under
    // the ad falls inside the comparison.
    const double unscaled = world->clock.unscaledTime;
    const int updates = probe->updates;
    for (int i = 0; i < 3; ++i) TickAfter(1);
    EXPECT_EQ(probe->updates, updates);
    EXPECT_EQ(probe->pauses, std::vector<bool>{true});
    ClickAt({5, 5});  // on the shade: nothing
    TickAfter(0.1);
    EXPECT_TRUE(presenter->up());
    ClickAt(CloseCentre());
    TickAfter(0.1);
    EXPECT_FALSE(presenter->up());
    // A few more passes give the game the chance to resume, and a click that had leaked through
    // the chance to be counted.
    for (int i = 0; i < 3; ++i) TickAfter(0.1);
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(probe->hits, 0) << "the click on Close pressed the button under the ad";
    // Under the ad 3 x 1 + 0.1 + 0.1 = 3.2 seconds went by; the three passes after the close add 3
    // x 0.1 = 0.3, the only part the game's clock may show.
    EXPECT_GT(probe->updates, updates);
    // The three seconds and more under the ad did not count for the game, up to the close:
    // only the three passes after it did.
    EXPECT_NEAR(world->clock.unscaledTime - unscaled, 0.3, 1e-4);
    // Clicks reach the game again.
    ClickAt({5, 5});
    TickAfter(0.1);
    TickAfter(0.1);
    EXPECT_EQ(probe->hits, 1);
}

TEST_F(AdWindowTest, EscapeAndEnterCloseARewardedVideoOnlyAfterItsCountdown) {
    if (RanElsewhere()) return;
    Open();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<bool> closes;
    presenter->Show({2, "AppLovin", "Default", true, [&](bool w) { closes.push_back(w); }});
    TickAfter(0.1);
    // Both tries come too early: even after the next tick only 0.1 + 2 = 2.1 of the five seconds
    // have run, so the ad has to stay up.
    Key(SDLK_ESCAPE);
    ClickAt(CloseCentre());
    TickAfter(2);
    EXPECT_TRUE(presenter->up());
    TickAfter(3);  // the countdown's five seconds have run
    // By now 0.1 + 2 + 3 = 5.1 seconds have run, so Enter may close the ad.
    Key(SDLK_RETURN);
    TickAfter(0.1);
    EXPECT_FALSE(presenter->up());
    // Exactly one entry: the refused tries must not have called back, and the close after the full
    // countdown reports true.
    EXPECT_EQ(closes, std::vector<bool>{true});
    for (int i = 0; i < 3; ++i) TickAfter(0.1);
    EXPECT_TRUE(probe->keys.empty()) << "the game saw the keys that were the ad's";
    EXPECT_EQ(probe->hits, 0);
}

// A held game is worked with the keys (a result dialog behind the ad): the Enter or the click
// that closes the ad presses nothing beneath, in that frame or the next, and Escape closes a
// closable ad every time without reaching the game.
TEST_F(AdWindowTest, TheKeyOrClickThatClosesAnAdReachesNothingBeneath) {
    if (RanElsewhere()) return;
    Open();
    ASSERT_FALSE(HasFatalFailure());
    world->clock.timeScale = 0.f;
    Key(SDLK_TAB);  // the focus shows on the button
    TickAfter(0.1);
    TickAfter(0.1);
    ASSERT_EQ(probe->hits, 0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (SDL_Keycode k : {SDLK_RETURN, SDLK_ESCAPE}) {
            presenter->Show({10, "Chartboost", "GP", false, nullptr});
            TickAfter(0.1);
            // A person's press: down in one pass, up a few passes later.
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.windowID = player->window().id();
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = k;
            e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
            SDL_PushEvent(&e);
            TickAfter(0.05);
            EXPECT_FALSE(presenter->up()) << "closed by its key every time";
            TickAfter(0.05);
            e.type = SDL_KEYUP;
            e.key.state = SDL_RELEASED;
            SDL_PushEvent(&e);
            for (int i = 0; i < 3; ++i) TickAfter(0.05);
        }
        presenter->Show({11, "Chartboost", "GP", false, nullptr});
        TickAfter(0.1);
        ClickAt(CloseCentre());
        for (int i = 0; i < 4; ++i) TickAfter(0.05);
        EXPECT_FALSE(presenter->up());
    }
    EXPECT_EQ(probe->hits, 0) << "a close pressed the button beneath";
    EXPECT_TRUE(probe->keys.empty()) << "the game saw the keys that were the ad's";
}

TEST_F(AdWindowTest, LosingTheFocusUnderAnAdIsNoSecondPause) {
    if (RanElsewhere()) return;
    Open(true);
    ASSERT_FALSE(HasFatalFailure());
    presenter->Show({5, "IronSource", "DefaultInterstitial", false, nullptr});
    TickAfter(0.1);
    Focus(SDL_WINDOWEVENT_FOCUS_LOST);
    TickAfter(0.1);
    EXPECT_TRUE(player->paused());
    ClickAt(CloseCentre());  // the app is away: nothing is clicked
    // A long step while the app is away, to show that neither the waiting click nor the time
    // closes the ad.
    TickAfter(30);
    EXPECT_TRUE(presenter->up());
    Focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    TickAfter(0.1);
    // The ad had already paused the game, so losing the focus and getting it back add no entry,
    // and the return of the focus does not resume the game while the ad is still up.
    EXPECT_EQ(probe->pauses, std::vector<bool>{true});
    ClickAt(CloseCentre());
    TickAfter(0.1);
    TickAfter(0.1);
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
}

// The three looks, as a person sees them: the panel's colours where the layout puts them.
TEST_F(AdWindowTest, ScreenshotsOfAnInterstitialARewardedVideoAndABanner) {
    if (RanElsewhere()) return;
    Open();
    ASSERT_FALSE(HasFatalFailure());
    testing_support::TempDir dir;
    struct RgbaAt {
        int r, g, b;
    };
    // Takes y up like the layout and turns it into a row counted from the top: yUp 3 in a picture
    // 360 high is row 356. Rows are stepped by pitch, which may be wider than the pixels in them.
    auto pixel = [](const std::string& path, int x, int yUp) {
        SDL_Surface* raw = IMG_Load(path.c_str());
        EXPECT_NE(raw, nullptr) << path;
        if (!raw) return RgbaAt{-1, -1, -1};
        // RGBA32 puts the bytes in the order r, g, b, a on any machine, which the reads through p
        // depend on.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        const auto* p =
            static_cast<const uint8_t*>(s->pixels) + (s->h - 1 - yUp) * s->pitch + x * 4;
        // Copied out before the surface is freed, since p points into its memory.
        RgbaAt c{p[0], p[1], p[2]};
        SDL_FreeSurface(s);
        return c;
    };
    // The layout's colours run from 0 to 1 and the picture's from 0 to 255: a wanted 0.5 is 127.5
    // and accepts 116 to 139.
    auto near = [](RgbaAt c, glm::vec4 want) {
        return std::abs(c.r - want.r * 255) < 12 && std::abs(c.g - want.g * 255) < 12 &&
               std::abs(c.b - want.b * 255) < 12;
    };
    std::string why;
    // Looks the box up by its exact text in the layout of the moment, so a call also checks that
    // the text is on show. A missing box fails the test but lets it run on.
    const auto boxAt = [&](const std::string& text) {
        for (const auto& b : presenter->Layout(kSize))
            if (b.text == text) return b;
        ADD_FAILURE() << "no box " << text;
        return engine::AdPresenter::Box{};
    };

    presenter->Show({3, "Audience Network", "GP", false, nullptr});
    const std::string inter = dir.path() + "/interstitial.png";
    ASSERT_TRUE(player->Screenshot(*world, 2, 1.f / 60, inter, why)) << why;
    const auto header = boxAt("ADVERTISEMENT");
    // Sampled a few pixels in from the box's lower left corner, to meet the plain background and
    // not the lettering.
    EXPECT_TRUE(
        near(pixel(inter, 4 + static_cast<int>(header.rect.x), static_cast<int>(header.rect.y) + 2),
             header.color));
    const auto close = boxAt("Close");
    EXPECT_TRUE(
        near(pixel(inter, static_cast<int>(close.rect.x) + 3, static_cast<int>(close.rect.y) + 3),
             close.color));
    // An interstitial has no countdown to wait for, so it closes after just two frames.
    ASSERT_TRUE(presenter->Close());

    presenter->Show({4, "AppLovin", "Default", true, nullptr});
    const std::string rewarded = dir.path() + "/rewarded.png";
    ASSERT_TRUE(player->Screenshot(*world, 150, 1.f / 60, rewarded, why)) << why;  // 2.5 s
    // 150 frames of 1/60 s are 2.5 seconds, which leaves 2.5 of the five; the label rounds that up
    // to 3.
    const auto locked = boxAt("Close in 3");
    EXPECT_TRUE(near(
        pixel(rewarded, static_cast<int>(locked.rect.x) + 3, static_cast<int>(locked.rect.y) + 3),
        locked.color));
    (void)boxAt("Reward in 3 s");
    // Moves the countdown on without drawing: 2.5 + 5 is past the five seconds, so Close is
    // allowed.
    presenter->Advance(5);
    ASSERT_TRUE(presenter->Close());

    presenter->ShowBanner("Orrery Ads", false);
    const std::string banner = dir.path() + "/banner.png";
    ASSERT_TRUE(player->Screenshot(*world, 2, 1.f / 60, banner, why)) << why;
    // The strip is the first box of the banner's layout. It lies along the bottom edge, so its
    // height, rect.w, is also where the game begins above it.
    const auto strip = presenter->Layout(kSize).front();
    EXPECT_TRUE(near(pixel(banner, kSize.x - 3, 3), strip.color));
    // Above the strip, the game: the green button over the window (lit up, the mouse is on it).
    const RgbaAt above = pixel(banner, kSize.x - 3, static_cast<int>(strip.rect.w) + 10);
    // Compares channels instead of an exact colour, because the highlight changes the shade:
    // unlit, the button is about 51, 128, 77, so green leads by 77 and 51.
    EXPECT_GT(above.g, above.r + 40);
    EXPECT_GT(above.g, above.b + 20);
    // Keeps the pictures for a person to look at. The folder named must already exist, as
    // copy_file creates none and throws when it fails.
    if (const char* keep = std::getenv("BRAWLER_KEEP_AD_SHOTS"))
        for (const std::string& f : {inter, rewarded, banner})
            std::filesystem::copy_file(
                f, std::string(keep) + "/" + std::filesystem::path(f).filename().string(),
                std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
