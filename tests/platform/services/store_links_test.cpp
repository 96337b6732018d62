/*
 * Puts a small script named xdg-open first on PATH, opens three links through DesktopStoreLinks,
 * and reads back what the script wrote: its argument count and first argument. PATH is
 * process-wide, so it is set before the opens and put back at the end.
 */
#include "platform/services/store_links.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"

namespace {

std::string WaitForFile(const std::string& path) {
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        // The final newline marks a complete record; without this test a half-written line could
        // be returned. After 200 tries, about two seconds, the result is empty.
        if (!s.str().empty() && s.str().back() == '\n') return s.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

// The desktop's opener gets the link as one argument, untouched by any shell, and only for
// https: links.
TEST(DesktopStoreLinks, OpensOnlyHttpsLinksAsOneArgument) {
    testing_support::TempDir dir;
    const std::string out = dir.path() + "/opened";
    const std::string opener = dir.path() + "/xdg-open";
    {
        std::ofstream s(opener);
        s << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> " << out << "\n";
    }
    // The block above closes the stream first, so the script is complete on disk before it can be
    // run.
    chmod(opener.c_str(), 0755);

    const char* path = std::getenv("PATH");
    const std::string oldPath = path ? path : "";
    setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
    engine::DesktopStoreLinks links;
    links.Open("market://details?id=x");
    links.Open("file:///etc/passwd");
    links.Open("https://example.test/a?q=$(touch " + dir.path() + "/pwned);b c");
    EXPECT_EQ(WaitForFile(out),
              "1|https://example.test/a?q=$(touch " + dir.path() + "/pwned);b c\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/pwned"));
    setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
