#include "platform/services/ad_decision_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace engine {

AdDecisionLog::~AdDecisionLog() {
    Close();
}

bool AdDecisionLog::Open(const std::string& path) {
    Close();
    path_ = path;
    // Non-blocking, so a FIFO nobody reads cannot hold the game before its first frame; only a
    // regular file is kept (a device or a pipe could block any later write).
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat st {};
    const char* why = nullptr;
    if (fd < 0)
        why = std::strerror(errno);
    else if (::fstat(fd, &st) != 0)
        why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        why = "not a regular file";
    if (!why) file_ = ::fdopen(fd, "a");
    if (!file_) {
        if (!why) why = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        Debug::LogWarning(
            fmt::format("Ad decision log: cannot write {} ({}); not logging", path, why));
        return false;
    }
    return true;
}

void AdDecisionLog::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void AdDecisionLog::Append(const nlohmann::json& entry) {
    if (!file_) return;
    nlohmann::json line = entry.is_object() ? entry : nlohmann::json{{"value", entry}};
    if (World* w = World::currentOrNull()) {
        // These overwrite any "frame" or "time" the entry brought along; without a current world
        // the entry's own values stay.
        line["frame"] = w->clock.frameCount;
        line["time"] = w->clock.unscaledTime;
    }
    // Texts from documents may be any bytes: replaced, never thrown.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const bool ok =
        std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0;
    if (!ok) {
        Debug::LogWarning(fmt::format("Ad decision log: writing {} failed ({}); not logging", path_,
                                      std::strerror(errno)));
        // Closed only after the warning is built, since fclose may change errno.
        Close();
        return;
    }
    ++lines_;
}

}  // namespace engine
