/*
 * Start saves the world's time scale and lowers it; Tick, run by a frame-begin hook, counts down
 * to putting it back.
 */
#include "platform/core/hit_stop.h"

#include <algorithm>
#include <memory>

namespace engine {
namespace {
const bool registered =
    World::RegisterExtension<HitStop>([](World& w) { return std::make_unique<HitStop>(w); });
}  // namespace

HitStop::HitStop(World& w) : world_(w) {
    Keep(w.AddFrameBeginHook([this] { Tick(); }));
}

void HitStop::Start(int frames) {
    if (frames <= 0) return;
    if (active()) {
        // With 5 frames left, asking for 3 keeps 5; found_ stays, since saving the slowed scale
        // would lose the earlier one.
        framesLeft_ = std::max(framesLeft_, frames);
        return;
    }
    const float now = world_.clock.timeScale;
    if (now <= kHitStopScale) return;  // paused, or slower already
    found_ = now;
    framesLeft_ = frames;
    world_.SetTimeScale(kHitStopScale);
}

void HitStop::Tick() {
    // From 1 the count drops to 0 and falls through once; later calls return at active().
    if (!active() || --framesLeft_ > 0) return;
    if (world_.clock.timeScale == kHitStopScale) world_.SetTimeScale(found_);
}

}  // namespace engine
