/*
 * Checks that settings read from a JSON file come back with their types, and that a bad key or a
 * bad file gives fallbacks or no settings at all. The settings and the log are static and shared
 * between tests, so a test clears what it is about to count.
 */
#include "platform/core/settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/log.h"
#include "support/temp_dir.h"

namespace {

TEST(Settings, TypedReadsFallBackOnMissingAndMistypedKeys) {
    testing_support::TempDir dir;
    const std::string path = dir.path() + "/settings.json";
    std::ofstream(path) << R"({"name": "Brawler", "count": 3, "ratio": 0.5, "on": true})";
    ASSERT_TRUE(engine::Settings::LoadFile(path));
    // Loading may log too, so the counts below start from an empty log.
    engine::Log::Clear();

    EXPECT_EQ(engine::Settings::GetString("name"), "Brawler");
    EXPECT_EQ(engine::Settings::GetInt("count"), 3);
    EXPECT_DOUBLE_EQ(engine::Settings::GetNumber("ratio"), 0.5);
    EXPECT_TRUE(engine::Settings::GetBool("on"));
    EXPECT_EQ(engine::Log::Lines().size(), 0u);

    EXPECT_EQ(engine::Settings::GetString("missing", "x"), "x");
    EXPECT_EQ(engine::Settings::GetInt("name", 7), 7);
    // A number is not turned into text: count is 3, yet reading it as a string gives the fallback.
    EXPECT_EQ(engine::Settings::GetString("count", "d"), "d");
    EXPECT_EQ(engine::Log::Lines().size(), 2u);  // the two mistyped keys, not the missing one
    engine::Settings::Clear();
}

TEST(Settings, UnreadableOrNonObjectFilesLeaveNoSettings) {
    testing_support::TempDir dir;
    for (const char* text : {"[1, 2]", "{not json", ""}) {
        const std::string path = dir.path() + "/s.json";
        std::ofstream(path) << text;
        // Planted before each load to show that a failed load also drops the values that were
        // there earlier.
        engine::Settings::Set("stale", 1);
        EXPECT_FALSE(engine::Settings::LoadFile(path)) << text;
        EXPECT_FALSE(engine::Settings::Has("stale")) << text;
    }
    EXPECT_FALSE(engine::Settings::LoadFile(dir.path() + "/absent.json"));
}

}  // namespace
