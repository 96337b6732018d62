#pragma once
// The main menu's reward panels. WelcomeReward runs the chain of one-time panels when the menu is
// created (welcome, then rate, then the daily reward, each link switched on by a flag of the ad
// configuration); DailyRewardScript reopens the daily-reward panel; DailyRewardCalendarPanel is
// that panel (seven days, one claim a day, the prize added to the wallet); WatchVideoCaller asks
// the ad manager for a rewarded video and adds 100 to the record per completed one, also when
// the video's report comes after the menu is gone.

#include <cstddef>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/game_object.h"
#include "platform/core/hooks.h"
#include "platform/ui/widgets.h"

namespace frontend {

class WelcomeReward : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> Welcome;
    engine::Ref<engine::GameObject> Rate;
    engine::Ref<engine::GameObject> DailyRewardButton;
    engine::Ref<engine::GameObject> DailyRewardPanel;
    // The welcome panel's coin text: the wallet, as "$" and the value.
    engine::Ref<engine::Text> coinText;

    // The current main menu's chain; null while no menu is up.
    static WelcomeReward* Welcome_ins;

    void Awake() override;
    void OnDestroy() override;

    // The welcome panel's collect button; the argument is ignored.
    void GetReward(int reward);
    // The end of the chain (the rate panel's buttons): the daily-reward button and panel when
    // their flag is set.
    void OfferDailyReward();
};

class DailyRewardScript : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> DailyReward;

    static DailyRewardScript* DailyReward_ins;

    void Awake() override;
    void OnDestroy() override;

    void OnDailyRewardButtonClicked();
};

// The daily-reward panel: seven day tiles (each an image coloured by its state, with the child
// texts "Prize" and "State"), the claim button, the message and the wallet. It shows the round
// as it stands each time it opens and when the local day changes while it is up.
class DailyRewardCalendarPanel : public engine::Behaviour {
  public:
    std::vector<engine::Ref<engine::GameObject>> days;
    std::vector<int> prizes;  // one per day; a day without one pays 0
    engine::Ref<engine::Button> claimButton;
    engine::Ref<engine::Text> claimLabel;
    engine::Ref<engine::Text> message;
    engine::Ref<engine::Text> walletText;
    engine::Color claimedColor{0.2f, 0.55f, 0.3f, 1.f};
    engine::Color todayColor{0.95f, 0.65f, 0.1f, 1.f};
    engine::Color lockedColor{0.26f, 0.28f, 0.36f, 1.f};
    engine::AudioClipRef buttonSound;

    void OnEnable() override;
    void Update() override;

    void Claim();
    void Close();

    int PrizeOf(int day) const;

  private:
    void Show(int today);
    int shownDay_ = 0;
    bool shownClaimable_ = false;
};

class WatchVideoCaller : public engine::Behaviour {
  public:
    static constexpr int kPerVideo = 100;
    // The record "TotalEarning" as last shown.
    int rewardamount = 0;
    // Shows the running total when set.
    engine::Ref<engine::Text> earnedText;
    engine::AudioClipRef buttonSound;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void showvideo();
    // One completed video: kPerVideo more on the record, shown by the menu's button if it is
    // still there.
    static void Credit();
    void increasetext();

  private:
    void ShowEarned();
    static WatchVideoCaller* current_;
    // The reward's one handler; it outlives the button on purpose (see showvideo).
    static engine::Subscription reward_;
};

}  // namespace frontend
