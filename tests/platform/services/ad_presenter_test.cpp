// The desktop presentation of ads: the world held under a full-screen ad, the rewarded
// countdown, the self-closing ad, the Close button's place.

#include "platform/services/ad_presenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/services/services.h"
#include "support/world_fixture.h"

namespace {

using engine::AdPresenter;
using engine::FullScreenAd;

// Counts Update calls and keeps the pause notices in order, so a test can tell a held world from a
// running one and see how often the game was told.
class AdHoldProbe : public engine::Behaviour {
  public:
    std::vector<bool> pauses;
    int updates = 0;
    void Update() override { ++updates; }
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};
REFLECT(AdHoldProbe)

class AdPresenterTest : public testing_support::WorldTest {
  protected:
    AdPresenterTest() {
        world.SetActiveScene(world.CreateScene("Game"));
        probe = engine::GameObject::Create("Probe")->AddComponent<AdHoldProbe>();
        // Tests compare updates with a value read beforehand, so the frame run here does not upset
        // their counts.
        Frames(1);
    }
    // Services are global and outlive the fixture, so the presenter is taken out here; otherwise
    // it would stay registered for whichever test runs next.
    ~AdPresenterTest() override { engine::Services::Reset(); }
    // Both arguments are seconds, and an autoClose of 0 leaves an ad up until something closes it.
    // StepOrHold gets only the world and the delta, so it is the registration that lets it find
    // the presenter.
    std::shared_ptr<AdPresenter> Provide(double countdown, double autoClose) {
        auto p = std::make_shared<AdPresenter>(countdown, autoClose);
        engine::Services::Provide<AdPresenter>(p);
        return p;
    }
    // Passes of a loop, as the headless one makes them.
    void Passes(int n) {
        // A pass also moves the presenter's time along: the self-closing test relies on that and
        // calls no Advance.
        for (int i = 0; i < n; ++i) (void)engine::StepOrHold(world, delta);
    }
    FullScreenAd Ad(bool rewarded, std::vector<bool>* closes = nullptr) {
        FullScreenAd ad{0, "Chartboost", "GP", rewarded, nullptr};
        // The callback holds a bare pointer, so the vector must outlive any closing of this ad.
        if (closes) ad.closed = [closes](bool watched) { closes->push_back(watched); };
        return ad;
    }
    AdHoldProbe* probe = nullptr;
};

TEST_F(AdPresenterTest, AFullScreenAdHoldsTheWorldUntilItCloses) {
    auto p = Provide(5, 0);
    const int before = probe->updates;
    const uint64_t frame = world.clock.frameCount;
    std::vector<bool> closes;
    p->Show(Ad(false, &closes));
    Passes(30);
    EXPECT_EQ(probe->updates, before);
    EXPECT_EQ(world.clock.frameCount, frame);
    // One notice for thirty held passes: it marks the start of the hold and is not repeated.
    EXPECT_EQ(probe->pauses, std::vector<bool>{true});
    EXPECT_TRUE(p->Close());  // an interstitial closes at once
    EXPECT_EQ(closes, std::vector<bool>{false});
    Passes(1);  // resumes and steps in the same pass
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(probe->updates, before + 1);
    EXPECT_FALSE(p->Close());  // nothing up
}

TEST_F(AdPresenterTest, TheRewardedCountdownKeepsItOpenUntilItEnds) {
    auto p = Provide(5, 0);
    std::vector<bool> closes;
    p->Show(Ad(true, &closes));
    const glm::ivec2 size{1280, 720};
    const glm::vec4 r = p->CloseRect(size);
    const glm::vec2 onClose{r.x + r.z / 2, r.y + r.w / 2};
    Passes(1);
    p->Advance(4.9);
    EXPECT_FALSE(p->Close());
    EXPECT_FALSE(p->CloseKey());
    EXPECT_FALSE(p->Click(onClose, size));
    // About a tenth of a second is left and reads as 1, so a part of a second counts as a whole
    // one. The three refused attempts above left the ad up.
    EXPECT_EQ(p->StateText(), "rewarded Chartboost GP 1");
    p->Advance(0.1);
    EXPECT_FALSE(p->Click({r.x - 1, r.y}, size));  // beside the button
    EXPECT_TRUE(p->Click(onClose, size));
    EXPECT_EQ(closes, std::vector<bool>{true});  // watched to its end
    EXPECT_EQ(p->StateText(), "none");
}

TEST_F(AdPresenterTest, AnUnattendedAdClosesItselfButNotBeforeTheVideoRan) {
    // Auto-close before the countdown: the video still runs its five seconds.
    auto p = Provide(5, 2);
    std::vector<bool> closes;
    p->Show(Ad(false, &closes));
    // With a step of 1/60 s, 119 passes make 1.98 s, just short of the 2 s auto-close, and two
    // more make 2.02 s.
    Passes(119);
    EXPECT_TRUE(p->up());
    Passes(2);
    EXPECT_FALSE(p->up());
    p->Show(Ad(true, &closes));
    // The second ad's time starts from zero. Its limit is the later of 2 s and 5 s, and 299 passes
    // make 4.98 s.
    Passes(299);
    EXPECT_TRUE(p->up());
    Passes(2);
    EXPECT_FALSE(p->up());
    EXPECT_EQ(closes, (std::vector<bool>{false, true}));
}

TEST_F(AdPresenterTest, ASecondAdWaitsForTheFirstAndTheGameStaysHeldBetween) {
    auto p = Provide(5, 0);
    std::vector<bool> closes;
    p->Show(Ad(false, &closes));
    FullScreenAd second = Ad(false, &closes);
    second.network = "AppLovin";
    p->Show(second);
    Passes(3);
    // Only waiting ads are counted, not the one on screen.
    EXPECT_EQ(p->queued(), 1u);
    ASSERT_TRUE(p->Close());
    // Closing brings up the next ad at once, with no pass in between, which leaves no gap for the
    // world to resume in.
    EXPECT_EQ(p->StateText(), "interstitial AppLovin GP");
    Passes(3);
    ASSERT_TRUE(p->Close());
    Passes(1);
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(closes.size(), 2u);
}

TEST_F(AdPresenterTest, BannersStandOverTheRunningGameOnePerNetwork) {
    auto p = Provide(5, 0);
    p->ShowBanner("AppLovin", false);
    p->ShowBanner("AppLovin", true);  // moved, not doubled
    p->ShowBanner("Orrery Ads", false);
    const int before = probe->updates;
    Passes(2);
    EXPECT_EQ(probe->updates, before + 2);
    EXPECT_TRUE(probe->pauses.empty());
    EXPECT_EQ(p->StateText(), "none banner:top:AppLovin banner:bottom:Orrery Ads");
    // Each strip spans the window at its edge.
    const auto boxes = p->Layout({800, 600});
    ASSERT_FALSE(boxes.empty());
    // z and w are width and height, so y + w is the strip's far edge; 600 means no gap to the
    // window's border.
    EXPECT_EQ(boxes[0].rect.z, 800);
    EXPECT_EQ(boxes[0].rect.y + boxes[0].rect.w, 600);
    p->HideBanner("AppLovin");
    EXPECT_EQ(p->StateText(), "none banner:bottom:Orrery Ads");
}

}  // namespace
