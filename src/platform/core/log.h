#pragma once
// Plain log lines. Every line goes to the console and to the capture list that tests and the
// scripted driver read. Engine misuse goes through Loud, which also reaches the loud-error hook
// that tests turn into failures; ordinary errors are lines like any other.

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
  public:
    static void Write(LogLevel level, std::string_view text);

    // All lines written since the start (or the last Clear).
    static const std::vector<LogLine>& Lines();
    static void Clear();
    static void SetEcho(bool toConsole);  // console output on by default
    // Also writes every line to `path` (appended, each line flushed at once, so a crash keeps
    // what came before it); false when it cannot be opened. Empty: no file.
    [[nodiscard]] static bool OpenFile(const std::string& path);
    // Called for engine misuse that must never pass silently in tests (unknown operation names).
    static void SetLoudErrorHook(std::function<void(const std::string&)> hook);
    static void Loud(std::string_view text);
};

struct Debug {
    static void Log(std::string_view text) { engine::Log::Write(LogLevel::Info, text); }
    static void LogWarning(std::string_view text) { engine::Log::Write(LogLevel::Warning, text); }
    static void LogError(std::string_view text) { engine::Log::Write(LogLevel::Error, text); }
    template <class... A>
    static void Logf(fmt::format_string<A...> f, A&&... a) {
        Log(fmt::format(f, std::forward<A>(a)...));
    }
};

}  // namespace engine
