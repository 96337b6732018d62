// The real front-end scenes, walked by the scripted driver on a fresh store.

#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// The temporary directory lives until the program has ended, and its data directory is new for
// this run, so no run sees the store of another.
testing_support::ProcessResult RunScript(const std::string& script) {
    testing_support::TempDir temp;
    return testing_support::RunProgram(
        BRAWLER_BIN, "--headless --data-dir " + temp.path() + "/data --script " + script,
        temp.path());
}

TEST(FrontendScript, RealScreensBehaveAsAPlayerMeetsThem) {
    const auto r = RunScript(std::string(BRAWLER_ASSET_DIR) + "/scripts/frontend.script");
    // The exit code carries the verdict; the program's error output becomes the failure message.
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST(FrontendScript, DamagedStoreOpensEveryScreenNormalised) {
    const auto r = RunScript(std::string(TEST_FIXTURES) + "/scripts/damaged_store.script");
    EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
