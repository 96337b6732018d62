// The renderer and the window on a real display (Xvfb with Mesa's software renderer in CI):
// pixels of a small scene at two window sizes, a click through SDL's event queue, and the
// --screenshot command of the game.

#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/window_loop.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/components.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "support/display_test.h"
#include "support/focus_events.h"
#include "support/process.h"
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
    explicit Picture(const std::string& path) {
        if (SDL_Surface* raw = IMG_Load(path.c_str())) {
            s_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Picture() {
        if (s_) SDL_FreeSurface(s_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return s_ != nullptr; }
    int width() const { return s_->w; }
    int height() const { return s_->h; }
    Rgb At(int x, int y) const {
        const auto* p = static_cast<const uint8_t*>(s_->pixels) + y * s_->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }

  private:
    SDL_Surface* s_ = nullptr;
};

std::string Show(Rgb c) {
    return fmt::format("({}, {}, {})", c.r, c.g, c.b);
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

// Counts the pauses the window reports.
class PauseProbe : public engine::Behaviour {
  public:
    std::vector<bool> pauses;
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};
REFLECT(PauseProbe)

class KeyProbe : public engine::Behaviour {
  public:
    std::vector<std::string> downs;
    void Update() override {
        if (engine::Input::GetKeyDown("escape")) downs.push_back("escape");
    }
};
REFLECT(KeyProbe)

class RenderTest : public testing_support::DisplayTest {
  protected:
    // The fixture scene, or the scene file `scene` when given.
    void Open(int width, int height, const std::string& scene = {}) {
        engine::Log::Clear();
        engine::Log::SetEcho(false);
        world = std::make_unique<World>();
        world->sceneList().Set({{"RenderCheck", scene.empty() ? kScenes + "Consent.json" : scene},
                                {"Splash", kScenes + "Splash.json"}});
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
        EXPECT_TRUE(window->PumpEvents(*world)) << "no close or Escape was sent";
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

// A picture 4 × 4 pixels: the upper half red, the lower half blue.
std::string WritePicture(const std::string& dir) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = y < 2 ? 255 : 0;
            p[1] = 0;
            p[2] = y < 2 ? 0 : 255;
            p[3] = 255;
        }
    const std::string path = dir + "/halves.png";
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return path;
}

// Pictures the right way up in the interface and on a mesh (with the "_MainTex" offset),
// horizontal and radial fills, text, a slider, a locked button's dim look, and a missing
// picture drawn as its colour with one log line.
TEST_F(RenderTest, PicturesFillsTextAndLocks) {
    if (RanElsewhere()) return;
    const std::string pic = WritePicture(temp.path());
    const std::string scene = temp.path() + "/pictures.json";
    auto widget = [](const char* name, int x, int y, int w, int h, const std::string& look) {
        return "{\"name\": \"" + std::string(name) +
               "\", \"components\": [{\"type\": \"RectTransform\", \"anchorMin\": [0, 0], "
               "\"anchorMax\": [0, 0], \"anchoredPosition\": [" +
               std::to_string(x) + ", " + std::to_string(y) + "], \"sizeDelta\": [" +
               std::to_string(w) + ", " + std::to_string(h) + "]}, " + look + "]}";
    };
    std::ofstream(scene) << R"({"name": "Pictures", "objects": [
      {"name": "Cam", "tag": "MainCamera", "position": [0, 0, -5], "components": [
        {"type": "Camera", "backgroundColor": [0.1, 0.1, 0.4, 1], "groundGrid": false, "sky": false}]},
      {"name": "Sun", "components": [{"type": "Light"}]},
      {"name": "Board", "scale": [2, 2, 1], "components": [{"type": "MeshRenderer", "mesh": "Quad",
        "material": {"texture": ")" +
                                pic + R"(", "mainTextureOffset": [0, 0.5]}}]},
      {"name": "Canvas", "children": [)" +
                                widget("Pic", 100, 100, 100, 100,
                                       R"({"type": "RawImage", "texture": ")" + pic + R"("})") +
                                "," +
                                widget("Half", 400, 100, 200, 100,
                                       R"({"type": "Image", "color": [0, 1, 0, 1],
                                           "imageType": "Filled", "fillAmount": 0.5})") +
                                "," +
                                widget("Dial", 650, 100, 100, 100,
                                       R"({"type": "Image", "imageType": "Filled",
                                           "fillMethod": "Radial360", "fillAmount": 0.25})") +
                                "," +
                                widget("Words", 400, 520, 300, 80,
                                       R"({"type": "Text", "text": "MMMM", "fontSize": 40,
                                           "color": [1, 1, 1, 1]})") +
                                "," +
                                widget("Locked", 120, 450, 100, 60,
                                       R"({"type": "Image", "color": [1, 0, 1, 1]},
                                          {"type": "Button", "interactable": false})") +
                                "," +
                                widget("Volume", 400, 25, 200, 30,
                                       R"({"type": "Slider", "value": 0.5})") +
                                "," +
                                widget("Missing", 700, 450, 60, 60,
                                       R"({"type": "RawImage", "color": [1, 1, 0, 1],
                                           "texture": "nowhere/missing.png"})") +
                                "]}]}";
    Open(800, 600, scene);
    ASSERT_FALSE(HasFatalFailure());
    Frame();
    const auto p = Frame();
    auto at = [&p](int x, int yUp) { return p->At(x, 600 - yUp); };  // widget coordinates
    EXPECT_NEAR_RGB(at(100, 140), 255, 0, 0, 2);                     // the picture's upper half
    EXPECT_NEAR_RGB(at(100, 60), 0, 0, 255, 2);
    EXPECT_NEAR_RGB(at(350, 100), 0, 255, 0, 2);  // the filled half
    EXPECT_NEAR_RGB(at(450, 100), 26, 26, 102, 2);
    // A quarter turn from the bottom, clockwise: the lower-left quarter.
    EXPECT_NEAR_RGB(at(630, 80), 255, 255, 255, 2);
    for (auto [x, y] : {std::pair{670, 80}, {630, 120}, {670, 120}})
        EXPECT_NEAR_RGB(at(x, y), 26, 26, 102, 2);
    // Half-transparent and darker: 0.78 × 255 over the clear colour, half each.
    EXPECT_NEAR_RGB(at(120, 450), 112, 13, 150, 4);
    EXPECT_NEAR_RGB(at(700, 450), 255, 255, 0, 2);
    // The slider at half: filled to its handle, the bare track after it.
    EXPECT_NEAR_RGB(at(330, 25), 242, 166, 26, 3);
    EXPECT_NEAR_RGB(at(400, 25), 255, 255, 255, 2);
    EXPECT_NEAR_RGB(at(470, 25), 64, 64, 77, 3);
    // On the board the offset of half a picture swaps the halves.
    EXPECT_NEAR_RGB(p->At(400, 250), 0, 0, 255, 8);
    EXPECT_NEAR_RGB(p->At(400, 350), 255, 0, 0, 8);
    // Text: light pixels within its rectangle, none just outside.
    int inside = 0, outside = 0;
    for (int x = 240; x < 560; ++x)
        for (int y = 470; y < 570; ++y) {
            const bool light = at(x, y).r > 200 && at(x, y).b > 200;
            const bool within = x >= 250 && x < 550 && y >= 480 && y < 560;
            (within ? inside : outside) += light ? 1 : 0;
        }
    EXPECT_GT(inside, 300);
    EXPECT_EQ(outside, 0);
    int missing = 0;
    for (const auto& l : engine::Log::Lines())
        missing += l.text.find("Texture not found or unreadable: nowhere/missing.png") !=
                   std::string::npos;
    EXPECT_EQ(missing, 1) << "once, not every frame";
}

// Chinese texts read as characters: two different statements of the same length look alike
// only when both are rows of boxes.
TEST_F(RenderTest, ChineseTextIsDrawnInTheFallbackFont) {
    if (RanElsewhere()) return;
    const std::string scene = temp.path() + "/words.json";
    auto words = [](const char* name, int y, const char* text) {
        return std::string(R"({"name": ")") + name +
               R"(", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                 "anchorMax": [0, 0], "anchoredPosition": [400, )" +
               std::to_string(y) + R"(], "sizeDelta": [600, 80]},
                {"type": "Text", "text": ")" +
               text + R"(", "fontSize": 40, "color": [1, 1, 1, 1]}]})";
    };
    std::ofstream(scene) << R"({"name": "Words", "objects": [
      {"name": "Cam", "tag": "MainCamera", "components": [
        {"type": "Camera", "backgroundColor": [0, 0, 0, 1], "groundGrid": false, "sky": false}]},
      {"name": "Canvas", "children": [)" +
                                words("Gate", 400, "大门是开着的") + "," +
                                words("Run", 200, "你得赶紧逃走") + "]}]}";
    Open(800, 600, scene);
    ASSERT_FALSE(HasFatalFailure());
    Frame();
    const auto p = Frame();
    // Light pixels of each text's row, as a pattern.
    auto row = [&p](int yUp) {
        std::vector<bool> lit;
        int count = 0;
        for (int y = 600 - yUp - 40; y < 600 - yUp + 40; ++y)
            for (int x = 100; x < 700; ++x) {
                lit.push_back(p->At(x, y).r > 128);
                count += lit.back();
            }
        return std::pair{lit, count};
    };
    const auto [gate, gateLit] = row(400);
    const auto [run, runLit] = row(200);
    EXPECT_GT(gateLit, 1000);
    EXPECT_GT(runLit, 1000);
    size_t differ = 0;
    for (size_t i = 0; i < gate.size(); ++i) differ += gate[i] != run[i];
    EXPECT_GT(differ, 1000u) << "both texts drawn alike: boxes";
}

// Focus loss and minimising pause the app once, focus coming back resumes it; F11 toggles
// fullscreen; Escape reaches the game as a key (the screens make it Back or pause), closing quits.
TEST_F(RenderTest, WindowEventsPauseAndQuit) {
    if (RanElsewhere()) return;
    Open(800, 600);
    ASSERT_FALSE(HasFatalFailure());
    SDL_SetEventFilter(testing_support::OnlyOwnFocusEvents, nullptr);
    auto* probe = engine::GameObject::Create("probe")->AddComponent<PauseProbe>();
    Frame();
    probe->pauses.clear();
    auto push = [this](SDL_WindowEventID what) {
        testing_support::PushOwnWindowEvent(window->id(), what);
    };
    push(SDL_WINDOWEVENT_FOCUS_LOST);
    push(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(window->PumpEvents(*world));
    push(SDL_WINDOWEVENT_RESTORED);
    push(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(window->PumpEvents(*world));
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    SDL_SetEventFilter(nullptr, nullptr);

    auto press = [this](SDL_Keycode k) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event key{};
            key.type = type;
            key.key.windowID = window->id();
            key.key.keysym.sym = k;
            SDL_PushEvent(&key);
        }
    };
    press(SDLK_F11);
    EXPECT_TRUE(window->PumpEvents(*world));
    EXPECT_TRUE(window->fullscreen());
    press(SDLK_F11);
    EXPECT_TRUE(window->PumpEvents(*world));
    EXPECT_FALSE(window->fullscreen());
    auto* keys = engine::GameObject::Create("keys")->AddComponent<KeyProbe>();
    press(SDLK_ESCAPE);
    EXPECT_TRUE(window->PumpEvents(*world));
    world->Step(1.f / 60.f);
    EXPECT_EQ(keys->downs, std::vector<std::string>{"escape"});
    SDL_Event close{};
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
    EXPECT_FALSE(window->PumpEvents(*world));
}

bool IsClear(Rgb c) {
    return std::abs(c.r - 26) <= 3 && std::abs(c.g - 26) <= 3 && std::abs(c.b - 102) <= 3;
}

// A figure seen from its side, standing, then fallen as its animator plays a death (its head
// leaves head height and its body lies behind its feet), then in big form (it stands taller).
TEST_F(RenderTest, FiguresTakeTheirPose) {
    if (RanElsewhere()) return;
    const std::string scene = temp.path() + "/figure.json";
    std::ofstream(scene) << R"({"name": "Figure", "objects": [
      {"name": "Cam", "tag": "MainCamera", "position": [10, 1, 0], "rotation": [0, -90, 0],
       "components": [{"type": "Camera", "backgroundColor": [0.1, 0.1, 0.4, 1],
                       "groundGrid": false, "sky": false}]},
      {"name": "Thug", "tag": "Enemy",
       "components": [{"type": "Animator", "controller": "Hero"}]}]})";
    Open(800, 600, scene);
    ASSERT_FALSE(HasFatalFailure());
    auto* anim = engine::GameObject::Find("Thug")->GetComponent<engine::Animator>();
    ASSERT_TRUE(anim);
    // 52 px a metre at 10 m; the camera looks along -x, so -z is to the left. A fallen body
    // lies on its back behind its feet, its chest 0.15 m up. The big form's chest is at 2.2 m,
    // above any head of normal size.
    const std::pair<int, int> head{400, 261}, behindOnTheGround{352, 344}, bigHead{400, 238};
    auto standing = Frame();
    EXPECT_FALSE(IsClear(standing->At(head.first, head.second)));
    EXPECT_TRUE(IsClear(standing->At(bigHead.first, bigHead.second)));
    EXPECT_TRUE(IsClear(standing->At(behindOnTheGround.first, behindOnTheGround.second)));
    anim->Play("Dead", -1, 1.f);
    auto fallen = Frame();
    EXPECT_TRUE(IsClear(fallen->At(head.first, head.second)));
    const Rgb body = fallen->At(behindOnTheGround.first, behindOnTheGround.second);
    EXPECT_TRUE(body.g > body.r + 20 && body.g > body.b + 20) << "the hero's green: " << Show(body);
    anim->Play("Idle");
    anim->SetBool("Hulk", true);
    auto grown = Frame();
    EXPECT_FALSE(IsClear(grown->At(bigHead.first, bigHead.second)));
}

// The player's window is titled after the product name and draws its world at the render step.
TEST_F(RenderTest, PlayerWindowTakesTheProductName) {
    if (RanElsewhere()) return;
    engine::Settings::Set("productName", "Brawler Title Check");
    World w;
    std::string why;
    auto player = app::WindowedPlayer::Open(w, why, false);
    engine::Settings::Set("productName", nullptr);
    ASSERT_TRUE(player) << why;
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GetWindowFromID(player->window().id())),
                 "Brawler Title Check");
}

// The game in a window on the real clock: it stops after its frames like a headless run.
TEST_F(RenderTest, GameRunsInAWindow) {
    if (RanElsewhere()) return;
    const auto r = testing_support::RunProgram(
        BRAWLER_BIN, "--data-dir " + temp.path() + "/data --frames 5", temp.path());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Scene loaded: Consent"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("headless"), std::string::npos) << r.err;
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
