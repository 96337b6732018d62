#include "frontend/global_scripts.h"

#include <gtest/gtest.h>

#include "platform/core/reflect.h"

namespace {

// The driver's `static` command and the mission buttons reach the index by this name.
TEST(GlobalScripts, CurrLevelIndexIsReachableByName) {
    engine::StaticInfo* s = engine::Registry::Get().FindStatic("GlobalScripts.CurrLevelIndex");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->set(7));
    EXPECT_EQ(frontend::GlobalScripts::CurrLevelIndex, 7);
    frontend::GlobalScripts::CurrLevelIndex = 4;
    EXPECT_EQ(std::get<int>(s->get()), 4);
    EXPECT_FALSE(s->set(std::string("four")));
    frontend::GlobalScripts::CurrLevelIndex = 0;
}

}  // namespace
