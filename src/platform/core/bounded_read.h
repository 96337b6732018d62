#pragma once
// Reading a whole file that may come from anyone: never more than a limit (/dev/zero and a pipe
// that never closes end with a clear reason instead of filling the memory), and a wait that a
// stop signal (stop_signal.h) cuts short.

#include <cstddef>
#include <string>

namespace engine {

enum class ReadKind {
    Any,          // a file, a pipe or a device; only folders are refused
    RegularOnly,  // a regular file; a FIFO, a device or a folder is refused without waiting on it
};

// Reads all of `path` into `out`. False with `why` set (a short reason such as "a folder" or
// "longer than 1048576 bytes", without the path) when it cannot be
// opened, is of a refused kind, holds more than `limit` bytes, or a stop signal came while it
// waited; `out` is then empty.
[[nodiscard]] bool ReadBounded(const std::string& path, size_t limit, ReadKind kind,
                               std::string& out, std::string& why);

}  // namespace engine
