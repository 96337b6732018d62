#pragma once
// What a landed blow looks like and does to the picture: a spark where it lands, a short shake
// when the hero lands one and a stronger one when the hero takes one, and a hit-stop of a few
// frames when the blow knocks someone down. The hit sequences call it (health.h, fighter.h);
// sounds stay theirs.

#include <glm/vec3.hpp>

namespace engine {
class GameObject;
}

namespace game {

struct HitFeel {
    static constexpr int kKnockDownFrames = 5;
    static constexpr float kLandShake = 0.05f, kLandShakeSeconds = 0.16f;
    static constexpr float kTakeShake = 0.12f, kTakeShakeSeconds = 0.28f;

    // A blow on `struck` (the character hit) landing at `at`; `knockDown` when it fells.
    static void Landed(const engine::GameObject& struck, glm::vec3 at, bool knockDown);
};

}  // namespace game
