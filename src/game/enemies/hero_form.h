#pragma once
// Whether the hero is in its transformed power form right now. The power modes live in the
// combat layer above this folder; the composition root subscribes the answer at start-up. A
// hook that finds the hero transformed sets `transformed` and never clears it, so several
// hooks (a test's stand-in beside the game's) agree. With no hook the hero is never transformed.

#include "platform/core/hooks.h"

namespace game {

struct HeroForm {
    static inline engine::HookList<bool&> askTransformed;

    static bool Transformed() {
        bool transformed = false;
        askTransformed.Run(transformed);
        return transformed;
    }
};

}  // namespace game
