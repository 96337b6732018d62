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
    for (std::string_view folder : {"/src/", "/tests/"})
        if (const size_t at = file.rfind(folder); at != std::string_view::npos)
            return file.substr(at + 1);
    return file;
}
}  // namespace

void ExpectFailed(std::string_view what, const std::source_location& where) {
    const std::string line =
        fmt::format("Precondition broken: {} ({}:{}, {})", what, ShortFile(where.file_name()),
                    where.line(), where.function_name());
    Log::Loud(line);
    if constexpr (kExpectAborts) {
        std::fflush(nullptr);
        std::abort();
    }
}

}  // namespace engine::detail
