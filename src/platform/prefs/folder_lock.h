#pragma once
// One copy of the game per data folder. The lock is an flock on "brawler.lock" inside the
// folder, held while the FolderLock lives; the kernel drops it when the process ends, however it
// ends, so a crash never leaves a folder locked. Programs the game starts (a store link's
// opener) do not inherit it.

#include <memory>
#include <string>

namespace engine {

class FolderLock {
  public:
    enum class Result { Taken, HeldElsewhere, Unavailable };

    // Taken: `out` holds the lock. HeldElsewhere: another process holds it. Unavailable: the
    // lock file cannot be made or opened (a missing folder, a folder or dangling link in its
    // place, no right to it); `why` says what failed. The game runs only when Taken.
    static Result Take(const std::string& folder, std::unique_ptr<FolderLock>& out,
                       std::string& why);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    const std::string& path() const { return path_; }
    static std::string PathIn(const std::string& folder) { return folder + "/brawler.lock"; }

  private:
    FolderLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

}  // namespace engine
