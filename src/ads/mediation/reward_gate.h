#pragma once
// The reward of a rewarded view, paid exactly once. The networks report each view's start, its
// reward and its close, in an order of their own: reward then close, close then reward, the reward
// twice, a close without reward, a reward long after the close. The rule: a view watched to its
// reward pays exactly once, whenever its report arrives: also after the next request began and
// after the scene that asked for it is gone (the player watched it to the end; the payment does
// not depend on the screen still being there). It never pays twice, and a view no request of
// this run started pays nothing; each refusal says why in a log line and in the decision log.
//
//   view started   -> bound to the request under way (BeginRequest), for the log
//   reward         -> paid once, unless the view is unknown (never started, or of a request more
//                     than kRequestsRemembered back) or already paid
//   closed         -> noted; a close without a reward pays nothing

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/hooks.h"

namespace engine {
class AdNetworks;
struct RewardedViewEvent;
}  // namespace engine

namespace ads {

class RewardGate {
  public:
    // Views of requests this far back are dropped from memory; their reports read as unknown.
    static constexpr uint64_t kRequestsRemembered = 8;

    // `pay` pays one view (the manager's give_Reward).
    explicit RewardGate(std::function<void()> pay) : pay_(std::move(pay)) {}

    // Hears the rewarded views of every network for as long as the gate lives.
    void Listen(engine::AdNetworks& networks);
    // A rewarded-video request begins: views started from now belong to it. Views of earlier
    // requests still pay their one reward when it comes.
    void BeginRequest(const std::string& form);
    void OnEvent(const engine::RewardedViewEvent& e);

    int paid() const { return paid_; }
    int refused() const { return refused_; }

  private:
    struct View {
        std::string network;
        uint64_t request = 0;
        bool rewarded = false;
        bool closed = false;
    };
    // Nothing pays, with its reason.
    void Refuse(uint64_t viewId, const std::string& network, const std::string& why);
    void Forget();

    std::function<void()> pay_;
    engine::Subscription listening_;
    uint64_t request_ = 0;
    std::map<uint64_t, View> views_;
    int paid_ = 0;
    int refused_ = 0;
};

}  // namespace ads
