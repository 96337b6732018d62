// Buttons wired to press themselves, or each other, as a broken scene file may wire them.

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/ui/widgets.h"
#include "support/world_fixture.h"

namespace engine {
namespace {

class PressCounter : public Behaviour {
  public:
    int clicks = 0;
    void Count() { ++clicks; }
};
// Listing Count here is what lets the scene text name it as an onClick method.
REFLECT(PressCounter, methods(Count))

class ButtonCycleTest : public testing_support::WorldTest {
  protected:
    int Clicks() { return Obj("/Counter")->GetComponent<PressCounter>()->clicks; }
};

// Self counts once and is then refused by its own running press: 1 click. Ping counts, presses
// Pong, which counts and presses Ping again, and that third press is refused: 2 clicks, also with
// one error.
TEST_F(ButtonCycleTest, APressReachedFromItsOwnClickRunsOnceWithAnError) {
    LoadSceneJson("Loops", R"({"objects": [
      {"name": "Counter", "components": [{"type": "PressCounter"}]},
      {"name": "Self", "components": [{"type": "Button", "onClick": [
        {"target": "/Counter", "method": "Count"}, {"target": "/Self", "method": "Press"}]}]},
      {"name": "Ping", "components": [{"type": "Button", "onClick": [
        {"target": "/Counter", "method": "Count"}, {"target": "/Pong", "method": "Press"}]}]},
      {"name": "Pong", "components": [{"type": "Button", "onClick": [
        {"target": "/Counter", "method": "Count"}, {"target": "/Ping", "method": "Press"}]}]}]})");
    struct Case {
        const char* button;
        int clicks;  // Count calls the press makes
        const char* refused;
    };
    const Case cases[] = {{"/Self", 1, "Button /Self: pressed again"},
                          {"/Ping", 2, "Button /Ping: pressed again"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The second press of the case before logged an error as well, and the check for exactly
        // one line would count it.
        Log::Clear();
        const int before = Clicks();
        // The outer press still succeeds; only the nested one is turned down.
        EXPECT_TRUE(Obj(c.button)->GetComponent<Button>()->Press());
        EXPECT_EQ(Clicks() - before, c.clicks);
        ASSERT_EQ(ErrorLines().size(), 1u);
        EXPECT_NE(ErrorLines()[0].find(c.refused), std::string::npos) << ErrorLines()[0];
        // The guard is over once the press is: the next click runs again.
        EXPECT_TRUE(Obj(c.button)->GetComponent<Button>()->Press());
        EXPECT_EQ(Clicks() - before, 2 * c.clicks);
    }
}

// The click handler deactivates its own button halfway through the press, and the pressing mark
// must still be cleared when the press ends.
TEST_F(ButtonCycleTest, AButtonThatHidesItselfIsPressedAgainOnceShown) {
    LoadSceneJson("Gone", R"({"objects": [
      {"name": "Counter", "components": [{"type": "PressCounter"}]},
      {"name": "Quit", "components": [{"type": "Button", "onClick": [
        {"target": "/Counter", "method": "Count"}, {"target": "/Quit", "method": "SetActive",
         "arg": false}]}]}]})");
    // The pointer stays good throughout because the object is only deactivated, not destroyed.
    Button* quit = Obj("/Quit")->GetComponent<Button>();
    EXPECT_TRUE(quit->Press());
    EXPECT_FALSE(quit->Press()) << "inactive now";
    Obj("/Quit")->SetActive(true);
    EXPECT_TRUE(quit->Press()) << "not left marked as pressing";
    // Three presses but two counts: the one on the inactive button ran no handler.
    EXPECT_EQ(Clicks(), 2);
}

}  // namespace
}  // namespace engine
