#pragma once
// A stop asked for from outside (SIGTERM, SIGINT). The handler only raises a flag; whatever waits
// (a frame loop, a settling transfer, a blocked read) looks at it and ends as a window's close
// does. Raising it twice ends the process at once.

namespace engine {

// Installs the handler for SIGTERM and SIGINT (without SA_RESTART, so a blocked read returns)
// and clears the flag; Uninstall puts the previous handlers back.
void InstallStopSignals();
void UninstallStopSignals();
// The signal that asked for the stop, 0 for none.
[[nodiscard]] int StopSignalled();

}  // namespace engine
