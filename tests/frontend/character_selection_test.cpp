/*
 * Drives two character selection screens through their button handlers and checks what is stored,
 * shown, logged and loaded. Each test puts its starting values in prefs before Open() builds the
 * scene from JSON, since opening may read or overwrite them. Handlers are called directly on the
 * component. Where a result is the work of a frame update or a scene load, the test steps a frame
 * before it looks.
 */
#include "frontend/character_selection.h"

#include <fmt/format.h>

#include "frontend/frontend_fixture.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace {

using frontend_test::FrontendTest;

// The models start active while the power and unlock pictures start hidden, so opening has to hide
// three models and show one power picture.
constexpr const char* kHorses = R"({"name": "PlayerSelection_LS3", "objects": [
  {"name": "Pick", "components": [{"type": "AudioSource", "playOnAwake": false},
    {"type": "HorseSelection_LS3", "GOList": ["/M0", "/M1", "/M2", "/M3"],
     "powerimg": ["/P0", "/P1", "/P2", "/P3"], "playerunlock": ["/U0", "/U1", "/U2", "/U3"],
     "buttonSound": "button"}]},
  {"name": "M0"}, {"name": "M1"}, {"name": "M2"}, {"name": "M3"},
  {"name": "P0", "active": false}, {"name": "P1", "active": false},
  {"name": "P2", "active": false}, {"name": "P3", "active": false},
  {"name": "U0", "active": false}, {"name": "U1", "active": false},
  {"name": "U2", "active": false}, {"name": "U3", "active": false}]})";

class CharacterSelection : public FrontendTest {
  protected:
    // Looks the component up on each call, because opening or loading a scene replaces the object
    // and a kept pointer would dangle.
    frontend::HorseSelection_LS3* Pick() {
        return Obj("/Pick")->GetComponent<frontend::HorseSelection_LS3>();
    }
    // Goes over all four entries, so a picture left over from the previous choice fails too.
    void ExpectOnly(int shown) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Shown(fmt::format("/M{}", i)), i == shown) << "model " << i;
            EXPECT_EQ(Shown(fmt::format("/P{}", i)), i == shown) << "power picture " << i;
        }
    }
};

TEST_F(CharacterSelection, OpensOnCharacterZeroWhateverWasStored) {
    // 99 is outside the four characters and time is stopped, so the checks below can pass only if
    // opening resets both.
    prefs.SetInt("SelectedHorse", 99);
    engine::Time::SetTimeScale(0.f);
    Open("PlayerSelection_LS3", kHorses);
    // The default of -1 tells a stored 0 from a key that is absent.
    EXPECT_EQ(prefs.GetInt("SelectedHorse", -1), 0);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    ExpectOnly(0);
    Frames(1);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Shown(fmt::format("/U{}", i)));
}

TEST_F(CharacterSelection, ButtonKStoresKMinusOneAndShowsOnlyIt) {
    Open("PlayerSelection_LS3", kHorses);
    using Handler = void (frontend::HorseSelection_LS3::*)();
    // Indexed from zero while the handlers count from one: entry 2 is OnPlayerbtn3, which stores
    // 2.
    const Handler buttons[] = {
        &frontend::HorseSelection_LS3::OnPlayerbtn1, &frontend::HorseSelection_LS3::OnPlayerbtn2,
        &frontend::HorseSelection_LS3::OnPlayerbtn3, &frontend::HorseSelection_LS3::OnPlayerbtn4};
    // The screen opens on 0, so in this order every press changes the choice, both upward and
    // downward.
    for (int k : {2, 0, 3, 1}) {
        (Pick()->*buttons[k])();
        EXPECT_EQ(prefs.GetInt("SelectedHorse"), k);
        ExpectOnly(k);
    }
    // One host call and one click for each of the four presses; opening the screen adds none.
    EXPECT_EQ(HostCalls("ADShowNative"), 4);
    EXPECT_EQ(Clicks("/Pick"), 4);
}

TEST_F(CharacterSelection, NextLoadsTheMissionSelectionBackTheMenu) {
    Open("PlayerSelection_LS3", kHorses);
    Pick()->ButtonNexLevel();
    Frames(1);
    EXPECT_EQ(ActiveScene(), "LevelSelection_LS3");
    // Going forward makes no host call, so the 1 counted at the end belongs to the way back.
    EXPECT_EQ(HostCalls("ADShowNative"), 0);
    Open("PlayerSelection_LS3", kHorses);
    Pick()->ButtonBack();
    Frames(1);
    EXPECT_EQ(ActiveScene(), "MainMenu_LS3");
    EXPECT_EQ(HostCalls("ADShowNative"), 1);
}

// The priced carousel: five characters, prices 0, 100, 200, 300, 400.
constexpr const char* kCarousel = R"({"name": "PlayerSelection_LS3", "objects": [
  {"name": "Shop", "components": [{"type": "Player_Selection",
    "Players": ["/C0", "/C1", "/C2", "/C3", "/C4"], "Players_Price": [0, 100, 200, 300, 400],
    "Player_Selection_Panel": "/Panel", "Are_You_Sure": "/Sure", "NoEnoughMoney": "/Poor",
    "Player_Price_Text": "/Price", "Total_Currency": "/Wallet", "buy_Button": "/Buy",
    "LockButton": "/Lock", "NextButton": "/Next"}]},
  {"name": "C0"}, {"name": "C1"}, {"name": "C2"}, {"name": "C3"}, {"name": "C4"},
  {"name": "Panel"}, {"name": "Sure", "active": false}, {"name": "Poor", "active": false},
  {"name": "Price", "components": [{"type": "Text"}]},
  {"name": "Wallet", "components": [{"type": "Text"}]},
  {"name": "Buy"}, {"name": "Lock"}, {"name": "Next"}]})";

class Carousel : public FrontendTest {
  protected:
    frontend::Player_Selection* Shop() {
        return Obj("/Shop")->GetComponent<frontend::Player_Selection>();
    }
    // Returns -1 when no character is shown. It looks at all five instead of stopping at the
    // first, so a second visible one is reported.
    int ShownIndex() {
        int shown = -1;
        for (int i = 0; i < 5; ++i)
            if (Shown(fmt::format("/C{}", i))) {
                EXPECT_EQ(shown, -1) << "two characters shown";
                shown = i;
            }
        return shown;
    }
    // Besides giving the lock state, each call checks the controls that go with it: buy button and
    // price are shown together with the lock, and the next button exactly when the lock is hidden.
    bool Locked() {
        EXPECT_EQ(Shown("/Buy"), Shown("/Lock"));
        EXPECT_EQ(Shown("/Price"), Shown("/Lock"));
        EXPECT_NE(Shown("/Next"), Shown("/Lock"));
        return Shown("/Lock");
    }
};

TEST_F(Carousel, OpensAtZeroAndWrapsBothWays) {
    // Leftovers from an earlier visit: the screen must open on 0 whatever they say.
    prefs.SetInt("MyPlayers", 3);
    prefs.SetInt("PlayerPrice", 99);
    Open("PlayerSelection_LS3", kCarousel);
    EXPECT_EQ(ShownIndex(), 0);
    EXPECT_FALSE(Shown("/Lock"));
    Shop()->Left_Pressed();
    EXPECT_EQ(prefs.GetInt("MyPlayers"), 4);
    // "PlayerPrice" holds the index of the shown character, not its price: 4 here, while the label
    // reads $400.
    EXPECT_EQ(prefs.GetInt("PlayerPrice"), 4);
    EXPECT_EQ(ShownIndex(), 4);
    EXPECT_EQ(TextOf("/Price"), "$400");
    EXPECT_TRUE(Locked());
    Shop()->Right_Pressed();
    EXPECT_EQ(prefs.GetInt("MyPlayers"), 0);
    EXPECT_EQ(prefs.GetInt("PlayerPrice"), 0);
    EXPECT_EQ(ShownIndex(), 0);
}

TEST_F(Carousel, LockFollowsTheOwnershipBoundIndexZeroNeverLocked) {
    prefs.SetInt("PlayerPurchased", 2);
    Open("PlayerSelection_LS3", kCarousel);
    Frames(1);  // "Buyed" follows "PlayerPurchased" every frame
    EXPECT_EQ(prefs.GetInt("Buyed"), 2);
    // With 2 purchased, indices 1 and 2 are open and 3 and 4 are locked. The fifth step wraps
    // round to 0, which is open again.
    const bool expected[] = {false, false, true, true, false};  // shown after 1, 2, 3, 4, 5 steps
    for (bool locked : expected) {
        Shop()->Right_Pressed();
        EXPECT_EQ(Locked(), locked) << "index " << prefs.GetInt("PlayerPrice");
    }
    // Even a bound below zero leaves index 0 open. The frame carries the new bound into "Buyed",
    // and the step right and back makes the screen work out the lock for index 0 again.
    prefs.SetInt("PlayerPurchased", -5);
    Frames(1);
    Shop()->Right_Pressed();
    Shop()->Left_Pressed();
    EXPECT_FALSE(Locked());
}

TEST_F(Carousel, ShortWalletShowsTheNoticeForHalfASecond) {
    // One short of the 100 that the character at index 1 costs.
    prefs.SetInt("Total_Currency", 99);
    Open("PlayerSelection_LS3", kCarousel);
    Shop()->Right_Pressed();
    Shop()->onBuyButtonPressed();
    EXPECT_TRUE(Shown("/Poor"));
    EXPECT_FALSE(Shown("/Sure"));
    EXPECT_TRUE(Shown("/Panel"));
    // The two waits add up to 0.45 and 0.55 seconds, one on each side of the half second, with a
    // margin for the length of a frame.
    Seconds(0.45f);
    EXPECT_TRUE(Shown("/Poor"));
    Seconds(0.1f);
    EXPECT_FALSE(Shown("/Poor"));
    EXPECT_EQ(prefs.GetInt("Total_Currency"), 99);
    EXPECT_EQ(prefs.GetInt("PlayerPurchased"), 0);
}

TEST_F(Carousel, WalletEqualToThePriceBuysAndUnlocksEveryLowerIndex) {
    // Exactly the price at index 3, so this catches a comparison that asks for more than the
    // price.
    prefs.SetInt("Total_Currency", 300);
    Open("PlayerSelection_LS3", kCarousel);
    Frames(1);
    EXPECT_EQ(TextOf("/Wallet"), "$300");
    for (int i = 0; i < 3; ++i) Shop()->Right_Pressed();
    ASSERT_TRUE(Locked());
    Shop()->onBuyButtonPressed();
    EXPECT_TRUE(Shown("/Sure"));
    EXPECT_FALSE(Shown("/Panel"));
    EXPECT_TRUE(LogHas("PlayerPriceonBuy300"));
    // Saying no closes the question and brings the panel back, and the purchase can then be asked
    // for again.
    Shop()->onNoButtonPressed();
    EXPECT_FALSE(Shown("/Sure"));
    EXPECT_TRUE(Shown("/Panel"));
    Shop()->onBuyButtonPressed();
    Shop()->onYesButtonPressed();
    // 300 - 300 leaves 0, and the purchase stores the index 3 as the new bound, which also opens 1
    // and 2 although they were never paid for.
    EXPECT_EQ(prefs.GetInt("Total_Currency"), 0);
    EXPECT_EQ(prefs.GetInt("PlayerPurchased"), 3);
    // The yes handler leaves a bare number in the label; the next frame writes it again with the
    // dollar sign.
    EXPECT_EQ(TextOf("/Wallet"), "0");
    EXPECT_TRUE(LogHas("purchased3"));
    EXPECT_FALSE(Locked());
    Frames(1);
    EXPECT_EQ(TextOf("/Wallet"), "$0");
    for (int i = 0; i < 4; ++i) {  // 4, then 0, 1, 2
        Shop()->Right_Pressed();
        // The first step reaches index 4, which is above the bound of 3 and stays locked; the
        // three after it are open.
        EXPECT_EQ(Locked(), i == 0) << "index " << prefs.GetInt("PlayerPrice");
    }
}

TEST_F(FrontendTest, GameIdIsWrittenEveryTimeItsBehaviourIsCreated) {
    prefs.SetString("GameId", "old");
    Open("MainMenu_LS3", R"({"name": "MainMenu_LS3", "objects": [
      {"name": "Id", "components": [{"type": "GameId", "gameid": "brw"}]}]})");
    // No frame is stepped before this check, so the old value must already be replaced while the
    // scene is opened.
    EXPECT_EQ(prefs.GetString("GameId"), "brw");
}

}  // namespace
