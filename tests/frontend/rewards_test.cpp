/*
 * Walks the main menu's reward panels and the watch-a-video button on an in-memory store, with a
 * calendar day the test can move. Remote flags and stored flags decide which panel shows when the
 * menu loads; each panel's button then calls on to the next, down to the daily panel, whose claim
 * pays the wallet. Finished videos add to a separate record through a static event. Flags, event
 * and menu instances are static, so the fixtures clear the first two around each test, and the
 * instances go with their scene. A last test drives the built program.
 */
#include "frontend/rewards.h"

#include <memory>
#include <string>

#include "ads/config/quorvant_ads.h"
#include "ads/mediation/ads_main_manager_controller.h"
#include "frontend/frontend_fixture.h"
#include "frontend/saved_progress.h"
#include "platform/core/scene.h"
#include "platform/services/daily_reward_calendar.h"
#include "platform/services/services.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using ads::QuorvantAds;
using frontend_test::FrontendTest;
namespace keys = frontend::keys;

// Seven tiles D1 to D7, each with three texts under it, which the tests read by path, such as
// /Daily/D1/State.
std::string RewardTiles() {
    std::string s;
    for (int i = 1; i <= 7; ++i) {
        if (i > 1) s += ",";
        s += R"({"name": "D)" + std::to_string(i) + R"(", "components": [{"type": "Image"}],
          "children": [{"name": "Day", "components": [{"type": "Text"}]},
                       {"name": "Prize", "components": [{"type": "Text"}]},
                       {"name": "State", "components": [{"type": "Text"}]}]})";
    }
    return s;
}

// All four objects that Up() reports start inactive, so a letter there means that a component
// opened it. Prizes run from day 1: 50 on the first day, 100 on the second, 500 on the seventh.
const std::string kRewardsMenu = R"({"name": "MainMenu_LS3", "objects": [
  {"name": "Menu", "components": [
    {"type": "WelcomeReward", "Welcome": "/Welcome", "Rate": "/Rate",
     "DailyRewardButton": "/DailyButton", "DailyRewardPanel": "/Daily",
     "coinText": "/Welcome/Coins"},
    {"type": "DailyRewardScript", "DailyReward": "/Daily"}]},
  {"name": "Welcome", "active": false, "children": [
    {"name": "Coins", "components": [{"type": "Text"}]}]},
  {"name": "Rate", "active": false},
  {"name": "DailyButton", "active": false},
  {"name": "Daily", "active": false, "components": [
    {"type": "DailyRewardCalendarPanel",
     "days": ["/Daily/D1", "/Daily/D2", "/Daily/D3", "/Daily/D4", "/Daily/D5", "/Daily/D6",
              "/Daily/D7"],
     "prizes": [50, 100, 150, 200, 250, 300, 500],
     "claimButton": "/Daily/Claim", "claimLabel": "/Daily/Claim", "message": "/Daily/Message",
     "walletText": "/Daily/Wallet"}],
   "children": [)" + RewardTiles() +
                                 R"(,
    {"name": "Claim", "components": [{"type": "Button"}, {"type": "Text"}]},
    {"name": "Message", "components": [{"type": "Text"}]},
    {"name": "Wallet", "components": [{"type": "Text"}]}]}]})";

class Rewards : public FrontendTest {
  protected:
    // The ad flags are static and outlive a test, so they are reset here as well as in the
    // destructor. The base constructor has already run, so this clock is added to the services it
    // provides.
    Rewards() {
        QuorvantAds::Reset();
        engine::Services::Provide<engine::LocalClock>(clock);
    }
    ~Rewards() override { QuorvantAds::Reset(); }

    void Flags(bool welcome, bool rate, bool daily) {
        QuorvantAds::AD_WellcomeRewardFlag = welcome;
        QuorvantAds::RatePanelMainD = rate;
        QuorvantAds::AD_DailyRewardFlag = daily;
    }
    void OpenMenu() { Open("MainMenu_LS3", kRewardsMenu); }
    // Which panels are up, as letters: W(elcome), R(ate), B(utton), D(aily panel).
    std::string Up() {
        // Letters come in this fixed order whatever order the panels opened in, so the result can
        // be compared as a plain string.
        std::string s;
        for (auto [path, letter] : {std::pair{"/Welcome", 'W'}, std::pair{"/Rate", 'R'},
                                    std::pair{"/DailyButton", 'B'}, std::pair{"/Daily", 'D'}})
            if (Shown(path)) s += letter;
        return s;
    }
    // Valid while a menu is loaded; it becomes null once the menu scene has gone.
    frontend::WelcomeReward* Chain() { return frontend::WelcomeReward::Welcome_ins; }
    frontend::DailyRewardCalendarPanel* Panel() {
        return Obj("/Daily")->GetComponent<frontend::DailyRewardCalendarPanel>();
    }

    // Shared with the service registry, so adding 1 to its day is midnight passing for the panel
    // too.
    std::shared_ptr<engine::FixedLocalClock> clock =
        std::make_shared<engine::FixedLocalClock>(engine::DayNumber(2026, 12, 24));
};

TEST_F(Rewards, FirstStartWithEveryFlagWalksTheWholeChain) {
    Flags(true, true, true);
    keys::kTotalCurrency.SetInt(70);
    OpenMenu();
    EXPECT_EQ(Up(), "W");
    EXPECT_EQ(keys::kWellcomeReward.GetInt(), 1);
    EXPECT_EQ(keys::kRatePanal.GetInt(), 0);
    EXPECT_TRUE(LogHas(" AD_WellcomeRewardFlag true"));
    EXPECT_EQ(TextOf("/Welcome/Coins"), "$70");

    // The 5 passed here must not reach the wallet: the last check still finds 70.
    Chain()->GetReward(5);
    EXPECT_EQ(Up(), "WR");  // the collect button's own wiring hides the welcome panel
    EXPECT_EQ(keys::kRatePanal.GetInt(), 1);
    EXPECT_TRUE(LogHas("RatePanelMainD true"));

    Chain()->OfferDailyReward();  // either of the rate panel's buttons
    EXPECT_EQ(Up(), "WRBD");
    EXPECT_EQ(keys::kTotalCurrency.GetInt(), 70) << "no step of the chain pays";
}

// The chain at the menu's creation, over the three remote flags and the two stored ones.
TEST_F(Rewards, ChainAtCreation) {
    struct Case {
        bool welcome, rate, daily;
        int storedWelcome, storedRate;
        const char* up;            // at creation
        const char* afterCollect;  // after the welcome panel's collect, when it showed
    };
    const Case cases[] = {
        {true, true, true, 0, 0, "W", "WR"},    // first start
        {true, true, true, 1, 1, "BD", ""},     // every later start
        {true, true, true, 1, 0, "R", ""},      // the rate panel is still to come
        {true, false, false, 0, 0, "W", "W"},   // welcome only: collect shows nothing further
        {true, false, false, 1, 0, "", ""},     // ... and once only
        {true, false, true, 0, 0, "W", "WBD"},  // collect goes straight to the daily reward
        {false, true, true, 0, 0, "R", ""},     // no welcome: the rate panel first
        {false, false, true, 0, 0, "BD", ""},   //
        {false, false, false, 1, 1, "", ""},    //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.welcome << c.rate << c.daily << " stored "
                                        << c.storedWelcome << c.storedRate);
        // Each row gets a store of its own, so flags written by one row cannot decide the next.
        engine::PrefStore fresh = engine::PrefStore::InMemory();
        engine::PlayerPrefs::Use(&fresh);
        keys::kWellcomeReward.SetInt(c.storedWelcome);
        keys::kRatePanal.SetInt(c.storedRate);
        Flags(c.welcome, c.rate, c.daily);
        OpenMenu();
        EXPECT_EQ(Up(), c.up);
        if (std::string(c.up) == "W") {
            // Collect is pressed just in the rows where the welcome panel shows; in the others
            // afterCollect is not read.
            Chain()->GetReward(0);
            EXPECT_EQ(Up(), c.afterCollect);
        }
        // With the welcome flag on, the stored flag ends at 1 whether it was set before or by
        // showing the panel. With it off, the row's own value must be left alone.
        EXPECT_EQ(keys::kWellcomeReward.GetInt(), c.welcome ? 1 : c.storedWelcome);
        // The store goes out of scope at the end of this pass, so the global pointer has to leave
        // it first.
        engine::PlayerPrefs::Use(&prefs);
    }
}

TEST_F(Rewards, AllFlagsClearShowNothingAndWriteNothing) {
    Flags(false, false, false);
    OpenMenu();
    Chain()->GetReward(0);
    Chain()->OfferDailyReward();
    EXPECT_EQ(Up(), "");
    // HasKey tells a key that was never written from one stored as 0, which GetInt could not.
    for (const engine::PrefKey* k : keys::kAll) EXPECT_FALSE(prefs.HasKey(k->name)) << k->name;
}

TEST_F(Rewards, TheMenuGoingClearsTheInstances) {
    OpenMenu();
    EXPECT_NE(frontend::WelcomeReward::Welcome_ins, nullptr);
    EXPECT_NE(frontend::DailyRewardScript::DailyReward_ins, nullptr);
    // Opening the menu has registered this scene as a stub, so it can be loaded directly.
    ASSERT_NE(world.LoadScene("PlayerSelection_LS3", engine::LoadSceneMode::Single), nullptr);
    Frames(1);
    EXPECT_EQ(frontend::WelcomeReward::Welcome_ins, nullptr);
    EXPECT_EQ(frontend::DailyRewardScript::DailyReward_ins, nullptr);
}

TEST_F(Rewards, DailyPanelClaimsOncePerDayIntoTheWallet) {
    Flags(false, false, true);
    // The wallet goes 10 + 50 = 60 on day 1, and a second claim that day adds nothing. Day 2 adds
    // 100, making 160 with a streak of 2.
    keys::kTotalCurrency.SetInt(10);
    OpenMenu();
    ASSERT_EQ(Up(), "BD");
    EXPECT_EQ(TextOf("/Daily/D1/State"), "Today");
    EXPECT_EQ(TextOf("/Daily/D2/State"), "Locked");
    EXPECT_EQ(TextOf("/Daily/D7/Prize"), "$500");
    EXPECT_EQ(TextOf("/Daily/D7/Day"), "Day 7");
    EXPECT_EQ(TextOf("/Daily/Claim"), "Claim $50");

    Panel()->Claim();
    Panel()->Claim();
    EXPECT_EQ(keys::kTotalCurrency.GetInt(), 60);
    EXPECT_EQ(TextOf("/Daily/D1/State"), "Claimed");
    EXPECT_FALSE(Obj("/Daily/Claim")->GetComponent<engine::Button>()->interactable);
    EXPECT_EQ(TextOf("/Daily/Wallet"), "Wallet $60");

    // Closed and reopened by the menu's button the same day: still claimed.
    Panel()->Close();
    EXPECT_FALSE(Shown("/Daily"));
    frontend::DailyRewardScript::DailyReward_ins->OnDailyRewardButtonClicked();
    EXPECT_TRUE(Shown("/Daily"));
    EXPECT_EQ(TextOf("/Daily/D1/State"), "Claimed");

    // Midnight passes with the panel up: day 2 is offered.
    clock->day += 1;
    // The panel notices the new day by itself within one frame; it is not closed or reopened here.
    Frames(1);
    EXPECT_EQ(TextOf("/Daily/D2/State"), "Today");
    EXPECT_TRUE(Obj("/Daily/Claim")->GetComponent<engine::Button>()->interactable);
    Panel()->Claim();
    EXPECT_EQ(keys::kTotalCurrency.GetInt(), 160);
    EXPECT_EQ(keys::kDailyRewardStreak.GetInt(), 2);
}

// Back on the menu after today's claim: the panel stays shut (its button still opens it), and
// opens by itself again once the next day's prize can be claimed.
TEST_F(Rewards, TheDailyPanelOpensByItselfOnlyWhileTodaysPrizeIsUnclaimed) {
    Flags(false, false, true);
    OpenMenu();
    ASSERT_EQ(Up(), "BD");
    Panel()->Claim();
    for (int i = 0; i < 3; ++i) {
        // Each pass builds the menu anew on the same store and day, so what keeps the panel shut
        // is the stored claim and not a field of the old component.
        OpenMenu();
        EXPECT_EQ(Up(), "B") << "return " << i;
    }
    frontend::DailyRewardScript::DailyReward_ins->OnDailyRewardButtonClicked();
    EXPECT_EQ(Up(), "BD");
    clock->day += 1;
    OpenMenu();
    EXPECT_EQ(Up(), "BD");
}

TEST_F(Rewards, ClaimKeepsADamagedWalletWithinRange) {
    Flags(false, false, true);
    // Adding the first prize of 50 would give 2147483650, three more than an int holds. The sum
    // has to stop at the largest int and not wrap to a negative balance.
    keys::kTotalCurrency.SetInt(2147483600);
    OpenMenu();
    Panel()->Claim();
    EXPECT_EQ(keys::kTotalCurrency.GetInt(), 2147483647);
}

// The scene sets rewardamount to 0, yet each finished view adds 100 in the tests below, so this 0
// is not the sum added.
const std::string kWatchMenu = R"({"name": "MainMenu_LS3", "objects": [
  {"name": "AdManager", "components": [{"type": "AdsMainManagerController"}]},
  {"name": "Watch", "components": [
    {"type": "WatchVideoCaller", "rewardamount": 0, "earnedText": "/Watch/Earned"}],
   "children": [{"name": "Earned", "components": [{"type": "Text"}]}]}]})";

class WatchVideo : public FrontendTest {
  protected:
    // The event is static, so handlers left by an earlier test would spoil the counts; it is
    // emptied at both ends.
    WatchVideo() { Reward().Clear(); }
    ~WatchVideo() override { Reward().Clear(); }
    static ads::AdEvent& Reward() { return ads::AdsMainManagerController::videocomplete; }
    // The manager's payment of one finished view.
    static void Paid() { ads::AdsMainManagerController::instance->give_Reward(); }
    frontend::WatchVideoCaller* Caller() {
        return Obj("/Watch")->GetComponent<frontend::WatchVideoCaller>();
    }
};

TEST_F(WatchVideo, EachCompletedVideoAddsAHundredOnce) {
    Open("MainMenu_LS3", kWatchMenu);
    const engine::Subscription other = Reward().Add([] {});  // the button drops it
    Caller()->showvideo();
    // One handler, not two: the button's own takes the place of the one added above.
    EXPECT_EQ(Reward().size(), 1u);
    Paid();
    EXPECT_EQ(keys::kTotalEarning.GetInt(), 100);
    // No tap comes before this second payment, so the handler stays subscribed after it has run.
    Paid();
    EXPECT_EQ(keys::kTotalEarning.GetInt(), 200);
    EXPECT_EQ(TextOf("/Watch/Earned"), "Video record 200 | Wallet $0");

    // Three taps before the next video completes: still one payment.
    for (int i = 0; i < 3; ++i) Caller()->showvideo();
    EXPECT_EQ(Reward().size(), 1u);
    Paid();
    EXPECT_EQ(keys::kTotalEarning.GetInt(), 300);
    EXPECT_EQ(keys::kTotalCurrency.GetInt(), 0) << "the record is not the wallet";
}

TEST_F(WatchVideo, TheRecordAddsUpAndAVideoEndingAfterTheMenuIsGoneStillCounts) {
    keys::kTotalEarning.SetInt(900);
    Open("MainMenu_LS3", kWatchMenu);
    Caller()->showvideo();
    // Raises the event directly, without going through the manager: 900 + 100 = 1000.
    Reward().Run();
    EXPECT_EQ(keys::kTotalEarning.GetInt(), 1000);
    // The menu goes while a video is up: its completion counts, and reaches no destroyed button.
    Caller()->showvideo();
    ASSERT_NE(world.LoadScene("PlayerSelection_LS3", engine::LoadSceneMode::Single), nullptr);
    Frames(1);
    // The button and the manager's scene are gone by now, so the handler must work on the stored
    // record without using the destroyed component.
    Reward().Run();
    EXPECT_EQ(keys::kTotalEarning.GetInt(), 1100);
    // Fifty short of the limit, so adding 100 has to stop at the largest int.
    keys::kTotalEarning.SetInt(std::numeric_limits<int>::max() - 50);
    Reward().Run();
    EXPECT_EQ(keys::kTotalEarning.GetInt(), std::numeric_limits<int>::max());
}

TEST_F(WatchVideo, WithoutTheAdManagerNothingIsSubscribed) {
    Open("MainMenu_LS3", R"({"name": "MainMenu_LS3", "objects": [
      {"name": "Watch", "components": [{"type": "WatchVideoCaller"}]}]})");
    // This scene has no AdsMainManagerController. The tap must be logged and leave no handler
    // behind that could pay later.
    Caller()->showvideo();
    EXPECT_EQ(Reward().size(), 0u);
    EXPECT_TRUE(LogHas("No ad manager: no rewarded video"));
}

// The real menu scene, walked by the scripted driver: its wiring of the chain and the panels.
TEST(RewardsScript, TheRealMenuWalksTheChain) {
    // The new directory gives the program an empty data folder, so the chain starts from a first
    // run. The exit code carries the script's verdict, and its error output is shown when it is
    // not 0.
    testing_support::TempDir temp;
    const auto r =
        testing_support::RunProgram(BRAWLER_BIN,
                                    "--headless --data-dir " + temp.path() + "/data --script " +
                                        std::string(BRAWLER_ASSET_DIR) + "/scripts/rewards.script",
                                    temp.path());
    EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
