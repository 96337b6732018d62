#pragma once
// The ad decision log: one JSON object per line, appended to a file, so a bug report can be
// replayed from its seed and its log. Each line gets the frame number ("frame") and the unscaled
// time ("time") of the current world, and is flushed at once, so a crash keeps every line
// written before it.
//
//   engine::AdDecisionLog log;
//   if (!log.Open(path)) { /* one log line said why; logging is off, the game goes on */ }
//   log.Append({{"decision", "request"}, {"placement", "GP"}});
//
// A file that cannot be opened or written gives one log line and turns logging off; nothing is
// thrown at the caller.

#include <cstdio>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace engine {

class AdDecisionLog {
  public:
    AdDecisionLog() = default;
    ~AdDecisionLog();
    AdDecisionLog(const AdDecisionLog&) = delete;
    AdDecisionLog& operator=(const AdDecisionLog&) = delete;

    // Opens `path` for appending (created when missing); a regular file only, never waiting on
    // a FIFO or a device. False, with one log line, when it cannot be; logging is then off.
    [[nodiscard]] bool Open(const std::string& path);
    void Close();
    bool open() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }

    // Appends `entry` (a JSON object; anything else is wrapped as {"value": ...}) with
    // "frame" and "time" added, as one line. A failed write gives one log line and turns
    // logging off. Without an open file it does nothing.
    void Append(const nlohmann::json& entry);
    size_t linesWritten() const { return lines_; }

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    size_t lines_ = 0;
};

}  // namespace engine
