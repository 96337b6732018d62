#pragma once
// The engine's log as tests read it: a capture that starts empty and keeps the lines off the
// console while it lives, and look-ups over the lines written since.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"

namespace testing_support {

class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
};

// The text of every line, in order.
std::vector<std::string> LogTexts();
// The text of every line of one level, in order.
std::vector<std::string> LogTexts(engine::LogLevel level);
inline std::vector<std::string> ErrorLines() {
    return LogTexts(engine::LogLevel::Error);
}
// Whether some line holds `part`.
bool LogHas(std::string_view part);
// Whether some line of `level` holds `part`.
bool LogHas(engine::LogLevel level, std::string_view part);
// Whether some line is exactly `line`.
bool LogHasLine(std::string_view line);

}  // namespace testing_support
