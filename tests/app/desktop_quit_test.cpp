// On the desktop no host side ends the app after the exit dialog's Yes: the desktop host
// activity's ADShowQuit does, and the store is written out.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/prefs/pref_store.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

TEST(DesktopQuit, TheExitDialogsYesEndsTheRunWithTheStoreWrittenOut) {
    testing_support::TempDir temp;
    const std::string script = temp.path() + "/quit.script";
    std::ofstream(script) << "load MainMenu_LS3\n"
                             "pref-int Tank1 4\n"
                             "press /Canvas/ExitButton\n"
                             "press /Canvas/ExitDialog/Box/YesButton\n";
    // Without the quit this run would step a billion frames.
    const auto r =
        testing_support::RunProgram(BRAWLER_BIN,
                                    "--headless --data-dir " + temp.path() + "/data --script " +
                                        script + " --frames 1000000000",
                                    temp.path());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("ADShowQuit()"), std::string::npos) << r.err;
    engine::PrefStore store(temp.path() + "/data/prefs.sqlite");
    EXPECT_EQ(store.GetInt("Tank1", -1), 4);
}

}  // namespace
