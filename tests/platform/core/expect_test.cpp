#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "platform/core/expect.h"
#include "support/world_fixture.h"

using namespace engine;
using testing::HasSubstr;

namespace {

class Preconditions : public testing_support::WorldTest {
  protected:
    Preconditions() {
        expectLoud = true;
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// The sanitizer build stops at the broken precondition; the others say where, loudly, and let
// the caller fall back.
TEST_F(Preconditions, ABrokenOneNamesItselfAndItsPlace) {
    EXPECT_TRUE(Expect(true, "kept"));
    EXPECT_THAT(loudErrors, testing::IsEmpty());
    const int line = __LINE__ + 1;
    auto breakOne = [] { return Expect(false, "a sample condition"); };
    const std::string said = fmt::format(
        "Precondition broken: a sample condition (tests/platform/core/expect_test.cpp:{}", line);
    if constexpr (kExpectAborts) {
        EXPECT_DEATH(breakOne(), HasSubstr(said));
    } else {
        EXPECT_FALSE(breakOne());
        ASSERT_EQ(loudErrors.size(), 1u);
        EXPECT_THAT(loudErrors[0], HasSubstr(said));
    }
}

// A frame delta nothing checked stands the clocks still instead of running them backwards.
TEST_F(Preconditions, AFrameDeltaThatIsNoTimeLeavesTheClocks) {
    for (float bad :
         {-0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        if constexpr (kExpectAborts) {
            EXPECT_DEATH(world.Step(bad), "a frame delta that is finite and not negative");
        } else {
            loudErrors.clear();
            const double before = world.clock.unscaledTime;
            world.Step(bad);
            EXPECT_EQ(world.clock.unscaledTime, before) << bad;
            EXPECT_EQ(loudErrors.size(), 1u) << bad;
        }
    }
}

}  // namespace
