#include "support/killed_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

KilledChild RunThenKill(const std::function<void(const ReportAndWait& report)>& body) {
    KilledChild result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (pid == 0) {
        close(fds[0]);
        const ReportAndWait report = [fd = fds[1]](char status) {
            if (write(fd, &status, 1) != 1) _exit(3);
            for (;;) pause();
        };
        // The child must never return into the test runner, which would go on with the tests.
        try {
            body(report);
        } catch (...) {
            _exit(4);
        }
        _exit(2);  // body ended without reporting
    }
    close(fds[1]);
    char status = 0;
    result.reported = read(fds[0], &status, 1) == 1;
    result.status = status;
    close(fds[0]);
    kill(pid, SIGKILL);
    int ws = 0;
    result.killed = waitpid(pid, &ws, 0) == pid && WIFSIGNALED(ws) && WTERMSIG(ws) == SIGKILL;
    return result;
}

}  // namespace testing_support
