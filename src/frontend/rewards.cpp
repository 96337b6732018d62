/*
 * Decides which reward panel the main menu opens, pays the daily prize into the wallet and counts
 * completed reward videos. The lasting state sits in the preference store: one-time flags, the
 * calendar's streak and claim times, the wallet and the video record. Panels read it afresh when
 * they draw, so a claim is written first and shown after. Static pointers lead to the live menu
 * objects and are cleared when those are destroyed, while the video handler is static and can
 * credit a view with no menu up.
 */
#include "frontend/rewards.h"

#include <fmt/format.h>

#include <limits>

#include "ads/config/quorvant_ads.h"
#include "ads/mediation/ads_main_manager_controller.h"
#include "frontend/saved_progress.h"
#include "frontend/screen_helpers.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/saturating.h"
#include "platform/services/daily_reward_calendar.h"

namespace frontend {
namespace {

using ads::QuorvantAds;
using keys::kRatePanal;
using keys::kTotalCurrency;
using keys::kTotalEarning;
using keys::kWellcomeReward;

void SetText(const engine::Ref<engine::Text>& r, const std::string& text) {
    if (engine::Text* t = r.get()) t->text = text;
}

// Needs a non-null parent; a missing child or a child without a Text is skipped, so a tile may
// leave out some of its labels.
void SetTextOf(engine::GameObject* parent, std::string_view child, const std::string& text) {
    if (engine::Transform* t = parent->transform()->Find(child))
        if (auto* c = t->gameObject()->GetComponent<engine::Text>()) c->text = text;
}

std::string Money(int v) {
    return "$" + std::to_string(v);
}

// The wallet plus `prize`, kept within an int (a damaged wallet must not overflow).
int Credited(int wallet, int prize) {
    // Compares against the limit less the prize, because the sum itself could overflow. With a
    // prize of 100 the threshold is 2147483547, so a wallet of 2147483600 becomes 2147483647.
    if (prize > 0 && wallet > std::numeric_limits<int>::max() - prize)
        return std::numeric_limits<int>::max();
    // The mirror case: subtracting a negative prize raises the minimum, so this comparison cannot
    // overflow either.
    if (prize < 0 && wallet < std::numeric_limits<int>::min() - prize)
        return std::numeric_limits<int>::min();
    return wallet + prize;
}

// Built anew for each use over the same three keys, so no caller works from a calendar kept since
// before a claim.
engine::DailyRewardCalendar Calendar() {
    return engine::DailyRewardCalendar(keys::kDailyRewardStreak, keys::kDailyRewardLastDay,
                                       keys::kDailyRewardLastClaim);
}

// The daily-reward button always; the panel by itself only while today's prize is unclaimed
// (the button still opens it).
void OfferDaily(const engine::Ref<engine::GameObject>& button,
                const engine::Ref<engine::GameObject>& panel) {
    SetShown(button, true);
    if (Calendar().Read(engine::LocalToday(), engine::RealNow()).claimable) SetShown(panel, true);
}

}  // namespace

// --- WelcomeReward ---------------------------------------------------------------------------

WelcomeReward* WelcomeReward::Welcome_ins = nullptr;

// Opens at most one link of the chain per menu creation, hence the early returns. With all three
// flags on and nothing saved, the first menu shows the welcome panel and GetReward goes on to the
// rate panel; the next menu finds both keys at 1 and offers the daily reward.
void WelcomeReward::Awake() {
    Welcome_ins = this;
    if (QuorvantAds::AD_WellcomeRewardFlag && kWellcomeReward.GetInt() == 0) {
        engine::Debug::Log(" AD_WellcomeRewardFlag true");
        // Saved as the panel is shown, not when it is collected, so leaving the menu without a
        // press still uses up the welcome.
        kWellcomeReward.SetInt(1);
        SetText(coinText, Money(kTotalCurrency.GetInt()));
        SetShown(Welcome, true);
        return;
    }
    if (QuorvantAds::RatePanelMainD && kRatePanal.GetInt() == 0) {
        kRatePanal.SetInt(1);
        SetShown(Rate, true);
        return;
    }
    if (QuorvantAds::AD_DailyRewardFlag) {
        engine::Debug::Log("Daily bonus");
        OfferDaily(DailyRewardButton, DailyRewardPanel);
    }
}

void WelcomeReward::OnDestroy() {
    // Clears the pointer only if it is still this object's, so a newer menu that has already
    // registered itself keeps its place.
    if (Welcome_ins == this) Welcome_ins = nullptr;
}

// Moves the chain on and pays nothing. If the rate panel is due it opens alone, and the daily
// offer is left to OfferDailyReward.
void WelcomeReward::GetReward(int /*reward*/) {
    if (QuorvantAds::RatePanelMainD && kRatePanal.GetInt() == 0) {
        kRatePanal.SetInt(1);
        SetShown(Rate, true);
        engine::Debug::Log("RatePanelMainD true");
        return;
    }
    OfferDailyReward();
}

void WelcomeReward::OfferDailyReward() {
    if (!QuorvantAds::AD_DailyRewardFlag) return;
    OfferDaily(DailyRewardButton, DailyRewardPanel);
}

// --- DailyRewardScript -----------------------------------------------------------------------

DailyRewardScript* DailyRewardScript::DailyReward_ins = nullptr;

void DailyRewardScript::Awake() {
    DailyReward_ins = this;
}

void DailyRewardScript::OnDestroy() {
    if (DailyReward_ins == this) DailyReward_ins = nullptr;
}

// Opens the panel whether or not a prize is due; the panel works out its own state when enabled.
void DailyRewardScript::OnDailyRewardButtonClicked() {
    SetShown(DailyReward, true);
}

// --- DailyRewardCalendarPanel ----------------------------------------------------------------

int DailyRewardCalendarPanel::PrizeOf(int day) const {
    return day >= 0 && day < static_cast<int>(prizes.size()) ? prizes[static_cast<size_t>(day)] : 0;
}

void DailyRewardCalendarPanel::OnEnable() {
    Show(engine::LocalToday());
}

void DailyRewardCalendarPanel::Update() {
    // The claim also opens by the real-time clock, later in a day.
    const int today = engine::LocalToday();
    // Two things can change while the panel is up. After a claim at 20:00, midnight changes the
    // day and redraws the tiles, but the 20-hour gap keeps the claim shut until 16:00, when the
    // second test redraws again. Show stores both values, which ends the redrawing.
    if (today != shownDay_ ||
        Calendar().Read(today, engine::RealNow()).claimable != shownClaimable_)
        Show(today);
}

void DailyRewardCalendarPanel::Show(int today) {
    using State = engine::DailyRewardCalendar::DayState;
    shownDay_ = today;
    const auto view = Calendar().Read(today, engine::RealNow());
    shownClaimable_ = view.claimable;
    for (int i = 0; i < static_cast<int>(days.size()); ++i) {
        engine::GameObject* tile = days[static_cast<size_t>(i)].get();
        // An empty entry keeps its place in the count, so the tiles after it still show their own
        // day and prize.
        if (!tile) continue;
        const State s = view.StateOf(i);
        if (auto* img = tile->GetComponent<engine::Image>())
            img->color = s == State::Claimed ? claimedColor
                         : s == State::Today ? todayColor
                                             : lockedColor;
        SetTextOf(tile, "Day", "Day " + std::to_string(i + 1));
        SetTextOf(tile, "Prize", Money(PrizeOf(i)));
        SetTextOf(tile, "State",
                  s == State::Claimed ? "Claimed"
                  : s == State::Today ? "Today"
                                      : "Locked");
    }
    if (engine::Button* b = claimButton.get()) b->interactable = view.claimable;
    // The view counts days from 0: a current of 2 reads as day 3, both while it is claimable and
    // once it is claimed.
    const int day = view.current + 1;
    if (view.claimable) {
        SetText(claimLabel, "Claim " + Money(PrizeOf(view.current)));
        SetText(message, fmt::format("Day {} of {}: your reward is ready", day,
                                     engine::DailyRewardCalendar::kDays));
    } else {
        SetText(claimLabel, "Claimed");
        // Day 7 has no following day in the round, so it gets the new-round text instead of "day
        // 8".
        SetText(message,
                day < engine::DailyRewardCalendar::kDays
                    ? fmt::format("Day {} claimed. Come back tomorrow for day {}", day, day + 1)
                    : std::string("All seven days claimed. Tomorrow a new round begins"));
    }
    SetText(walletText, "Wallet " + Money(kTotalCurrency.GetInt()));
}

void DailyRewardCalendarPanel::Claim() {
    PlayClick(*this, buttonSound);
    const int today = engine::LocalToday();
    auto calendar = Calendar();
    // Claim returns a day only when one is due, so a second press finds nothing and pays nothing.
    // The prize comes from the returned day, not from what the panel last showed.
    if (const auto day = calendar.Claim(today, engine::RealNow())) {
        const int prize = PrizeOf(*day);
        kTotalCurrency.SetInt(Credited(kTotalCurrency.GetInt(), prize));
        engine::Debug::Log(fmt::format("Daily reward: day {} pays {}", *day + 1, prize));
    }
    // Redraws after a refused claim too, which brings an outdated panel up to date.
    Show(today);
}

void DailyRewardCalendarPanel::Close() {
    PlayClick(*this, buttonSound);
    // Reopening the panel runs OnEnable, which draws it afresh.
    gameObject()->SetActive(false);
}

// --- WatchVideoCaller ------------------------------------------------------------------------

WatchVideoCaller* WatchVideoCaller::current_ = nullptr;
engine::Subscription WatchVideoCaller::reward_;

void WatchVideoCaller::Awake() {
    current_ = this;
}

void WatchVideoCaller::Start() {
    ShowEarned();
}

void WatchVideoCaller::OnDestroy() {
    if (current_ == this) current_ = nullptr;
}

void WatchVideoCaller::showvideo() {
    PlayClick(*this, buttonSound);
    auto* manager = ads::AdsMainManagerController::instance;
    if (!manager) {
        engine::Debug::LogWarning("No ad manager: no rewarded video");
        return;
    }
    manager->removeall_rewardevent();
    // The handler holds no button: a video watched to its end counts also when its report comes
    // after the menu is gone (the reward gate pays each view once).
    reward_ = ads::AdsMainManagerController::videocomplete.Add([] { Credit(); });
    // Asked for last, so the handler is already in place when the video reports completion.
    manager->loadReward_VideoAd();
}

// Adds to the record and leaves the wallet alone. The sum stops at the int maximum: 2147483600
// plus 100 is stored as 2147483647. With no button alive the record is still saved, and the next
// button shows it from Start.
void WatchVideoCaller::Credit() {
    kTotalEarning.SetInt(engine::SaturatingAdd(kTotalEarning.GetInt(), kPerVideo));
    if (current_) current_->ShowEarned();
}

// Credits one video's worth without asking the ad manager for a video.
void WatchVideoCaller::increasetext() {
    Credit();
}

void WatchVideoCaller::ShowEarned() {
    // Both, each named: the video record is no money, the wallet is.
    rewardamount = kTotalEarning.GetInt();
    // A record of 300 and a wallet of 50 read "Video record 300 | Wallet $50".
    SetText(earnedText, fmt::format("Video record {} | Wallet {}", rewardamount,
                                    Money(kTotalCurrency.GetInt())));
}

REFLECT(WelcomeReward, fields(Welcome, Rate, DailyRewardButton, DailyRewardPanel, coinText),
        methods(GetReward, OfferDailyReward))
REFLECT(DailyRewardScript, fields(DailyReward), methods(OnDailyRewardButtonClicked))
REFLECT(DailyRewardCalendarPanel,
        fields(days, prizes, claimButton, claimLabel, message, walletText, claimedColor, todayColor,
               lockedColor, buttonSound),
        methods(Claim, Close))
REFLECT(WatchVideoCaller, fields(rewardamount, earnedText, buttonSound),
        methods(showvideo, increasetext))
// The chain's three remote flags by name, so a driver script can set them (the splash sets them
// from the configuration documents).
REFLECT_STATIC(QuorvantAds, AD_WellcomeRewardFlag)
REFLECT_STATIC(QuorvantAds, RatePanelMainD)
REFLECT_STATIC(QuorvantAds, AD_DailyRewardFlag)

}  // namespace frontend
