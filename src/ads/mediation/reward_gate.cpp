/*
 * Pays each rewarded view at most once, whatever order its reports come in. BeginRequest numbers
 * the requests, OnEvent files each started view under the current number, and a reward report is
 * checked against that record before pay_ runs. Payments, refusals and closes without a reward go
 * to the decision log when that service exists.
 */
#include "ads/mediation/reward_gate.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/services/ad_decision_log.h"
#include "platform/services/ad_networks.h"
#include "platform/services/services.h"

namespace ads {
namespace {

using What = engine::RewardedViewEvent::What;

void Decide(nlohmann::json entry) {
    if (auto* log = engine::Services::Get<engine::AdDecisionLog>()) log->Append(entry);
}

}  // namespace

void RewardGate::Listen(engine::AdNetworks& networks) {
    // The callback holds a plain this, so the gate must stay at one address while it listens.
    listening_ =
        networks.ListenRewardedViews([this](const engine::RewardedViewEvent& e) { OnEvent(e); });
}

void RewardGate::BeginRequest(const std::string& form) {
    ++request_;
    Forget();
    Decide({{"decision", "reward-request"}, {"form", form}, {"request", request_}});
}

void RewardGate::OnEvent(const engine::RewardedViewEvent& e) {
    switch (e.what) {
        case What::Started: {
            views_[e.viewId] = View{e.network, request_, false, false};
            Decide({{"decision", "reward-view"},
                    {"view", e.viewId},
                    {"network", e.network},
                    {"request", request_}});
            return;
        }
        case What::Closed: {
            auto it = views_.find(e.viewId);
            if (it == views_.end()) return;
            // The record is kept after the close, because the reward may still follow and must
            // find it.
            it->second.closed = true;
            if (!it->second.rewarded) {
                engine::Debug::Log(fmt::format(
                    "Rewarded view {} ({}) closed without a reward so far", e.viewId, e.network));
                Decide({{"decision", "reward-closed"},
                        {"view", e.viewId},
                        {"network", e.network},
                        {"rewarded", false}});
            }
            return;
        }
        case What::Reward:
            break;
    }
    auto it = views_.find(e.viewId);
    if (it == views_.end()) return Refuse(e.viewId, e.network, "a view this run did not start");
    View& v = it->second;
    if (v.rewarded) return Refuse(e.viewId, e.network, "already paid");
    // Marked before pay_ runs, so a second report for the view is refused even if it arrives
    // during the payment.
    v.rewarded = true;
    ++paid_;
    engine::Debug::Log(fmt::format("Rewarded view {} ({}): reward paid", e.viewId, e.network));
    // "late" is true when another request began after this view started; the view is paid all the
    // same.
    Decide({{"decision", "reward"},
            {"view", e.viewId},
            {"network", e.network},
            {"paid", true},
            {"request", v.request},
            {"late", v.request != request_}});
    if (pay_) pay_();
}

void RewardGate::Refuse(uint64_t viewId, const std::string& network, const std::string& why) {
    ++refused_;
    engine::Debug::LogWarning(
        fmt::format("Rewarded view {} ({}): reward refused, {}", viewId, network, why));
    Decide({{"decision", "reward"},
            {"view", viewId},
            {"network", network},
            {"paid", false},
            {"reason", why}});
}

void RewardGate::Forget() {
    std::erase_if(views_, [this](const auto& kv) {
        // With 8 remembered, a view of request 1 stays through request 8 and is dropped when
        // request 9 begins, as 1 + 8 <= 9.
        return kv.second.request + kRequestsRemembered <= request_;
    });
}

}  // namespace ads
