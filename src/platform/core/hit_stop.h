#pragma once
// A hit-stop: for a few frames the game all but stands still (the time scale drops to
// `kHitStopScale`), then the time scale it found comes back. It keeps out of the way of whoever
// else sets the time scale: nothing starts while the game is paused (time scale 0) or already
// slower than the stop; a longer stop asked for during one extends it; and when the time scale
// was changed during the stop (a pause, a slow motion that began or ended), that change stands
// and nothing is restored. Frames count at the start of each frame (frame-begin hook), so the
// stop lasts the same number of pictures at any frame rate.

#include "platform/core/world.h"

namespace engine {

constexpr float kHitStopScale = 0.05f;

class HitStop : public WorldExtension {
  public:
    explicit HitStop(World& w);
    static HitStop* Of(World& w) { return w.Extension<HitStop>(); }

    // Holds the game for `frames` frames from the next one on.
    void Start(int frames);
    bool active() const { return framesLeft_ > 0; }
    // The time scale the game runs at once the stop is over: the current one when none is on.
    float scaleAfter() const { return active() ? found_ : world_.clock.timeScale; }

  private:
    void Tick();
    World& world_;
    int framesLeft_ = 0;
    float found_ = 1.f;  // the time scale before the stop
};

}  // namespace engine
