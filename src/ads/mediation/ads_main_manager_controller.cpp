#include "ads/mediation/ads_main_manager_controller.h"

#include "ads/mediation/reward_gate.h"
#include "platform/core/reflect.h"

namespace ads {

AdsMainManagerController* AdsMainManagerController::instance = nullptr;
AdEvent AdsMainManagerController::videocomplete;
AdEvent AdsMainManagerController::crossbtn;

AdsMainManagerController::AdsMainManagerController()
    : gate_(std::make_unique<RewardGate>([this] { give_Reward(); })) {}
AdsMainManagerController::~AdsMainManagerController() = default;

void AdsMainManagerController::Awake() {
    instance = this;
}
void AdsMainManagerController::Start() {}
void AdsMainManagerController::OnDestroy() {
    if (instance == this) instance = nullptr;
}
void AdsMainManagerController::OnApplicationPause(bool /*paused*/) {}

void AdsMainManagerController::Load_Instertitial_Selection_Ad() {}
void AdsMainManagerController::Load_Instertitial_GP_Ad() {}
void AdsMainManagerController::Load_Instertitial() {}
void AdsMainManagerController::Load_BuitinInstertitial_real() {}
bool AdsMainManagerController::Load_BuitinInstertitial() {
    return false;
}
void AdsMainManagerController::Load_Splash_Ad() {}
void AdsMainManagerController::Load_Banner_Ad() {}
void AdsMainManagerController::Load_Buitin_Banner() {}
void AdsMainManagerController::hide_Banner() {}
bool AdsMainManagerController::show_bannerNetworks(const std::string&) {
    return false;
}
std::string AdsMainManagerController::get_adnetworkname(int, int) const {
    return "no_namefound";
}
std::string AdsMainManagerController::Get_Native_Priority(const std::string&) const {
    return "no_namefound";
}
bool AdsMainManagerController::show_netowrkFB() {
    return false;
}
bool AdsMainManagerController::show_netowrkAdmob() {
    return false;
}
bool AdsMainManagerController::show_netowrkApplovin() {
    return false;
}
bool AdsMainManagerController::show_netowrkIronSource() {
    return false;
}
bool AdsMainManagerController::show_startapp() {
    return false;
}
bool AdsMainManagerController::show_netowrk_banner_Admob() {
    return false;
}
bool AdsMainManagerController::show_netowrk_banner_FB() {
    return false;
}
bool AdsMainManagerController::show_netowrk_banner_ApLovin() {
    return false;
}
bool AdsMainManagerController::show_netowrk_banner_Orrery() {
    return false;
}
bool AdsMainManagerController::show_netowrk_banner_Mopub() {
    return false;
}
void AdsMainManagerController::loadReward_VideoAd() {}
void AdsMainManagerController::Load_RewardedVideoAd() {}
void AdsMainManagerController::Request_RewardedVideoAd() {}
void AdsMainManagerController::give_Reward() {}
void AdsMainManagerController::Load_BuiltinVideo() {}
bool AdsMainManagerController::show_netowrk_video_FB() {
    return false;
}
bool AdsMainManagerController::show_netowrk_video_Admob() {
    return false;
}
bool AdsMainManagerController::show_netowrk_video_Chartboost() {
    return false;
}
bool AdsMainManagerController::show_netowrk_video_IronSource() {
    return false;
}
bool AdsMainManagerController::show_netowrk_video_Applovin() {
    return false;
}
bool AdsMainManagerController::show_netowrk_video_Mopub() {
    return false;
}
void AdsMainManagerController::QuitAfterExitAd() {}
int AdsMainManagerController::rewardsPaid() const {
    return gate_->paid();
}
void AdsMainManagerController::Interstitial(AdType) {}
bool AdsMainManagerController::TrySlot(AdType, int) {
    return false;
}
bool AdsMainManagerController::HouseGif() {
    return false;
}
bool AdsMainManagerController::HouseImage() {
    return false;
}
void AdsMainManagerController::QuitNow() {}

REFLECT(AdsMainManagerController,
        methods(Load_Instertitial_Selection_Ad, Load_Instertitial_GP_Ad, Load_Instertitial,
                Load_BuitinInstertitial_real, Load_Splash_Ad, Load_Banner_Ad, Load_Buitin_Banner,
                hide_Banner, loadReward_VideoAd, Load_RewardedVideoAd, Request_RewardedVideoAd,
                give_Reward, Load_BuiltinVideo, removeall_rewardevent, QuitNow))

}  // namespace ads
