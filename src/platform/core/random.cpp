/*
 * Draws every number from one shared generator with a fixed starting seed, so results depend on
 * the order of all calls; the shape functions redraw until a point fits and so use a varying
 * number of draws.
 */
#include "platform/core/random.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <random>

namespace engine {
namespace {
std::mt19937& gen() {
    static std::mt19937 g(12345u);
    return g;
}
// Our own mapping from raw draws, so a seed gives the same numbers with any standard library.
double unit() {
    // The divisor is the largest raw draw, so exactly 1 can come out.
    return static_cast<double>(gen()()) / 4294967295.0;
}
}  // namespace

void Random::InitState(uint32_t seed) {
    gen().seed(seed);
}

int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    // Draws past the last full multiple of span are rejected to keep remainders equally likely:
    // for span 10 the limit is 4294967290, dropping the top six values.
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t r;
    do r = gen()();
    while (r >= limit);
    return static_cast<int>(lo + static_cast<int64_t>(r % span));
}

float Random::Range(float lo, float hi) {
    if (hi < lo) std::swap(lo, hi);
    return static_cast<float>(lo + (static_cast<double>(hi) - lo) * unit());
}

float Random::value() {
    return static_cast<float>(unit());
}

glm::vec2 Random::insideUnitCircle() {
    for (;;) {
        glm::vec2 p(Range(-1.f, 1.f), Range(-1.f, 1.f));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

glm::vec3 Random::insideUnitSphere() {
    for (;;) {
        glm::vec3 p(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

glm::vec3 Random::onUnitSphere() {
    for (;;) {
        glm::vec3 p = insideUnitSphere();
        float l = glm::length(p);
        // Dividing by a length near zero would lose the direction.
        if (l > 1e-4f) return p / l;
    }
}

}  // namespace engine
