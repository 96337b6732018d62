#pragma once
// A fresh folder under /tmp (or another parent) for one test, bench or fuzz run, removed with
// everything in it afterwards.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/files.h"

namespace testing_support {

class TempDir {
  public:
    // Throws when no folder can be made: the test fails before it touches anything.
    explicit TempDir(const std::string& parent = "/tmp") {
        std::string tmpl = parent + "/brawler-test-XXXXXX";
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error(std::string("no temporary folder: ") + std::strerror(errno));
        path_ = std::move(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

    // Writes `bytes` to the file `name` in this folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string file = path_ + "/" + name;
        WriteFile(file, bytes);
        return file;
    }

  private:
    std::string path_;
};

}  // namespace testing_support
