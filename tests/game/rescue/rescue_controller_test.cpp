// The rescue missions on a small scene of markers: the sequences' steps at their game times and
// time scales, the carries and the pointer, the fire's sprays and its four destinations, the
// countdown and its failure at 0, destinations counted once, and content the scene lacks said
// once while the mission plays on.

#include "game/rescue/rescue_controller.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/startup.h"
#include "frontend/global_scripts.h"
#include "game/combat/hero_controller.h"
#include "game/mission/game_dialogs.h"
#include "game/mission/game_manager.h"
#include "game/rescue/smooth_follow.h"
#include "platform/anim/animator.h"
#include "platform/render/components.h"
#include "props/motion.h"
#include "props/zones.h"
#include "support/world_fixture.h"

namespace rescue_controller_test {
namespace {

using engine::GameObject;
using game::RescueController;

// Each list as that many inactive markers under /Content/<list>/<i>; the destinations of the
// sequences carry a DestinationPicker (a 2 m trigger box) unless left out.
struct ListSize {
    // Serves both as the RescueController field and as the name of the parent object under
    // /Content, so the two have to stay equal.
    const char* name;
    int size;
};

// Marker i stands at (10i, 0, 30), so the 2 m boxes of neighbouring markers are far from touching.
// An index in `zones` becomes a destination even if it is also the fire zone, and a fireZone of -1
// matches no marker.
std::string Markers(const ListSize& l, const std::vector<int>& zones, int fireZone) {
    std::string children;
    for (int i = 0; i < l.size; ++i) {
        const bool zone = std::find(zones.begin(), zones.end(), i) != zones.end();
        const char* kind = zone ? "DestinationPicker" : i == fireZone ? "Firechecker" : nullptr;
        // Without a kind the marker is a bare transform; with one it gets the trigger box and the
        // zone component together.
        children += fmt::format(
            R"({}{{"name": "{}", "active": false, "position": [{}, 0, 30]{}}})", i ? "," : "", i,
            10 * i,
            kind ? fmt::format(R"(, "components": [{{"type": "BoxCollider", "size": [2, 2, 2],
                    "isTrigger": true}}, {{"type": "{}"}}])",
                               kind)
                 : "");
    }
    return fmt::format(R"({{"name": "{}", "children": [{}]}})", l.name, children);
}

// Paths to the markers in index order: Level1 of size 2 gives a list of /Content/Level1/0 and
// /Content/Level1/1. It takes the same ListSize as Markers, so no reference points past the
// markers made.
std::string Refs(const ListSize& l) {
    std::string out;
    for (int i = 0; i < l.size; ++i)
        out += fmt::format("{}\"/Content/{}/{}\"", i ? "," : "", l.name, i);
    return "[" + out + "]";
}

// The default sizes suit the missions played here. A test makes content faulty by shortening a
// list or by clearing `zones`, which drops the destinations and the fire zone together.
struct Content {
    int level1 = 12, layonGround = 8, hangwithwall = 12, firerescue = 20, freeFall = 8,
        bFreeFall = 24;
    bool zones = true;
};

std::string Scene(const Content& c) {
    // This order is shared with `zones` below, and position 3 is Firerescue, the list that gets
    // the fire zone; moving an entry means moving both.
    const ListSize lists[] = {{"Level1", c.level1},
                              {"LayonGround", c.layonGround},
                              {"Hangwithwall", c.hangwithwall},
                              {"Firerescue", c.firerescue},
                              {"FreeFall", c.freeFall},
                              {"B_FreeFall", c.bFreeFall}};
    const std::vector<int> zones[] = {{9, 11}, {}, {9, 11}, {5, 10}, {}, {21}};
    std::string content, fields;
    for (size_t i = 0; i < 6; ++i) {
        // The fire zone where the hero sprays from: Firerescue 7.
        const int fire = c.zones && i == 3 ? 7 : -1;
        if (i) content += ",";
        content += Markers(lists[i], c.zones ? zones[i] : std::vector<int>{}, fire);
        // Each field begins with a comma because the whole string is appended after the
        // controller's last fixed field, "sj".
        fields += fmt::format(R"(, "{}": {})", lists[i].name, Refs(lists[i]));
    }
    return fmt::format(R"({{"name": "Rescue", "objects": [
  {{"name": "Main Camera", "tag": "MainCamera", "components": [{{"type": "Camera"}}]}},
  {{"name": "SmoothCamera", "active": false, "components": [{{"type": "Camera"}},
    {{"type": "SmoothFollow"}}]}},
  {{"name": "GameController", "tag": "GameController", "components": [
    {{"type": "GameManager_LS3", "PlayButton": "/UI/Play"}},
    {{"type": "RescueController", "UIcanvas": "/UI", "MainCamera": "/Main Camera",
      "SmoothCamera": "/SmoothCamera", "Player": "/Hero", "Arrow": "/Arrow",
      "personmsg": "/UI/PersonMsg", "timecountdown": "/UI/Countdown", "sj": "/UI/Stick"{}}}]}},
  {{"name": "Dialogs", "components": [{{"type": "GameDialogs_LS3",
    "successPanel": "/Success", "failedPanel": "/Failed"}}]}},
  {{"name": "Success", "active": false}}, {{"name": "Failed", "active": false}},
  {{"name": "UI", "children": [{{"name": "Play", "active": false}},
    {{"name": "PersonMsg", "active": false}},
    {{"name": "Countdown", "components": [{{"type": "Text"}}]}},
    {{"name": "Stick", "components": [{{"type": "Joystick"}}]}}]}},
  {{"name": "Arrow", "components": [{{"type": "TargetPod"}}]}},
  {{"name": "Hero", "tag": "Player", "components": [
    {{"type": "Rigidbody", "isKinematic": true}}, {{"type": "SphereCollider", "radius": 0.3}},
    {{"type": "Animator", "controller": "Hero"}}, {{"type": "BasicBehaviour"}}]}},
  {{"name": "Content", "children": [{}]}}]}})",
                       fields, content);
}

// Game seconds after a moment, the time scale then, and whether the follow camera shows.
struct Moment {
    double at;
    float scale;
    bool smoothCamera;
};

class Rescue : public testing_support::WorldTest {
  protected:
    Rescue() {
        app::ConnectProps();
        // Firecheck is static and outlives the scene, so it is reset before and after each test; a
        // value left true would let a later test spray outside the zone.
        props::Firechecker::Firecheck = false;
    }
    ~Rescue() override { props::Firechecker::Firecheck = false; }

    void Play(int index, const Content& c = {}) {
        frontend::GlobalScripts::CurrLevelIndex = index;
        LoadSceneJson("Rescue", Scene(c));
        Frames(1);
        // Taken after the first frame, so the components have started and the times in the tests
        // are measured from that frame.
        start_ = world.clock.time;
    }
    RescueController& Rc() { return *Obj("/GameController")->GetComponent<RescueController>(); }
    // Steps frames until `seconds` of game time have passed since the mission started.
    // A held game (time scale 0: a dialog) gets there never: that stops after a minute.
    void At(double seconds) {
        // The limit is in unscaled time because game time may crawl or stand still: at a scale of
        // 0.2 a game second costs five unscaled ones, so a minute covers 12 game seconds. The loop
        // stops at the first frame on or past the target, so it can overshoot by part of a frame.
        const double give = world.clock.unscaledTime + 60.0;
        while (world.clock.time - start_ < seconds && world.clock.unscaledTime < give) Frames(1);
    }
    void After(double seconds) { At(Now() + seconds); }
    bool Shown(const std::string& path) { return Obj(path)->activeSelf(); }
    bool Carrying() {
        return Obj("/Hero")->GetComponent<engine::Animator>()->GetBool("carrystate");
    }
    // Null when the arrow has no target, which some tests expect.
    GameObject* Pointed() {
        return Obj("/Arrow")->GetComponent<props::TargetPod>()->arrowTarget.get();
    }
    bool JoystickOff() {
        return Obj("/Hero")->GetComponent<game::BasicBehaviour>()->offjoystickinput;
    }
    float Scale() { return world.clock.timeScale; }
    // Reports a destination straight to the controller, without moving the hero or touching a
    // zone, so it also works for a destination the scene lacks.
    void Reach() { Rc().updatecontroles(); }
    // Each moment `from` seconds of game time after the start.
    void Expect(double from, const std::vector<Moment>& moments) {
        // The moments must be in rising order: At returns at once for a time already past, and the
        // checks would then look at a later state.
        for (const Moment& m : moments) {
            SCOPED_TRACE(fmt::format("at {} s", from + m.at));
            At(from + m.at);
            EXPECT_FLOAT_EQ(Scale(), m.scale);
            EXPECT_EQ(Shown("/SmoothCamera"), m.smoothCamera);
        }
    }
    double Now() const { return world.clock.time - start_; }

    double start_ = 0;
};

TEST_F(Rescue, TheFallEndsWithTheHeroCarryingAndTheFirstDestinationWins) {
    Play(0);
    EXPECT_FALSE(Shown("/UI"));
    EXPECT_TRUE(Shown("/Content/B_FreeFall/6"));
    // Steps 22 to 31 at 0.1, 6.1, 7.1, 11.6, 12.6, 17.6, 19.1, 21.1, 22.6 and 24.4 s.
    Expect(0, {{0.05, 1.f, false},
               {0.2, 1.f, true},
               {6.5, 1.f, true},
               {7.3, 1.f, false},
               {18.f, 1.f, false},
               {19.5, 0.8f, false},
               {21.5, 0.5f, false},
               {23.f, 2.f, false},
               {24.3, 2.f, false}});
    // Still 24.3 s, just before the last step at 24.4 s: the hero is hidden and not yet carrying.
    // The checks after 24.8 s show that step bringing back the normal scale, the hero and the UI
    // together.
    EXPECT_FALSE(Shown("/Hero"));
    EXPECT_FALSE(Carrying());
    At(24.8);
    EXPECT_FLOAT_EQ(Scale(), 1.f);
    EXPECT_TRUE(Shown("/Hero"));
    EXPECT_TRUE(Shown("/UI"));
    EXPECT_TRUE(Carrying());
    EXPECT_TRUE(Shown("/Content/Level1/6"));
    EXPECT_TRUE(Shown("/Content/B_FreeFall/21"));
    EXPECT_FALSE(Shown("/Content/B_FreeFall/6"));
    EXPECT_EQ(Pointed(), Obj("/Content/B_FreeFall/21"));
    EXPECT_EQ(Obj("/Hero")->transform()->position(),
              Obj("/Content/B_FreeFall/22")->transform()->position());
    // In mission 0 the first destination wins at once and the counter stays at 0, unlike mission
    // 2, where two destinations are counted.
    Reach();
    EXPECT_TRUE(Shown("/Success"));
    EXPECT_EQ(Rc().destinpickercount, 0);
}

TEST_F(Rescue, TheBoysCutSceneSlowsToAFifthThenSevenTenthsThenHandsBackControl) {
    Play(2);
    EXPECT_EQ(Pointed(), Obj("/Content/Level1/9"));
    // The opening tour: the camera on the house from 2.5 s to 6.5 s.
    Expect(0, {{2.4, 1.f, false}, {2.6, 1.f, true}, {6.4, 1.f, true}, {6.6, 1.f, false}});
    Reach();
    // The cut-scene's times run from the moment the destination is reached, not from the mission's
    // start, so this is the base for the checks below.
    const double reached = Now();
    EXPECT_FALSE(Shown("/UI"));
    // Steps 1 to 5 at 0.1, 3.2, 4.5, 5.5 and 7.5 s of game time.
    Expect(reached, {{0.05, 1.f, false},
                     {0.2, 1.f, true},
                     {3.3, 0.2f, true},
                     {4.4, 0.2f, true},
                     {4.6, 0.7f, true},
                     {5.6, 1.f, true},
                     {7.4, 1.f, true}});
    // At 7.4 s the person is already being carried but the stick is still off; control comes back
    // with the last step at 7.5 s, which is why the next look is at 7.7 s.
    EXPECT_TRUE(JoystickOff());
    EXPECT_TRUE(Carrying());
    At(reached + 7.7);
    EXPECT_FALSE(Shown("/SmoothCamera"));
    EXPECT_TRUE(Shown("/UI"));
    EXPECT_FALSE(JoystickOff());
    EXPECT_EQ(Pointed(), Obj("/Content/Level1/11"));
    EXPECT_FALSE(Shown("/Success"));
    Reach();
    EXPECT_TRUE(Shown("/Success"));
    EXPECT_EQ(Rc().destinpickercount, 2);
}

TEST_F(Rescue, SpraysNeedTheFireZoneOneAtATimeAndAFourthPressFinishesOnce) {
    Play(1);
    RescueController& rc = Rc();
    rc.startsprayanim();
    EXPECT_EQ(rc.totalfirecount, 0) << "outside the fire zone";
    // Set directly instead of walking the hero into the zone, since startsprayanim is what is
    // tested here.
    props::Firechecker::Firecheck = true;
    rc.startsprayanim();
    EXPECT_EQ(rc.totalfirecount, 1);
    EXPECT_TRUE(Shown("/Content/Firerescue/12"));
    // A spray lasts about 5 s: the press at 4.9 s is ignored and leaves the count at 1, and by 5.1
    // s the spray marker is gone and the next press is accepted.
    After(4.9);
    rc.startsprayanim();
    EXPECT_EQ(rc.totalfirecount, 1) << "while the first spray runs";
    After(0.2);
    EXPECT_FALSE(Shown("/Content/Firerescue/12"));
    EXPECT_TRUE(rc.isfire);
    rc.startsprayanim();
    After(5.1);
    rc.startsprayanim();
    EXPECT_EQ(rc.totalfirecount, 3);
    After(5.1);
    // Three finished sprays do not start the carry by themselves; it takes one more press.
    EXPECT_FALSE(Carrying());
    // The fourth press does not raise the count. It moves the mission on instead: marker 4 goes,
    // markers 10 and 14 appear, and the arrow points to the drop-off at 10.
    rc.startsprayanim();
    EXPECT_EQ(rc.totalfirecount, 3);
    EXPECT_TRUE(Carrying());
    EXPECT_FALSE(Shown("/Content/Firerescue/4"));
    EXPECT_TRUE(Shown("/Content/Firerescue/10"));
    EXPECT_TRUE(Shown("/Content/Firerescue/14"));
    EXPECT_EQ(Pointed(), Obj("/Content/Firerescue/10"));
    // Dropped off, the people stay dropped off whatever is pressed at the fire later.
    Obj("/Content/Firerescue/14")->SetActive(false);
    // Marker 14 was hidden by hand just before, so if this press ran the finishing step again it
    // would reappear.
    rc.startsprayanim();
    EXPECT_FALSE(Shown("/Content/Firerescue/14"));
}

TEST_F(Rescue, TheFireRescueTakesFourDestinationsAndAFifthChangesNothing) {
    Play(1);
    At(7.f);  // after the opening tour
    // First of the four destinations: it starts the cut-scene at the fire, whose delays add up to
    // 5.2 s of game time before the follow camera is gone and the arrow points to the fire zone.
    Reach();
    // The fire cut-scene leaves the game in slow motion.
    After(2.5 + 2.7);
    EXPECT_FLOAT_EQ(Scale(), 0.7f);
    EXPECT_FALSE(Shown("/SmoothCamera"));
    EXPECT_TRUE(Shown("/Content/Firerescue/19"));
    EXPECT_EQ(Pointed(), Obj("/Content/Firerescue/7"));
    After(5.1);
    EXPECT_FALSE(Shown("/Content/Firerescue/19")) << "the fire message goes after 5 s";
    // The second destination puts the people down, shows a message for about 5 s and sends the
    // arrow back to the house at marker 5.
    Reach();  // the drop-off
    EXPECT_FALSE(Carrying());
    EXPECT_TRUE(Shown("/UI/PersonMsg"));
    EXPECT_EQ(Pointed(), Obj("/Content/Firerescue/5"));
    After(5.1);
    EXPECT_FALSE(Shown("/UI/PersonMsg"));
    Reach();  // back at the house: the second cut-scene
    After(0.1 + 2.4 + 2.7);
    EXPECT_TRUE(Carrying());
    EXPECT_EQ(Pointed(), Obj("/Content/Firerescue/10"));
    EXPECT_TRUE(Shown("/Content/Firerescue/17"));
    EXPECT_FALSE(Shown("/Success"));
    // The fourth destination is the one that wins; just before it the success panel was still
    // hidden.
    Reach();
    EXPECT_TRUE(Shown("/Success"));
    // A call after the win is still counted, so five calls give 5.
    Reach();
    EXPECT_EQ(Rc().destinpickercount, 5);
}

TEST_F(Rescue, TheCountdownShowsWholeSecondsStopsAtADestinationAndFailsAtZero) {
    const struct {
        int index;
        bool counts;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}, {6, false}};
    // Missions 1, 2 and 3 count down, and one frame after the start their text is already at 79
    // whole seconds. For the others the same call leaves the timer off and the text empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("mission {}", c.index));
        Play(c.index);
        Rc().intial_timesetting();
        Frames(1);
        EXPECT_EQ(Rc().timecheck, c.counts);
        EXPECT_EQ(Obj("/UI/Countdown")->GetComponent<engine::Text>()->text, c.counts ? "79s" : "");
    }
    Play(2);
    Rc().intial_timesetting();
    Frames(10);
    // Reaching a destination both stops the timer and empties its text, so no old number stays on
    // screen.
    Reach();
    EXPECT_FALSE(Rc().timecheck);
    EXPECT_EQ(Obj("/UI/Countdown")->GetComponent<engine::Text>()->text, "");

    Play(5);
    Rc().starton_failtime();
    // At 9.9 s the text already reads "0s" while the failed panel is hidden: fractions are dropped
    // from the display, and failing waits until the time has really run out.
    After(9.9);
    EXPECT_FALSE(Shown("/Failed"));
    EXPECT_EQ(Obj("/UI/Countdown")->GetComponent<engine::Text>()->text, "0s");
    // Stepped in frames and not with After: once the dialog holds the game, game time stands still
    // and After would run until its one-minute limit.
    Frames(12);
    EXPECT_TRUE(Shown("/Failed"));
    EXPECT_FALSE(Rc().timecheck);
}

// Half a minute without the follow camera or an arrow target shows that no sequence starts by
// itself, and a reported destination is neither counted nor a win.
TEST_F(Rescue, MissionFiveRunsNoSequenceAndNoDestinationWinsIt) {
    Play(5);
    After(30);
    EXPECT_FALSE(Shown("/SmoothCamera"));
    EXPECT_EQ(Pointed(), nullptr);
    Reach();
    EXPECT_FALSE(Shown("/Success"));
    EXPECT_EQ(Rc().destinpickercount, 0);
}

// The hero walking into a destination, out and in again, counts it once: the zone goes.
TEST_F(Rescue, ADestinationCountsOnceEachThroughItsZone) {
    Play(2);
    // Waits out the opening tour, which ends at about 6.5 s, before the hero is moved.
    At(7.f);
    GameObject* hero = Obj("/Hero");
    const glm::vec3 zone = Obj("/Content/Level1/9")->transform()->position();
    // Goes through the real trigger: the hero is placed at the marker's centre, then 20 m away,
    // well outside the 2 m box, with three frames each time to let the overlap register. The
    // second visit finds the marker switched off, so the count stays at 1.
    for (int visit = 0; visit < 2; ++visit) {
        hero->transform()->SetPosition(zone);
        Frames(3);
        hero->transform()->SetPosition(zone + glm::vec3(0, 0, 20));
        Frames(3);
    }
    EXPECT_EQ(Rc().destinpickercount, 1);
    EXPECT_FALSE(Shown("/Content/Level1/9"));
}

// Too short a list and a destination without its zone: one error line as the mission starts
// naming them, the same from ContentFaults (what scenecheck reports), and the mission plays on.
TEST_F(Rescue, MissingContentIsSaidOnceAndTheMissionPlaysOn) {
    Content c;
    c.level1 = 10;  // the boy's drop-off (11) is missing
    // Drops the pickers from all lists, so Level1 9 exists but is no zone, a different fault from
    // the missing element 11.
    c.zones = false;
    Play(2, c);
    std::vector<std::string> errors;
    // Filtered to the controller's own messages, so unrelated errors from the small scene do not
    // disturb the count.
    for (const std::string& e : ErrorLines())
        if (e.find("RescueController") != std::string::npos ||
            e.find("rescue mission") != std::string::npos)
            errors.push_back(e);
    // Ends the test unless there is exactly one line, since errors[0] is read next. Both faults
    // have to be found in that same line.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(ErrorLines());
    // Index 11 needs a list of 12, while ten elements end at index 9.
    EXPECT_NE(errors[0].find("rescue mission 2: Level1 has 10 elements, the sequences address 12"),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find("Level1 9 (9) is a destination without a DestinationPicker"),
              std::string::npos)
        << errors[0];
    // ContentFaults is not limited to the mission being played: mission 2 is running, yet faults
    // of mission 1 are listed, each with its mission number in front.
    const std::vector<std::string> all = Rc().ContentFaults();
    EXPECT_NE(std::find(all.begin(), all.end(),
                        "mission 1: Firerescue 5 (5) is a destination without a DestinationPicker"),
              all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "mission 1: Firerescue holds no Firechecker zone"),
              all.end());
    Reach();
    // Past the cut-scene's last step at 7.5 s, which here has no drop-off marker to point at: the
    // arrow is left without a target, but the UI still comes back.
    After(8.f);
    EXPECT_EQ(Pointed(), nullptr) << "the missing drop-off";
    EXPECT_TRUE(Shown("/UI"));
    // The missing drop-off is reported directly, and the second destination still wins the
    // mission.
    Reach();
    EXPECT_TRUE(Shown("/Success"));
}

TEST_F(Rescue, TheFollowCameraDrawsInsteadOfTheMainCameraWhileItShows) {
    Play(2);
    auto* main = Obj("/Main Camera")->GetComponent<engine::Camera>();
    // Inside the opening tour, which shows the follow camera from about 2.5 s to 6.5 s; the main
    // camera must be disabled meanwhile, not just drawn over.
    At(3.f);
    EXPECT_FALSE(main->enabled());
    // Ten metres behind the house marker's forward, five above it.
    const engine::Transform* target = Obj("/Content/Level1/0")->transform();
    const glm::vec3 want = target->position() - target->forward() * 10.f + glm::vec3(0, 5, 0);
    // Compared by distance with a tolerance of a millimetre, because the camera's position is
    // computed from the marker's forward direction.
    EXPECT_NEAR(glm::distance(Obj("/SmoothCamera")->transform()->position(), want), 0.f, 1e-3f);
    // After the tour the main camera has to be enabled again, or nothing would draw the scene once
    // the follow camera is hidden.
    At(7.f);
    EXPECT_TRUE(main->enabled());
}

}  // namespace
}  // namespace rescue_controller_test
