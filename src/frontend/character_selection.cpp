/*
 * Drives two character pickers that keep their choice in saved keys. HorseSelection_LS3 swaps the
 * visible entry of GOList and saves its index on each change. Player_Selection steps two saved
 * indices together, one for the figure and one for its price, and locks entries above the
 * purchased index. A purchase passes from onBuyButtonPressed, which checks the wallet, to
 * onYesButtonPressed, which charges it.
 */
#include "frontend/character_selection.h"

#include <algorithm>
#include <limits>

#include "ads/mediation/advertising_system.h"
#include "frontend/saved_progress.h"
#include "frontend/screen_helpers.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace frontend {
namespace {

using keys::kBuyed;
using keys::kMyPlayers;
using keys::kPlayerPrice;
using keys::kPlayerPurchased;
using keys::kTotalCurrency;

// Null for an index outside the list, negatives included, so Show can be given one unchecked.
engine::GameObject* At(const std::vector<engine::Ref<engine::GameObject>>& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)].get()
                                                       : nullptr;
}

void Show(const std::vector<engine::Ref<engine::GameObject>>& list, int i, bool shown) {
    if (engine::GameObject* g = At(list, i)) g->SetActive(shown);
}

void SetText(const engine::Ref<engine::GameObject>& r, const std::string& text) {
    if (engine::GameObject* g = r.get())
        if (auto* t = g->GetComponent<engine::Text>()) t->text = text;
}

}  // namespace

void HorseSelection_LS3::Awake() {
    Show(powerimg, 0, true);
    keys::kSelectedHorse.SetInt(0);
    engine::Time::SetTimeScale(1.f);
    // Everything is hidden first because ShowCharacter hides only the entry at _currentID, not
    // others the scene left active.
    SetAllShown(GOList, false);
    levelOpen = 4;
    ShowCharacter(0);
}

// One past the end wraps to the first entry and a negative id to the last: with four entries, 4
// becomes 0 and -1 becomes 3. The old entry is hidden before the new one is shown, so choosing the
// current one again leaves it visible.
void HorseSelection_LS3::ShowCharacter(int id) {
    const int n = static_cast<int>(GOList.size());
    if (id == n)
        id = 0;
    else if (id < 0)
        id = n - 1;
    Show(GOList, _currentID, false);
    _currentID = id;
    Show(GOList, id, true);
    keys::kSelectedHorse.SetInt(id);
    engine::Debug::Log(std::to_string(id));
}

// With levelOpen at 4 this shows entries 0 to 3; a shorter list just ends sooner, as Show skips
// indices it lacks.
void HorseSelection_LS3::Update() {
    for (int i = 0; i < levelOpen; ++i) Show(playerunlock, i, true);
}

void HorseSelection_LS3::OnPlayerbtn(int k) {
    ads::AdvertisingSystem::ADShowNative();
    PlayClick(*this, buttonSound);
    ShowCharacter(k);
    SetAllShown(powerimg, false);
    Show(powerimg, k, true);
}

void HorseSelection_LS3::ButtonNexLevel() {
    PlayClick(*this, buttonSound);
    engine::SceneManager::LoadScene("LevelSelection_LS3");
}

void HorseSelection_LS3::ButtonBack() {
    ads::AdvertisingSystem::ADShowNative();
    PlayClick(*this, buttonSound);
    LoadSceneByStep(-1);
}

void Player_Selection::HideAll() {
    SetAllShown(Players, false);
    ShowOffer(false);
}

void Player_Selection::ShowOffer(bool shown) {
    SetShown(Player_Price_Text, shown);
    SetShown(buy_Button, shown);
    SetShown(LockButton, shown);
}

void Player_Selection::ShowPlayer(int index) {
    Show(Players, index, true);
}

// An index with no price costs the largest int, so onBuyButtonPressed turns away any wallet below
// that: with three prices, index 3 costs 2147483647.
int Player_Selection::PriceAt(int index) const {
    if (index < 0 || index >= static_cast<int>(Players_Price.size()))
        return std::numeric_limits<int>::max();
    return Players_Price[static_cast<size_t>(index)];
}

void Player_Selection::Awake() {
    HideAll();
    // Both indices restart at 0 here, so an entry stepped to on an earlier visit is not restored.
    kMyPlayers.SetInt(0);
    kPlayerPrice.SetInt(0);
    kMyPlayers.SetInt(kMyPlayers.GetNormalised());
    kPlayerPrice.SetInt(kPlayerPrice.GetNormalised());
    ShowPlayer(kMyPlayers.GetInt());
}

void Player_Selection::Update() {
    SetText(Total_Currency, "$" + std::to_string(kTotalCurrency.GetInt()));
    // Step compares against this copy, so a purchase counts there from the next Update on.
    kBuyed.SetInt(kPlayerPurchased.GetInt());
}

void Player_Selection::Step(int step) {
    HideAll();
    // A stored index out of range (a damaged store) wraps like a step past the end.
    kMyPlayers.SetInt(kMyPlayers.Normalised(kMyPlayers.GetInt() + step));
    kPlayerPrice.SetInt(kPlayerPrice.Normalised(kPlayerPrice.GetInt() + step));
    ShowPlayer(kMyPlayers.GetInt());
    const int p = kPlayerPrice.GetInt();
    SetText(Player_Price_Text, "$" + std::to_string(PriceAt(p)));
    // The purchase is one index, not a set: with 2 stored, entries 0 to 2 are free and 3 is
    // locked. Entry 0 is free even if the stored index is negative.
    const bool locked = p > kBuyed.GetInt() && p != 0;
    ShowOffer(locked);
    SetShown(NextButton, !locked);
}

void Player_Selection::onBuyButtonPressed() {
    const int price = PriceAt(kPlayerPrice.GetInt());
    const int wallet = kTotalCurrency.GetInt();
    // A wallet equal to the price is enough. Nothing is charged in this method; passing the check
    // only swaps the panel for the question.
    if (wallet < price) {
        SetShown(NoEnoughMoney, true);
        Invoke("No_Enough_Money", kNoticeSeconds);
        return;
    }
    engine::Debug::Log("PlayerPriceonBuy" + std::to_string(price));
    engine::Debug::Log("TotalCurrencyonBuy" + std::to_string(wallet));
    SetShown(Player_Selection_Panel, false);
    SetShown(Are_You_Sure, true);
}

// Charges without comparing wallet and price again, so it relies on onBuyButtonPressed having run
// for the same price index.
void Player_Selection::onYesButtonPressed() {
    const int p = kPlayerPrice.GetInt();
    kPlayerPurchased.SetInt(p);
    // Wide, then clamped: a price list left short prices at the top of the range.
    const long long left = static_cast<long long>(kTotalCurrency.GetInt()) - PriceAt(p);
    // A wallet of -5 less a missing price gives -2147483652, which is stored as -2147483648
    // instead of wrapping to a positive sum.
    kTotalCurrency.SetInt(static_cast<int>(std::clamp<long long>(
        left, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    SetText(Total_Currency, std::to_string(kTotalCurrency.GetInt()));
    engine::Debug::Log("purchased" + std::to_string(kPlayerPurchased.GetInt()));
    SetShown(Are_You_Sure, false);
    SetShown(Player_Selection_Panel, true);
    ShowOffer(false);
    SetShown(NextButton, true);
}

void Player_Selection::onNoButtonPressed() {
    SetShown(Are_You_Sure, false);
    SetShown(Player_Selection_Panel, true);
}

void Player_Selection::OnNext() {
    engine::SceneManager::LoadScene("Level_Selection_scene");
}

void Player_Selection::OnBack() {
    engine::SceneManager::LoadScene("Main_Menu");
}

void Player_Selection::No_Enough_Money() {
    SetShown(NoEnoughMoney, false);
}

void GameId::Awake() {
    keys::kGameId.SetText(gameid);
}

REFLECT(HorseSelection_LS3,
        fields(GOList, powerimg, playerunlock, buttonSound, _currentID, levelOpen),
        methods(OnPlayerbtn1, OnPlayerbtn2, OnPlayerbtn3, OnPlayerbtn4, ButtonNexLevel, ButtonBack))
REFLECT(Player_Selection,
        fields(Players, Players_Price, Player_Selection_Panel, Are_You_Sure, NoEnoughMoney,
               Player_Price_Text, Total_Currency, buy_Button, LockButton, NextButton),
        methods(Right_Pressed, Left_Pressed, onBuyButtonPressed, onYesButtonPressed,
                onNoButtonPressed, OnNext, OnBack, No_Enough_Money))
REFLECT(GameId, fields(gameid))

}  // namespace frontend
