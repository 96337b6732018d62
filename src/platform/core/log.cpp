/*
 * Feeds one process-wide log state: Write stores a line in memory first, then prints it to stderr
 * while echo is on, then appends it to the file if one is open. Loud passes through Write before
 * it calls the hook, so the line is already captured when the hook runs.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace engine {
namespace {
struct LogState {
    std::vector<LogLine> lines;
    bool echo = true;
    std::FILE* file = nullptr;
    std::function<void(const std::string&)> loud;
};
LogState& state() {
    static LogState* s = new LogState;  // usable until the very end of the process
    return *s;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = state();
    s.lines.push_back({level, std::string(text)});
    const char* prefix = level == LogLevel::Error     ? "Error: "
                         : level == LogLevel::Warning ? "Warning: "
                                                      : "";
    // The view need not end in a zero byte, so its length is passed along with %.*s.
    if (s.echo)
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    if (s.file) {
        std::fprintf(s.file, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
        std::fflush(s.file);
    }
}

bool Log::OpenFile(const std::string& path) {
    auto& s = state();
    // The old file is closed before the new one is opened, so a failed open leaves no file.
    if (s.file) std::fclose(s.file);
    s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "ae");
    return path.empty() || s.file != nullptr;
}

const std::vector<LogLine>& Log::Lines() {
    return state().lines;
}
void Log::Clear() {
    state().lines.clear();
}
void Log::SetEcho(bool toConsole) {
    state().echo = toConsole;
}
void Log::SetLoudErrorHook(std::function<void(const std::string&)> hook) {
    state().loud = std::move(hook);
}
void Log::Loud(std::string_view text) {
    Write(LogLevel::Error, text);
    if (state().loud) state().loud(std::string(text));
}

}  // namespace engine
