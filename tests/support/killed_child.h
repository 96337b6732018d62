#pragma once
// A forked copy of the test process, killed with SIGKILL as a crash or the system would kill
// it: for checking what survives on disk. The child runs `body`, which ends by calling
// `report(status)`; that hands one byte to the parent and keeps the child (and whatever it has
// open, unflushed and undestroyed) waiting until the kill.
//
//   const auto r = testing_support::RunThenKill([&](const auto& report) {
//       ...;
//       report('K');
//   });
//   ASSERT_TRUE(r.reported && r.killed);

#include <functional>

namespace testing_support {

struct KilledChild {
    bool reported = false;  // the child called report() before it was killed
    char status = 0;        // what it reported
    bool killed = false;    // it ended by the SIGKILL, not on its own
};

using ReportAndWait = std::function<void(char status)>;

KilledChild RunThenKill(const std::function<void(const ReportAndWait& report)>& body);

}  // namespace testing_support
