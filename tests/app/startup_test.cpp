#include "app/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/combat/combat_links.h"
#include "game/enemies/hero_form.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/player_settings.h"
#include "platform/render/components.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"

namespace {

class StartupTest : public testing_support::WorldTest {};

// A figure stands as the state the animator on its model plays says, and grows in big form.
TEST_F(StartupTest, FiguresTakeTheirPoseFromTheirAnimator) {
    app::ConnectLayers();
    engine::GameObject* hero = engine::GameObject::Create("Hero");
    engine::GameObject* model = engine::GameObject::Create("Model");
    model->transform()->SetParent(hero->transform());
    auto* anim = model->AddComponent<engine::Animator>();
    anim->controller = "Hero";
    engine::GameObject* plain = engine::GameObject::Create("Post");
    Frames(1);

    struct Case {
        const char* state;
        float engine::FigurePose::*part;
    } cases[] = {{"Punch 1", &engine::FigurePose::reach},
                 {"Kick 1", &engine::FigurePose::kick},
                 {"Dead", &engine::FigurePose::fall}};
    for (const Case& c : cases) {
        anim->Play(c.state, -1, 0.5f);  // mid-state: the full pose
        Frames(1);
        EXPECT_EQ(engine::PoseOf(*hero).*c.part, 1.f) << c.state;
    }
    anim->Play("Punch 1");  // just begun: the arm on its way out
    EXPECT_EQ(engine::PoseOf(*hero).reach, 0.f);
    EXPECT_EQ(engine::PoseOf(*hero).scale, 1.f);
    anim->SetBool("Hulk", true);
    EXPECT_GT(engine::PoseOf(*hero).scale, 1.f);
    anim->SetBool("Hulk", false);
    anim->Play("Idle");
    Frames(1);
    const engine::FigurePose idle = engine::PoseOf(*hero);
    EXPECT_EQ(idle.reach + idle.kick + idle.fall, 0.f);
    EXPECT_EQ(engine::PoseOf(*plain).fall, 0.f);
    engine::SetPoseSource({});
}

// The shooters' health learns the hero's big form from the power modes, once, however often the
// layers are connected.
TEST_F(StartupTest, TheShootersAskThePowerModesWhetherTheHeroIsBig) {
    static bool big = false;
    game::CombatLinks::heroInBigForm = [] { return big; };
    app::ConnectLayers();
    app::ConnectLayers();
    EXPECT_EQ(game::HeroForm::askTransformed.size(), 1u);
    EXPECT_FALSE(game::HeroForm::Transformed());
    big = true;
    EXPECT_TRUE(game::HeroForm::Transformed());
    game::CombatLinks::heroInBigForm = nullptr;
}

}  // namespace

namespace {

// Each run logs to a file of its own in the state folder; the five newest are kept.
TEST(RunLog, EveryLineGoesToThisRunsFileAndFiveAreKept) {
    testing_support::TempDir dir;
    engine::PlayerFolders::UseDataFolder(dir.path());
    const std::string logs = dir.path() + "/logs";
    std::filesystem::create_directories(logs);
    for (const char* old :
         {"brawler-2020-01-01_00-00-01-5.log", "brawler-2020-01-01_00-00-02-5.log",
          "brawler-2020-01-01_00-00-03-5.log", "brawler-2020-01-01_00-00-04-5.log",
          "brawler-2020-01-01_00-00-05-5.log", "notes.txt"})
        testing_support::WriteFile(logs + "/" + old, "old\n");
    app::OpenRunLog();
    engine::Debug::LogWarning("a line for the report");
    (void)engine::Log::OpenFile("");
    engine::PlayerFolders::UseDataFolder("");

    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(logs))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "brawler-2020-01-01_00-00-02-5.log") << "the oldest went";
    EXPECT_EQ(names[5], "notes.txt") << "only the game's own logs go";
    const std::string mine = testing_support::ReadFile(logs + "/" + names[4]);
    EXPECT_NE(mine.find("Log file: " + logs + "/" + names[4] + "\n"), std::string::npos) << mine;
    EXPECT_NE(mine.find("Warning: a line for the report\n"), std::string::npos) << mine;
}

}  // namespace
