/*
 * Holds the shared journal and the routines that write to it frame by frame, and lists Recorder's
 * members for reflection.
 */
#include "support/recorder.h"

#include "platform/core/reflect.h"

namespace testing_support {

std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// Never finishes by itself: each round adds one note, then waits.
engine::Routine Recorder::Tick() {
    for (;;) {
        Note("Tick");
        co_await engine::NextFrame{};
    }
}

engine::Routine Recorder::PingTimes(int n) {
    for (int i = 0; i < n; ++i) {
        Ping();
        co_await engine::NextFrame{};
    }
}

REFLECT(Recorder, fields(label, count, other), methods(Ping, Add, Tick, PingTimes))

}  // namespace testing_support
