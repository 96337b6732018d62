#pragma once
// The reward of a rewarded view, paid exactly once. The networks report each view's start, its
// reward and its close, in an order of their own: reward then close, close then reward, the reward
// twice, a close without reward, a reward long after the close. The gate pays the first reward
// of a view that the current request started while the scene of that request is still there;
// everything else pays nothing and says why in a log line and in the decision log.
//
//   view started   -> bound to the request under way (BeginRequest)
//   reward         -> paid once, unless the view is unknown, of an earlier request, its scene
//                     gone, or already paid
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
    // `pay` pays one view (the manager's give_Reward).
    explicit RewardGate(std::function<void()> pay) : pay_(std::move(pay)) {}

    // Hears the rewarded views of every network for as long as the gate lives.
    void Listen(engine::AdNetworks& networks);
    // A rewarded-video request begins: views started from now belong to it, and views of earlier
    // requests pay nothing any more. The request belongs to the active scene.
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
    // True while the scene of the current request is still loaded.
    bool SceneThere() const;
    void Forget();

    std::function<void()> pay_;
    engine::Subscription listening_;
    uint64_t request_ = 0;
    // A root object of the request's scene; empty when that scene had none.
    engine::Ref<engine::GameObject> sceneAnchor_;
    bool anchored_ = false;
    std::map<uint64_t, View> views_;
    int paid_ = 0;
    int refused_ = 0;
};

}  // namespace ads
