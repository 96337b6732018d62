/*
 * Records the first SIGINT or SIGTERM in a flag that StopSignalled hands to polling code, and lets
 * a second one of either kind end the process.
 */
#include "platform/core/stop_signal.h"

#include <csignal>

namespace engine {
namespace {

volatile std::sig_atomic_t g_signalled = 0;
struct sigaction g_oldInt {};
struct sigaction g_oldTerm {};
bool g_installed = false;

void OnStop(int sig) {
    if (g_signalled) {
        // The second one: whatever the first is waiting for, end now.
        std::signal(sig, SIG_DFL);
        // The signal stays blocked while its handler runs, so this one strikes as OnStop returns.
        std::raise(sig);
        return;
    }
    g_signalled = sig;
}

}  // namespace

void InstallStopSignals() {
    g_signalled = 0;
    struct sigaction act {};
    act.sa_handler = OnStop;
    sigemptyset(&act.sa_mask);
    act.sa_flags = 0;
    // Only the first install saves the old handlers; a repeat would save OnStop itself.
    sigaction(SIGINT, &act, g_installed ? nullptr : &g_oldInt);
    sigaction(SIGTERM, &act, g_installed ? nullptr : &g_oldTerm);
    g_installed = true;
}

void UninstallStopSignals() {
    if (!g_installed) return;
    sigaction(SIGINT, &g_oldInt, nullptr);
    sigaction(SIGTERM, &g_oldTerm, nullptr);
    g_installed = false;
}

int StopSignalled() {
    return g_signalled;
}

}  // namespace engine
