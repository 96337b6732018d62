// A person's way through the front end in a real window: SDL mouse events at the buttons' drawn
// positions, or key events alone, from the main menu through the character and mission
// selection to the mission's play button. Driven through SDL's event queue on a clock of the
// test's own, at several window sizes (the interface scales with the window).

#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/scene_list.h"
#include "app/startup.h"
#include "app/window_loop.h"
#include "frontend/global_scripts.h"
#include "frontend/settings_panel.h"
#include "platform/core/log.h"
#include "platform/core/player_settings.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/navigation.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/window.h"
#include "platform/services/host_activity.h"
#include "platform/services/services.h"
#include "platform/services/store_links.h"
#include "platform/ui/widgets.h"
#include "support/display_test.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using engine::GameObject;

class ClickThroughTest : public testing_support::DisplayTest {
  protected:
    // `sameInstall`: a second start on the player's folders of the last one.
    void Open(glm::ivec2 size, bool sameInstall = false) {
        engine::Log::SetEcho(false);
        if (!sameInstall) ++installs;
        engine::PlayerFolders::UseDataFolder(fmt::format("{}/player-{}", dataDir.path(), installs));
        app::LoadSettings();
        app::ConnectLayers();
        engine::Settings::Set("pauseOnFocusLoss", false);  // other tests' windows take the focus
        // A fresh install each time.
        prefStore.reset();
        prefStore = std::make_unique<engine::PrefStore>(
            fmt::format("{}/prefs-{}.sqlite", dataDir.path(), installs));
        engine::PlayerPrefs::Use(prefStore.get());
        host->calls.clear();
        engine::Services::Provide<engine::HostActivity>(host);
        engine::Services::Provide<engine::StoreLinks>(
            std::make_shared<engine::RecordingStoreLinks>());
        frontend::GlobalScripts::CurrLevelIndex = 0;
        world = std::make_unique<engine::World>();
        app::RegisterSceneList(*world);
        std::string why;
        player = app::WindowedPlayer::Open(*world, why, false, size);
        ASSERT_TRUE(player) << why;
        player->Begin(*world, [this] { return now; });
        ASSERT_NE(world->LoadScene("MainMenu_LS3", engine::LoadSceneMode::Single), nullptr);
        Frames(2);
    }
    void TearDown() override {
        player.reset();
        world.reset();
        engine::PlayerPrefs::Use(nullptr);
        engine::Services::Reset();
        engine::Settings::Set("pauseOnFocusLoss", nullptr);
        engine::PlayerSettings::Clear();
        engine::PlayerFolders::UseDataFolder("");
        frontend::GlobalScripts::CurrLevelIndex = 0;
    }
    std::string PlayerFile() const {
        return testing_support::ReadFile(
            fmt::format("{}/player-{}/settings.json", dataDir.path(), installs));
    }

    void Frames(int n, double step = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) {
            now += step;
            ASSERT_TRUE(player->Tick(*world));
        }
    }
    void Seconds(double s) { Frames(static_cast<int>(s / 0.05) + 1, 0.05); }

    std::string Scene() const {
        engine::Scene* s = engine::SceneManager::GetActiveScene();
        return s ? s->name() : "";
    }
    bool Active(const std::string& path) const {
        GameObject* g = GameObject::Find(path);
        return g && g->activeInHierarchy();
    }
    SDL_Window* Sdl() { return SDL_GetWindowFromID(player->window().id()); }

    // Where a widget is drawn, as a point of the window's own coordinates (y down): the middle
    // of its rectangle on the drawing surface, or `along` of the way across it.
    glm::ivec2 DrawnAt(const std::string& path, float along = 0.5f) {
        GameObject* g = GameObject::Find(path);
        EXPECT_TRUE(g) << path;
        if (!g) return {0, 0};
        const glm::vec2 surface(player->window().size());
        engine::Rect drawn{};
        bool found = false;
        engine::ForEachInDrawOrder(surface, [&](GameObject* o, const engine::Rect* r) {
            if (o == g && r) drawn = *r, found = true;
        });
        EXPECT_TRUE(found) << path << " is not drawn";
        int ww = 0, wh = 0;
        SDL_GetWindowSize(Sdl(), &ww, &wh);
        const glm::vec2 p{drawn.x + drawn.width * along, drawn.center().y};
        return {static_cast<int>(p.x * static_cast<float>(ww) / surface.x),
                static_cast<int>((surface.y - p.y) * static_cast<float>(wh) / surface.y)};
    }
    void Mouse(Uint32 type, glm::ivec2 at) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = player->window().id();
            e.motion.x = at.x;
            e.motion.y = at.y;
        } else {
            e.button.windowID = player->window().id();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = at.x;
            e.button.y = at.y;
        }
        SDL_PushEvent(&e);
    }
    void Click(const std::string& path, float along = 0.5f) {
        const glm::ivec2 at = DrawnAt(path, along);
        Mouse(SDL_MOUSEMOTION, at);
        Mouse(SDL_MOUSEBUTTONDOWN, at);
        Mouse(SDL_MOUSEBUTTONUP, at);
        Frames(2);
    }
    void Key(SDL_Keycode k, bool shift = false) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = player->window().id();
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = k;
            e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
            e.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
            SDL_PushEvent(&e);
            Frames(1);
        }
        Frames(1);
    }
    void Pad(SDL_GameControllerButton b) {
        for (Uint32 type : {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.cbutton.button = static_cast<Uint8>(b);
            e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&e);
            Frames(1);
        }
        Frames(1);
    }
    std::string Focus() const {
        GameObject* g = engine::MenuNavigation::focused();
        return g ? g->transform()->path() : "";
    }
    // Tab until the focus is on `path` (at most once round every widget).
    void TabTo(const std::string& path) {
        for (int i = 0; i < 40 && Focus() != path; ++i) Key(SDLK_TAB);
        ASSERT_EQ(Focus(), path);
    }
    // The colour one freshly drawn frame shows `out` pixels left of the widget's left edge, at
    // its middle height (y up on the drawing surface).
    SDL_Color LeftOf(const std::string& path, float out) {
        const glm::vec2 surface(player->window().size());
        const engine::Rect r =
            GameObject::Find(path)->GetComponent<engine::RectTransform>()->ScreenRect(surface);
        const std::string png = dataDir.path() + "/frame.png";
        std::string why;
        now += 1.0 / 60.0;
        EXPECT_TRUE(player->Screenshot(*world, 1, 1.f / 60.f, png, why)) << why;
        SDL_Color c{0, 0, 0, 0};
        if (SDL_Surface* raw = IMG_Load(png.c_str())) {
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            const int x = static_cast<int>(r.x - out);
            const int y = static_cast<int>(surface.y - r.center().y);
            const auto* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
            c = {p[0], p[1], p[2], p[3]};
            SDL_FreeSurface(rgba);
            SDL_FreeSurface(raw);
        }
        return c;
    }
    static bool FocusYellow(SDL_Color c) { return c.r > 230 && c.g > 190 && c.g < 240 && c.b < 80; }

    int HostCalls(const std::string& method) const {
        int n = 0;
        for (const auto& c : host->calls) n += c.method == method;
        return n;
    }

    double now = 0;
    testing_support::TempDir dataDir;
    int installs = 0;
    std::unique_ptr<engine::PrefStore> prefStore;
    engine::PrefStore& prefs() { return *prefStore; }
    std::shared_ptr<engine::RecordingHostActivity> host =
        std::make_shared<engine::RecordingHostActivity>();
    std::unique_ptr<engine::World> world;
    std::unique_ptr<app::WindowedPlayer> player;
};

// The mission's play button after the ten-second loading screen and the intro.
#define EXPECT_MISSION_HELD_BEHIND_ITS_PLAY_BUTTON()                  \
    do {                                                              \
        Seconds(10.2);                                                \
        EXPECT_EQ(Scene(), "Scene_LS3");                              \
        EXPECT_EQ(frontend::GlobalScripts::CurrLevelIndex, 0);        \
        Seconds(0.7);                                                 \
        EXPECT_TRUE(Active("/Canvas/PlayButton"));                    \
        EXPECT_EQ(world->clock.timeScale, 0.f) << "held behind Play"; \
    } while (0)

TEST_F(ClickThroughTest, TheMouseAloneGetsFromTheMenuToTheMissionAtEverySize) {
    if (RanElsewhere()) return;
    for (glm::ivec2 size : {glm::ivec2(800, 600), glm::ivec2(1920, 1080)}) {
        SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
        Open(size);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(Scene(), "MainMenu_LS3");

        // The settings panel: a slider takes the spot clicked along it.
        Click("/Canvas/SettingsButton");
        ASSERT_TRUE(Active("/Canvas/SettingsPanel"));
        Click("/Canvas/SettingsPanel/Box/MusicRow/Slider", 0.25f);
        EXPECT_NEAR(engine::Settings::GetInt("musicVolume", -1), 25, 1);
        EXPECT_THAT(PlayerFile(), testing::HasSubstr("\"musicVolume\": 2"));
        Click("/Canvas/SettingsPanel/Box/CloseButton");
        EXPECT_FALSE(Active("/Canvas/SettingsPanel"));

        Click("/Canvas/PlayButton");
        EXPECT_EQ(Scene(), "PlayerSelection_LS3");
        EXPECT_EQ(HostCalls("ADShowNative"), 1);
        Click("/Canvas/HeroButtons/HeroButton3");
        EXPECT_EQ(prefs().GetInt("SelectedHorse", -1), 2);
        Click("/Canvas/NextButton");
        EXPECT_EQ(Scene(), "LevelSelection_LS3");
        Click("/Canvas/Missions/Mission2");  // locked on a fresh store: nothing happens
        EXPECT_FALSE(Active("/Canvas/Loading"));
        Click("/Canvas/Missions/Mission1");
        EXPECT_TRUE(Active("/Canvas/Loading"));
        EXPECT_MISSION_HELD_BEHIND_ITS_PLAY_BUTTON();
        Click("/Canvas/PlayButton");
        EXPECT_FALSE(Active("/Canvas/PlayButton"));
        EXPECT_EQ(world->clock.timeScale, 1.f);
        TearDown();
    }
}

TEST_F(ClickThroughTest, KeysAloneGetFromTheMenuToTheMission) {
    if (RanElsewhere()) return;
    Open({1280, 720});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Focus(), "") << "no focus until a key is used";
    EXPECT_FALSE(FocusYellow(LeftOf("/Canvas/PlayButton", 4.f)));
    Key(SDLK_DOWN);
    EXPECT_EQ(Focus(), "/Canvas/PlayButton");
    EXPECT_TRUE(FocusYellow(LeftOf("/Canvas/PlayButton", 4.f))) << "the focus frame is drawn";

    // Escape opens the exit dialog with the focus on No; Escape again closes it.
    Key(SDLK_ESCAPE);
    EXPECT_TRUE(Active("/Canvas/ExitDialog"));
    EXPECT_EQ(Focus(), "/Canvas/ExitDialog/Box/NoButton");
    Key(SDLK_ESCAPE);
    EXPECT_FALSE(Active("/Canvas/ExitDialog"));
    EXPECT_EQ(Focus(), "/Canvas/PlayButton");

    // The settings panel: Left and Right move a slider, Escape closes it.
    TabTo("/Canvas/SettingsButton");
    Key(SDLK_RETURN);
    ASSERT_TRUE(Active("/Canvas/SettingsPanel"));
    EXPECT_EQ(Focus(), "/Canvas/SettingsPanel/Box/MusicRow/Slider");
    Key(SDLK_LEFT);
    Key(SDLK_LEFT);
    EXPECT_EQ(engine::Settings::GetInt("musicVolume", -1), 80);
    Key(SDLK_ESCAPE);
    EXPECT_FALSE(Active("/Canvas/SettingsPanel"));

    TabTo("/Canvas/PlayButton");
    Key(SDLK_RETURN);
    EXPECT_EQ(Scene(), "PlayerSelection_LS3");
    EXPECT_NE(Focus(), "") << "the focus stays on for the next screen";
    TabTo("/Canvas/HeroButtons/HeroButton1");
    Key(SDLK_RIGHT);
    Key(SDLK_RIGHT);
    EXPECT_EQ(Focus(), "/Canvas/HeroButtons/HeroButton3");
    Key(SDLK_RETURN);
    EXPECT_EQ(prefs().GetInt("SelectedHorse", -1), 2);
    TabTo("/Canvas/NextButton");
    Key(SDLK_RETURN);
    EXPECT_EQ(Scene(), "LevelSelection_LS3");
    // Escape is Back here; Enter on Next again comes back.
    Key(SDLK_ESCAPE);
    EXPECT_EQ(Scene(), "PlayerSelection_LS3");
    TabTo("/Canvas/NextButton");
    Key(SDLK_RETURN);
    ASSERT_EQ(Scene(), "LevelSelection_LS3");

    TabTo("/Canvas/Missions/Mission1");
    Key(SDLK_RETURN);
    EXPECT_TRUE(Active("/Canvas/Loading"));
    Key(SDLK_ESCAPE);  // the loading screen covers Back
    EXPECT_EQ(Scene(), "LevelSelection_LS3");
    EXPECT_MISSION_HELD_BEHIND_ITS_PLAY_BUTTON();
    TabTo("/Canvas/PlayButton");
    Key(SDLK_RETURN);
    EXPECT_FALSE(Active("/Canvas/PlayButton"));
    EXPECT_EQ(world->clock.timeScale, 1.f);
}

// Fullscreen as stored reaches the window at start, and the panel's button changes both.
TEST_F(ClickThroughTest, FullscreenIsStoredAndAppliedToTheWindow) {
    if (RanElsewhere()) return;
    Open({800, 600});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(player->window().fullscreen());
    ASSERT_TRUE(engine::PlayerSettings::Set("fullscreen", true));
    frontend::ApplyStoredSettings();
    EXPECT_TRUE(player->window().fullscreen());
    Click("/Canvas/SettingsButton");
    EXPECT_EQ(GameObject::Find("/Canvas/SettingsPanel/Box/FullscreenButton/Label")
                  ->GetComponent<engine::Text>()
                  ->text,
              "Fullscreen: On");
    Click("/Canvas/SettingsPanel/Box/FullscreenButton");
    EXPECT_FALSE(player->window().fullscreen());
    EXPECT_FALSE(engine::Settings::GetBool("fullscreen", true));
}

// F11 goes to the player's file, and the next start opens as the player left it.
TEST_F(ClickThroughTest, F11IsRememberedForTheNextStart) {
    if (RanElsewhere()) return;
    Open({800, 600});
    ASSERT_FALSE(HasFatalFailure());
    Key(SDLK_F11);
    EXPECT_TRUE(player->window().fullscreen());
    EXPECT_THAT(PlayerFile(), testing::HasSubstr("\"fullscreen\": true"));
    TearDown();
    Open({800, 600}, true);
    ASSERT_FALSE(HasFatalFailure());
    frontend::ApplyStoredSettings();
    EXPECT_TRUE(player->window().fullscreen());
    Key(SDLK_F11);
    EXPECT_FALSE(player->window().fullscreen());
    EXPECT_THAT(PlayerFile(), testing::HasSubstr("\"fullscreen\": false"));
}

// Keys rebound on the settings panel with the mouse, the keyboard and a controller: set,
// swapped, refused, cancelled and reset, each in the player's file and in the input at once.
TEST_F(ClickThroughTest, KeysAreReboundOnTheSettingsPanel) {
    if (RanElsewhere()) return;
    Open({1280, 720});
    ASSERT_FALSE(HasFatalFailure());
    Click("/Canvas/SettingsButton");
    ASSERT_TRUE(Active("/Canvas/SettingsPanel"));
    auto text = [](const char* name) {
        return GameObject::Find(std::string("/Canvas/SettingsPanel/Box/") + name)
            ->GetComponent<engine::Text>()
            ->text;
    };
    auto label = [&] { return text("ActionLabel"); };
    auto notice = [&] { return text("RebindNotice"); };
    for (int i = 0; i < 16 && label().rfind("Jump:", 0) != 0; ++i)
        Click("/Canvas/SettingsPanel/Box/NextAction");
    ASSERT_EQ(label(), "Jump: space, pad a");

    Click("/Canvas/SettingsPanel/Box/ChangeKeyButton");
    EXPECT_EQ(label(), "Jump: ...");
    Key(SDLK_x);
    EXPECT_EQ(label(), "Jump: x, pad a");
    EXPECT_EQ(notice(), "Jump is x");
    EXPECT_THAT(PlayerFile(), testing::HasSubstr("\"x\""));

    // Kick's key: swapped, Kick gets the key Jump gave up.
    Click("/Canvas/SettingsPanel/Box/ChangeKeyButton");
    Key(SDLK_k);
    EXPECT_EQ(notice(), "Swapped: Jump is k, Kick is x");
    EXPECT_EQ(label(), "Jump: k, pad a");
    EXPECT_EQ(engine::Input::KeyMap()["Kick"]["positive"][0], "x");

    // A controller's button takes the controller's place only; the window's keys are refused.
    Click("/Canvas/SettingsPanel/Box/ChangeKeyButton");
    Pad(SDL_CONTROLLER_BUTTON_LEFTSTICK);
    EXPECT_EQ(label(), "Jump: k, pad leftstick");
    Click("/Canvas/SettingsPanel/Box/ChangeKeyButton");
    Key(SDLK_F12);
    EXPECT_EQ(notice(), "f12 is the window's own key; choose another");
    EXPECT_EQ(label(), "Jump: k, pad leftstick");

    // Escape cancels and leaves the panel open.
    Click("/Canvas/SettingsPanel/Box/ChangeKeyButton");
    Key(SDLK_ESCAPE);
    EXPECT_EQ(notice(), "Unchanged");
    EXPECT_TRUE(Active("/Canvas/SettingsPanel"));
    EXPECT_EQ(label(), "Jump: k, pad leftstick");

    // By the keyboard alone: the focus to the button, Enter, then the key.
    TabTo("/Canvas/SettingsPanel/Box/ChangeKeyButton");
    Key(SDLK_RETURN);
    Key(SDLK_v);
    EXPECT_EQ(label(), "Jump: v, pad leftstick");

    Click("/Canvas/SettingsPanel/Box/ResetKeysButton");
    EXPECT_EQ(label(), "Jump: space, pad a");
    EXPECT_EQ(engine::Input::KeyMap()["Kick"]["positive"][0], "k");
    EXPECT_THAT(PlayerFile(), testing::Not(testing::HasSubstr("keyMap")));
    Key(SDLK_ESCAPE);
    EXPECT_FALSE(Active("/Canvas/SettingsPanel")) << "Escape closes the panel again";
}

// A mapping file in the player's folder teaches SDL a controller it does not know.
TEST_F(ClickThroughTest, TheControllerMappingFileIsLoaded) {
    if (RanElsewhere()) return;
    const char* guid = "03000000aaaa0000bbbb000000000000";
    const std::string folder = fmt::format("{}/player-{}", dataDir.path(), installs + 1);
    std::filesystem::create_directories(folder);
    testing_support::WriteFile(folder + "/gamecontrollerdb.txt",
                               std::string("# the player's\n") + guid +
                                   ",Home-made Pad,a:b0,b:b1,start:b7,platform:Linux,\n");
    Open({800, 600});
    ASSERT_FALSE(HasFatalFailure());
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid));
    ASSERT_NE(mapping, nullptr);
    EXPECT_NE(std::string(mapping).find("Home-made Pad"), std::string::npos);
    SDL_free(mapping);
}

// F12 writes the picture as drawn to the player's pictures folder and says so on the screen.
TEST_F(ClickThroughTest, F12WritesAScreenshotAndSaysWhere) {
    if (RanElsewhere()) return;
    Open({800, 600});
    ASSERT_FALSE(HasFatalFailure());
    Key(SDLK_F12);
    Key(SDLK_F12);
    const std::string folder = fmt::format("{}/player-{}/screenshots", dataDir.path(), installs);
    std::vector<std::string> shots;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        shots.push_back(e.path().filename().string());
    std::sort(shots.begin(), shots.end());
    ASSERT_EQ(shots.size(), 2u) << "two in one second get two names";
    EXPECT_THAT(shots[0], testing::MatchesRegex(
                              "brawler-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}(-2)?"
                              "\\.png"));
    SDL_Surface* png = IMG_Load((folder + "/" + shots[0]).c_str());
    ASSERT_TRUE(png) << IMG_GetError();
    EXPECT_EQ(png->w, player->window().size().x);
    EXPECT_EQ(png->h, player->window().size().y);
    SDL_FreeSurface(png);
    EXPECT_THAT(player->notice(), testing::StartsWith("Screenshot saved: " + folder + "/brawler-"));
}

// A game controller alone: the d-pad moves the focus, A presses, B is Back (here the exit
// dialog, and No again).
TEST_F(ClickThroughTest, AControllerAloneWorksTheMenu) {
    if (RanElsewhere()) return;
    Open({1280, 720});
    ASSERT_FALSE(HasFatalFailure());
    Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(Focus(), "/Canvas/PlayButton");
    Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(Focus(), "/Canvas/ContinueButton");
    Pad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_TRUE(Active("/Canvas/ExitDialog"));
    Pad(SDL_CONTROLLER_BUTTON_A);  // on No
    EXPECT_FALSE(Active("/Canvas/ExitDialog"));
    Pad(SDL_CONTROLLER_BUTTON_A);  // on Play, where the focus went back
    EXPECT_EQ(Scene(), "PlayerSelection_LS3");
}

}  // namespace
