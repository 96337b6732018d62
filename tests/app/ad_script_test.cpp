// The driver under a full-screen ad: ad-show, ad-close, ad-state, and the game out of reach.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/script.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/ad_networks.h"
#include "platform/services/ad_presenter.h"
#include "platform/services/services.h"
#include "support/world_fixture.h"

namespace app {
namespace {

// One button under a canvas, at the path /Canvas/PlayButton that the scripts press to show whether
// the game can be reached.
constexpr const char* kAdMenu = R"({"name": "AdMenu", "objects": [
  {"name": "Canvas", "children": [{"name": "PlayButton", "components": [{"type": "Button"}]}]}]})";

// Provides the ad networks and the presenter as services before the runner is used; the destructor
// takes them away again, since services are shared by the whole process.
class AdScriptTest : public testing_support::WorldTest {
  protected:
    AdScriptTest() {
        AddScene("AdMenu", kAdMenu);
        auto networks = std::make_shared<engine::AdNetworks>(engine::AdSandbox::Defaults(), 1);
        networks->Attach(world);
        engine::Services::Provide<engine::AdNetworks>(networks);
        // A countdown of 5 s for rewarded ads, and 8 s until an ad closes itself; the scripts'
        // numbers depend on both.
        engine::Services::Provide<engine::AdPresenter>(std::make_shared<engine::AdPresenter>(5, 8));
    }
    ~AdScriptTest() override { engine::Services::Reset(); }

    engine::PrefStore store = engine::PrefStore::InMemory();
    std::ostringstream out, err;
    // Declared last, so that the preference store and both streams exist when the runner is
    // constructed with them.
    ScriptRunner runner{world, store, out, err};
};

TEST_F(AdScriptTest, ScriptsShowCloseAndCheckAds) {
    struct Case {
        const char* script;
        const char* failure;  // empty: the script passes
    };
    // Failure texts start with the script name and the line that failed. One frame is 1/60 s: 60
    // frames leave 4 of the 5 s, and a single frame leaves 4.98. Waits of 7.9 and 0.2 s lie on
    // either side of the 8 s limit.
    const Case cases[] = {
        // Held frames and waits count for the ad: 1 + 4 seconds end the countdown.
        {"ad-show rewarded chartboost GP\nframes 60\nad-state \"rewarded Chartboost GP 4\"\n"
         "wait 4\nad-close\nad-state \"none\"\nframes 1\npress /Canvas/PlayButton",
         ""},
        // Nobody there: it closes itself after autoCloseSeconds and the game goes on.
        {"ad-show interstitial applovin\nwait 7.9\nad-state \"interstitial AppLovin Default\"\n"
         "wait 0.2\nad-state \"none\"\npress /Canvas/PlayButton",
         ""},
        {"ad-show banner-top orrery\nad-state \"none banner:top:Orrery Ads\"\n"
         "press /Canvas/PlayButton",
         ""},
        {"ad-show interstitial chartboost GP\npress /Canvas/PlayButton",
         "t.script:2: no full-screen ad over the game (ad-close first), found "
         "\"interstitial Chartboost GP\""},
        {"ad-show rewarded chartboost GP\nframes 1\nad-close",
         "t.script:3: an ad that can be closed, found its countdown at 4.98 s"},
        {"ad-close", "t.script:1: a full-screen ad to close, found none up"},
        {"ad-show interstitial nobody", "found nobody"},
        {"ad-show popup chartboost", "interstitial, rewarded, banner-top or banner-bottom"},
        {"ad-state \"interstitial\"",
         "the ad state to start with \"interstitial\", found \"none\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The banner of an earlier script would otherwise still appear in the ad state of the next
        // one.
        engine::Services::Get<engine::AdPresenter>()->HideBanner("Orrery Ads");
        ASSERT_NE(world.LoadScene(std::string("AdMenu"), engine::LoadSceneMode::Single), nullptr);
        const int rc = runner.RunText(c.script, "t.script");
        if (std::string(c.failure).empty()) {
            EXPECT_EQ(rc, 0) << runner.failure();
        } else {
            EXPECT_EQ(rc, 1);
            // Looks for part of the message, so a row can name just the words that matter.
            EXPECT_NE(runner.failure().find(c.failure), std::string::npos) << runner.failure();
        }
        // Whatever the script left up goes before the next.
        auto* presenter = engine::Services::Get<engine::AdPresenter>();
        // Sixty seconds exceed both the countdown and the automatic closing time, so a full-screen
        // ad left by a script that failed is gone before the next scene load.
        presenter->Advance(60);
        (void)engine::StepOrHold(world, delta);
    }
}

}  // namespace
}  // namespace app
