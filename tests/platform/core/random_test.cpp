/*
 * Seeds the generator twice alike and expects the same 20 floats exactly, then checks the bounds
 * of integer and float ranges over 2000 draws.
 */
#include <gtest/gtest.h>

#include "platform/core/random.h"

using engine::Random;

TEST(Random, SameSeedSameNumbersAndBounds) {
    Random::InitState(7);
    std::vector<float> a;
    for (int i = 0; i < 20; ++i) a.push_back(Random::value());
    Random::InitState(7);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::value(), a[static_cast<size_t>(i)]);

    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        const int r = Random::Range(0, 3);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 3);  // the upper bound is excluded
        sawLow |= r == 0;
        const float f = Random::Range(-1.f, 1.f);
        ASSERT_GE(f, -1.f);
        ASSERT_LE(f, 1.f);
    }
    EXPECT_TRUE(sawLow);
    // An empty range (5 to 5) or a reversed one (5 to 2) returns its first argument.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
}
