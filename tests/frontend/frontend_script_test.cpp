// The real front-end scenes, walked by the scripted driver on a fresh store.

#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

TEST(FrontendScript, RealScreensBehaveAsAPlayerMeetsThem) {
    testing_support::TempDir temp;
    const testing_support::ProcessResult r =
        testing_support::RunProgram(BRAWLER_BIN,
                                    "--headless --data-dir " + temp.path() + "/data --script " +
                                        std::string(BRAWLER_ASSET_DIR) + "/scripts/frontend.script",
                                    temp.path());
    EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
