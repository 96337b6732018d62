#pragma once
// What the game asks the picture to show for a moment: a spark where a blow lands and a shake
// of the drawing camera. Both run on the unscaled clock, so a hit-stop or a slow motion does not
// hold them; the camera's own pose is left alone (the shake is added where the picture is
// drawn). Free of GL: headless runs keep the requests and draw nothing.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "platform/core/world.h"

namespace engine {

class WorldEffects : public WorldExtension {
  public:
    explicit WorldEffects(World& w) : world_(w) { bursts_.reserve(kMostSparks + 1); }
    static WorldEffects* Of(World& w) { return w.Extension<WorldEffects>(); }

    static constexpr float kSparkSeconds = 0.18f;
    static constexpr size_t kMostSparks = 32;  // the oldest goes first

    // A burst of light `size` metres across at `at`.
    void Spark(glm::vec3 at, glm::vec4 color = {1.f, 0.85f, 0.35f, 1.f}, float size = 0.6f);
    // The camera shakes by up to `metres`, dying away over `seconds`; a shake asked for during a
    // stronger one leaves that one alone.
    void Shake(float metres, float seconds);

    struct SparkNow {
        glm::vec3 at;
        glm::vec4 color;
        float size;
        float age;  // 0 … 1 of its life
    };
    // The sparks alive now; the spent ones are dropped.
    const std::vector<SparkNow>& Sparks();
    // The shake now, in metres along the camera's right and up, and how far it can reach now.
    glm::vec2 ShakeOffset() const;
    float shakeReach() const;

  private:
    struct Burst {
        glm::vec3 at;
        glm::vec4 color;
        float size;
        double born;
    };
    double Now() const { return world_.clock.unscaledTime; }
    World& world_;
    std::vector<Burst> bursts_;
    std::vector<SparkNow> now_;
    float shakeMetres_ = 0.f, shakeSeconds_ = 0.f;
    double shakeStart_ = 0;
};

}  // namespace engine
