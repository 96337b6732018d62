/*
 * Opens a path, checks its kind on the open descriptor, then reads it in 64 KiB pieces. Failures
 * after the open fall through to one exit that closes the descriptor and empties `out`.
 */
#include "platform/core/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/stop_signal.h"

namespace engine {

bool ReadBounded(const std::string& path, size_t limit, ReadKind kind, std::string& out,
                 std::string& why) {
    out.clear();
    // Non-blocking open: a FIFO with no writer would otherwise hold open() for ever.
    const int flags = O_RDONLY | O_CLOEXEC | (kind == ReadKind::RegularOnly ? O_NONBLOCK : 0);
    int fd;
    do fd = ::open(path.c_str(), flags);
    while (fd < 0 && errno == EINTR && !StopSignalled());
    if (fd < 0) {
        why = StopSignalled() ? "stopped by a signal" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = "a folder";
        ok = false;
    } else if (kind == ReadKind::RegularOnly && !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ok = false;
    }
    char buf[1 << 16];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal that isn't a stop signal only interrupts the wait, so the read is tried again.
        if (n < 0 && errno == EINTR && !StopSignalled()) continue;
        if (n < 0) {
            why = StopSignalled() ? "stopped by a signal" : std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else if (out.size() + static_cast<size_t>(n) > limit) {
            // Tested before appending, so `out` never outgrows the limit: with a limit of 10, ten
            // bytes pass and an eleventh fails.
            why = "longer than " + std::to_string(limit) + " bytes";
            ok = false;
        } else {
            out.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    // Drops what was read before the failure, so callers never see part of a file.
    if (!ok) out.clear();
    return ok;
}

}  // namespace engine
