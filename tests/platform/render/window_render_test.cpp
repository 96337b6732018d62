// The renderer and the window on a real display (Xvfb with Mesa's software renderer in CI):
// pixels of a small scene at two window sizes, a click through SDL's event queue, and the
// --screenshot command of the game.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/run_process.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/render/under_display.h"
#include "platform/render/window.h"
#include "support/temp_dir.h"

namespace {

using engine::Window;
using engine::World;

const std::string kScenes = std::string(TEST_FIXTURES) + "/render/assets/scenes/";

struct Rgb {
    int r, g, b;
};

// A PNG read back through SDL2_image, pixels addressed from the top-left corner.
class Picture {
  public:
    explicit Picture(const std::string& path) : s_(IMG_Load(path.c_str())) {}
    ~Picture() {
        if (s_) SDL_FreeSurface(s_);
    }
    bool ok() const { return s_ != nullptr; }
    int width() const { return s_->w; }
    int height() const { return s_->h; }
    Rgb At(int x, int y) const {
        SDL_Surface* s = SDL_ConvertSurfaceFormat(s_, SDL_PIXELFORMAT_RGBA32, 0);
        const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
        Rgb out{p[0], p[1], p[2]};
        SDL_FreeSurface(s);
        return out;
    }

  private:
    SDL_Surface* s_;
};

std::string Show(Rgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

#define EXPECT_NEAR_RGB(actual, r_, g_, b_, tol)                                             \
    do {                                                                                     \
        const Rgb a_ = (actual);                                                             \
        EXPECT_TRUE(std::abs(a_.r - (r_)) <= (tol) && std::abs(a_.g - (g_)) <= (tol) &&      \
                    std::abs(a_.b - (b_)) <= (tol))                                          \
            << #actual << " is " << Show(a_) << ", expected about (" << (r_) << ", " << (g_) \
            << ", " << (b_) << ")";                                                          \
    } while (0)

// Where the fixture's shapes land: the camera stands 10 m before them with a 60° view, so a
// metre at the cube's front face (9.5 m away) spans height / 2 / tan(30°) / 9.5 pixels.
struct Layout {
    int width, height;
    int CubeX() const { return width / 2 - static_cast<int>(2.f * PerMetre()); }
    int CapsuleX() const { return width / 2 + static_cast<int>(2.f * PerMetre()); }
    float PerMetre() const { return static_cast<float>(height) / 2.f / 0.57735f / 9.5f; }
};

class RenderTest : public testing_support::DisplayTest {
  protected:
    void Open(int width, int height) {
        engine::Log::SetEcho(false);
        world = std::make_unique<World>();
        world->sceneList().Set(
            {{"RenderCheck", kScenes + "Consent.json"}, {"Splash", kScenes + "Splash.json"}});
        Window::Options o;
        o.width = width;
        o.height = height;
        o.vsync = false;
        std::string why;
        window = Window::Open(o, why);
        ASSERT_TRUE(window) << why;
        renderer = std::make_unique<engine::Renderer>();
        renderer->Attach(*world, [w = window.get()] { return w->size(); });
        ASSERT_TRUE(world->LoadScene(0, engine::LoadSceneMode::Single));
    }
    void TearDown() override {
        renderer.reset();
        window.reset();
        world.reset();
    }
    // One frame with the window's input, and the picture it drew.
    std::unique_ptr<Picture> Frame() {
        window->PumpEvents(*world);
        world->Step(1.f / 60.f);
        const std::string path = temp.path() + "/frame.png";
        std::string why;
        EXPECT_TRUE(window->SavePng(path, why)) << why;
        window->Swap();
        return std::make_unique<Picture>(path);
    }
    // The real pointer goes there too, so the display's own motion events agree with ours.
    void PushMouse(Uint32 type, int x, int y) {
        SDL_WarpMouseInWindow(SDL_GetWindowFromID(window->id()), x, y);
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = window->id();
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = window->id();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    testing_support::TempDir temp;
    std::unique_ptr<World> world;
    std::unique_ptr<Window> window;
    std::unique_ptr<engine::Renderer> renderer;
};

// The cube's and the capsule's colours where they stand, the corner-anchored button in its
// corner, the camera's clear colour elsewhere, at a small and a large window.
TEST_F(RenderTest, SceneAndInterfaceAtTwoWindowSizes) {
    if (RanElsewhere()) return;
    for (const Layout at : {Layout{800, 600}, Layout{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(at.width) + " x " + std::to_string(at.height));
        Open(at.width, at.height);
        if (HasFatalFailure()) return;
        const auto pic = Frame();
        ASSERT_TRUE(pic->ok());
        ASSERT_EQ(pic->width(), at.width);
        ASSERT_EQ(pic->height(), at.height);
        const int mid = at.height / 2;
        EXPECT_NEAR_RGB(pic->At(at.CubeX(), mid), 255, 0, 0, 8);
        EXPECT_NEAR_RGB(pic->At(at.CapsuleX(), mid), 255, 255, 0, 8);
        // The button: 200 × 80, 20 px from the top-right corner.
        EXPECT_NEAR_RGB(pic->At(at.width - 120, 60), 255, 0, 255, 2);
        EXPECT_NEAR_RGB(pic->At(at.width - 21, 21), 255, 0, 255, 2);
        EXPECT_NEAR_RGB(pic->At(at.width - 19, 60), 26, 26, 102, 2);
        EXPECT_NEAR_RGB(pic->At(at.width - 120, 101), 26, 26, 102, 2);
        for (auto [x, y] : {std::pair{10, 10}, {10, at.height - 10}, {at.width / 2, mid}})
            EXPECT_NEAR_RGB(pic->At(x, y), 26, 26, 102, 2);
        TearDown();
    }
}

// A mouse click through SDL's queue: hovering lightens the button, holding it darkens it, and
// the release on it runs its operation (a load of the next scene).
TEST_F(RenderTest, ClickThroughTheEventQueueRunsTheButton) {
    if (RanElsewhere()) return;
    Open(800, 600);
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < 3; ++i) Frame();  // the display's first events (the pointer entering)
    PushMouse(SDL_MOUSEMOTION, 680, 60);
    EXPECT_NEAR_RGB(Frame()->At(680, 60), 255, 51, 255, 3);
    PushMouse(SDL_MOUSEBUTTONDOWN, 680, 60);
    EXPECT_NEAR_RGB(Frame()->At(680, 60), 178, 0, 178, 3);
    EXPECT_EQ(world->activeScene()->name(), "RenderCheck");
    PushMouse(SDL_MOUSEBUTTONUP, 680, 60);
    Frame();
    ASSERT_TRUE(world->activeScene());
    EXPECT_EQ(world->activeScene()->name(), "Splash");
    EXPECT_NEAR_RGB(Frame()->At(400, 300), 0, 128, 0, 2);
}

// A press on the button and a release beside it is no click.
TEST_F(RenderTest, ReleaseOffTheButtonIsNoClick) {
    if (RanElsewhere()) return;
    Open(800, 600);
    ASSERT_FALSE(HasFatalFailure());
    PushMouse(SDL_MOUSEBUTTONDOWN, 680, 60);
    Frame();
    PushMouse(SDL_MOUSEBUTTONUP, 400, 300);
    Frame();
    Frame();
    EXPECT_EQ(world->activeScene()->name(), "RenderCheck");
}

// The game's own command: the first scene of the asset folder, rendered and written as a PNG.
TEST_F(RenderTest, ScreenshotCommandWritesThePicture) {
    if (RanElsewhere()) return;
    const std::string png = temp.path() + "/shot.png";
    const auto r = testing_support::RunProgram(BRAWLER_BIN,
                                               "--assets " + std::string(TEST_FIXTURES) +
                                                   "/render/assets --data-dir " + temp.path() +
                                                   "/data --frames 2 --screenshot " + png,
                                               temp.path());
    ASSERT_EQ(r.code, 0) << r.err;
    Picture pic(png);
    ASSERT_TRUE(pic.ok()) << IMG_GetError();
    ASSERT_EQ(pic.width(), 1280);
    const Layout at{1280, 720};
    EXPECT_NEAR_RGB(pic.At(at.CubeX(), 360), 255, 0, 0, 8);
    EXPECT_NEAR_RGB(pic.At(1280 - 120, 60), 255, 0, 255, 2);
    EXPECT_NEAR_RGB(pic.At(100, 600), 26, 26, 102, 2);
}

// Without a display a screenshot cannot be taken: one clear line and a failing exit code.
TEST(ScreenshotWithoutDisplay, SaysSoAndFails) {
    testing_support::TempDir temp;
    const auto r = testing_support::RunProgram(
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " BRAWLER_BIN,
        "--data-dir " + temp.path() + " --frames 1 --screenshot " + temp.path() + "/x.png",
        temp.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("--screenshot needs a window: no display"), std::string::npos) << r.err;
}

}  // namespace
