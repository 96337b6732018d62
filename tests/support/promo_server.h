#pragma once
// tools/promo-server as a child process of the test on 127.0.0.1, for tests that need the real
// server (the server's own tests, the splash loader against it).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace testing_support {

// The promo server as a child process on a free port; stopped by its pid. Its log (standard
// error) goes to `logFile` when one is given.
class PromoServer {
  public:
    explicit PromoServer(const std::string& root, std::vector<std::string> options = {},
                         const std::string& logFile = "") {
        int out[2];
        if (pipe(out) != 0) return;
        std::vector<std::string> args = {PROMO_SERVER_BIN, "--root", root, "--port", "0"};
        args.insert(args.end(), options.begin(), options.end());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            if (!freopen(logFile.empty() ? "/dev/null" : logFile.c_str(), "w", stderr)) _exit(126);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(PROMO_SERVER_BIN, argv.data());
            _exit(127);
        }
        close(out[1]);
        // "promo-server: serving DIR at http://127.0.0.1:PORT/"
        FILE* in = fdopen(out[0], "r");
        char line[4096] = {};
        if (in && fgets(line, sizeof line, in)) {
            banner = line;
            auto at = banner.find("http://");
            if (at != std::string::npos) base = banner.substr(at, banner.find('\n') - at);
            at = banner.rfind(':');
            if (at != std::string::npos) port = std::atoi(banner.c_str() + at + 1);
        }
        if (in) fclose(in);
    }
    ~PromoServer() { Stop(); }
    // Ends the server and waits for it, so its log is complete.
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    std::string banner, base;
    int port = 0;

  private:
    pid_t pid_ = -1;
};

}  // namespace testing_support
