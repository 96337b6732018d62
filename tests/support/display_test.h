#pragma once
// Tests that need a window. With a display they run here; without one the test runs itself
// again under `xvfb-run -a` (a free display number each time, and a time-out), and skips with a
// clear message when xvfb-run is not installed.
//
//   TEST_F(DisplayTest, Something) {
//       if (RanElsewhere()) return;
//       ...
//   }

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace testing_support {

class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return;
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no display and no xvfb-run (package xvfb): window tests skipped";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
        // Mesa and the X libraries keep some allocations until exit; the leak checker of the
        // sanitizer build is told about them, nothing else.
        // Mesa's software renderer draws on the calling thread (LP_NUM_THREADS=0): its worker
        // threads, still alive at exit, now and then crash the leak checker's thread scan.
        // The leak checker of g++ 12 also misreads the dynamic TLS of the libraries the GL
        // driver loads and crashes at exit, depending on nothing more than the length of the
        // environment; those libraries' own allocations are suppressed anyway, so it does not
        // follow their TLS (intercept_tls_get_addr=0). The program's own TLS is static and
        // still scanned.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string env = "env LP_NUM_THREADS=0 LSAN_OPTIONS=suppressions=" TEST_FIXTURES
                                "/render/lsan.supp:print_suppressions=0 ASAN_OPTIONS='" +
                                std::string(asan && *asan ? asan + std::string(":") : "") +
                                "intercept_tls_get_addr=0' ";
        const std::string command = env + "timeout 180 xvfb-run -a -s '-screen 0 1920x1080x24' " +
                                    std::filesystem::read_symlink("/proc/self/exe").string();
        // Two servers starting at once may pick the same display number: one more try.
        ProcessResult r;
        for (int attempt = 0; attempt < 2; ++attempt) {
            r = RunProgram(command, "--gtest_filter=" + filter, temp.path());
            if (r.err.find("Xvfb failed to start") == std::string::npos) break;
        }
        if (r.err.find("Xvfb failed to start") != std::string::npos)
            GTEST_SKIP() << "no display and Xvfb does not start here: window tests skipped\n"
                         << r.err;
        ranElsewhere = true;
        ASSERT_EQ(r.code, 0) << "under xvfb-run:\n" << r.out << r.err;
        ASSERT_EQ(r.out.find("[  SKIPPED ]"), std::string::npos) << r.out;
    }
    bool RanElsewhere() const { return ranElsewhere; }

  private:
    bool ranElsewhere = false;
    TempDir temp;
};

}  // namespace testing_support
