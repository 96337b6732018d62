#include "platform/core/expect.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/log.h"

namespace engine::detail {

namespace {
// From the source tree's own folder on: the build machine's part of the path says nothing.
std::string_view ShortFile(std::string_view file) {
    size_t from = std::string_view::npos;
    for (std::string_view folder : {"/src/", "/tests/"})
        if (const size_t at = file.rfind(folder);
            at != std::string_view::npos && (from == std::string_view::npos || at > from))
            from = at;
    return from == std::string_view::npos ? file : file.substr(from + 1);
}
}  // namespace

void ExpectFailed(std::string_view what, const char* file, int line, const char* function) {
    const std::string said =
        fmt::format("Precondition broken: {} ({}:{}, {})", what, ShortFile(file), line, function);
    Log::Loud(said);
    if constexpr (kExpectAborts) {
        // Also where the log's console echo is off (tests capture it): the last word before the
        // abort must reach the terminal.
        std::fprintf(stderr, "%s\n", said.c_str());
        std::fflush(nullptr);
        std::abort();
    }
}

}  // namespace engine::detail
