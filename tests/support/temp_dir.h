#pragma once
// A fresh folder under /tmp for one test, removed with everything in it afterwards.

#include <unistd.h>

#include <filesystem>
#include <string>

namespace testing_support {

class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/brawler-test-XXXXXX";
        const char* made = mkdtemp(tmpl);
        path_ = made ? made : "/tmp";
    }
    ~TempDir() {
        std::error_code ec;
        if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace testing_support
