/*
 * Tries for an exclusive flock on the folder's lock file without waiting, and hands the open
 * descriptor to an object whose destructor closes it.
 */
#include "platform/prefs/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

FolderLock::Result FolderLock::Take(const std::string& folder, std::unique_ptr<FolderLock>& out,
                                    std::string& why) {
    // Releases a lock already held through `out`; a second open of the same file would conflict
    // with it, even within one process.
    out.reset();
    const std::string path = PathIn(folder);
    // Close-on-exec: a child holding a copy of the descriptor would keep the lock after we end.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = path + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, since close may overwrite errno.
        const int err = errno;
        ::close(fd);
        why = path + ": " + std::strerror(err);
        return err == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
    }
    out.reset(new FolderLock(fd, path));
    return Result::Taken;
}

FolderLock::~FolderLock() {
    ::close(fd_);
}

}  // namespace engine
