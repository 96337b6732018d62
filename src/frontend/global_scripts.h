#pragma once
// Game-wide state that outlives scene loads.

namespace frontend {

struct GlobalScripts {
    // The 0-based index of the mission being played: set by the mission selection, advanced by
    // a won mission's success dialog, read by every gameplay behaviour.
    static int CurrLevelIndex;
};

}  // namespace frontend
