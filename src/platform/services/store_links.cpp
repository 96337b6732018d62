#include "platform/services/store_links.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/core/log.h"

extern char** environ;

namespace engine {

void DesktopStoreLinks::Open(const std::string& url) {
    if (url.rfind("https:", 0) != 0) {
        Debug::LogWarning("Store link not opened (only https: links open here): " + url);
        return;
    }
    // The opener is started without a shell and never waited for; the URL is one argument.
    // Double fork so no zombie is left behind.
    std::string opener = opener_;
    std::string arg = url;
    pid_t child = fork();
    if (child < 0) {
        Debug::LogWarning(std::string("Store link not opened: ") + std::strerror(errno));
        return;
    }
    if (child == 0) {
        if (fork() == 0) {
            char* argv[] = {opener.data(), arg.data(), nullptr};
            execvp(argv[0], argv);
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Debug::Log("Store link opened: " + url);
}

void LoggedStoreLinks::Open(const std::string& url) {
    Debug::Log("Store link not opened (headless run): " + url);
}

}  // namespace engine
