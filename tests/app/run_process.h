#pragma once
// Moved to support/process.h; kept so that older includes still build.

#include "support/process.h"

namespace testing_support {

inline std::string ReadAll(const std::string& path) {
    return ReadFile(path);
}

}  // namespace testing_support
