/*
 * Keeps one process-wide state behind the static calls: Write appends to the captured lines and,
 * with echo on, prints to stderr, while Loud goes through Write before it calls the hook.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace engine {
namespace {
struct LogState {
    std::vector<LogLine> lines;
    bool echo = true;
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
    if (s.echo) {
        const char* prefix = level == LogLevel::Error     ? "Error: "
                             : level == LogLevel::Warning ? "Warning: "
                                                          : "";
        // A string_view need not end in a zero byte, so the length goes along as the precision.
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    }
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
    // The line is already captured here, so the hook can find it in Lines.
    if (state().loud) state().loud(std::string(text));
}

}  // namespace engine
