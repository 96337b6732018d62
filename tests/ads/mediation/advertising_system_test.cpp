/*
 * Drives the static advertising calls through one table and checks each against a recording host,
 * against a host on which every listed method fails, and with no host at all. Each row states what
 * is sent, whether a debug line is written and whether a failure is swallowed, so the three tests
 * share one loop and a new operation needs only a new row.
 */
#include "ads/mediation/advertising_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/core/log.h"
#include "platform/services/host_activity.h"
#include "platform/services/services.h"
#include "support/log_capture.h"

namespace {

using ads::AdvertisingSystem;
using engine::HostCallError;

// One operation with its expected behaviour. When swallows is false, a HostCallError must reach
// the caller.
struct Op {
    const char* method;
    std::function<void()> call;
    std::vector<std::string> args;
    bool debugLine;
    bool swallows;
};

// Built once on first use. The lambda binds the award's argument, so every row can be called
// without parameters.
const std::vector<Op>& Ops() {
    static const std::vector<Op> ops = {
        {"ADShowNative", AdvertisingSystem::ADShowNative, {}, true, true},
        {"ADShowNativeCall", AdvertisingSystem::ADShowNativeCall, {}, true, true},
        {"ADShowTable", AdvertisingSystem::ADShowTable, {}, true, true},
        {"ADShowQuit", AdvertisingSystem::ADShowQuit, {}, false, true},
        {"ADShowMoreExciting", AdvertisingSystem::ADShowMoreExciting, {}, true, true},
        {"ADShowMobileType", AdvertisingSystem::ADShowMobileType, {}, true, true},
        {"ADShowAward", [] { AdvertisingSystem::ADShowAward("50"); }, {"50"}, false, true},
        {"HideBanner", AdvertisingSystem::HideBanner, {}, true, false},
        {"MoreGame", AdvertisingSystem::MoreGame, {}, true, false},
    };
    return ops;
}

class AdvertisingSystemTest : public ::testing::Test {
  protected:
    AdvertisingSystemTest() { engine::Services::Provide<engine::HostActivity>(host); }
    ~AdvertisingSystemTest() override { engine::Services::Reset(); }
    static std::vector<std::string> Lines() { return testing_support::LogTexts(); }
    testing_support::LogCapture capturedLog;
    std::shared_ptr<engine::RecordingHostActivity> host =
        std::make_shared<engine::RecordingHostActivity>();
};

TEST_F(AdvertisingSystemTest, EachOperationCallsItsHostMethodAfterItsDebugLine) {
    for (const Op& op : Ops()) {
        SCOPED_TRACE(op.method);
        engine::Log::Clear();
        // The host keeps adding to its record, so it is emptied for each row; the comparison then
        // also rules out extra calls.
        host->calls.clear();
        op.call();
        using R = engine::RecordingHostActivity::Record;
        EXPECT_EQ(host->calls, (std::vector<R>{{op.method, op.args}}));
        EXPECT_EQ(Lines(),
                  op.debugLine ? std::vector<std::string>{op.method} : std::vector<std::string>{});
    }
}

TEST_F(AdvertisingSystemTest, FailedCallsAreSwallowedSilentlyExceptHideBannerAndMoreGame) {
    for (const Op& op : Ops()) host->failing.push_back(op.method);
    for (const Op& op : Ops()) {
        SCOPED_TRACE(op.method);
        engine::Log::Clear();
        if (op.swallows) {
            EXPECT_NO_THROW(op.call());
            // The debug line is written before the host is called, so it appears even when the
            // call fails.
            EXPECT_EQ(Lines().size(), op.debugLine ? 1u : 0u);  // no line about the failure
        } else {
            EXPECT_THROW(op.call(), HostCallError);
        }
    }
}

TEST_F(AdvertisingSystemTest, WithoutAHostOnlyHideBannerAndMoreGameReportIt) {
    // The fixture still holds the host, but the service lookup no longer finds one.
    engine::Services::Reset();
    for (const Op& op : Ops()) {
        SCOPED_TRACE(op.method);
        if (op.swallows)
            EXPECT_NO_THROW(op.call());
        else
            EXPECT_THROW(op.call(), HostCallError);
    }
}

}  // namespace
