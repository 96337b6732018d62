#pragma once
// One seeded generator for the whole game. Range(int, int) excludes the upper bound,
// Range(float, float) includes it, value lies in [0, 1].

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

struct Random {
    static void InitState(uint32_t seed);
    static int Range(int minInclusive, int maxExclusive);
    static float Range(float minInclusive, float maxInclusive);
    static float value();
    static glm::vec2 insideUnitCircle();
    static glm::vec3 insideUnitSphere();
    static glm::vec3 onUnitSphere();
};

}  // namespace engine
