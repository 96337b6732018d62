/*
 * Turns one landed blow into a spark, a shake and, on a knock-down, a hit stop.
 */
#include "game/combat/hit_feel.h"

#include "platform/core/game_object.h"
#include "platform/core/hit_stop.h"
#include "platform/render/effects.h"

namespace game {

void HitFeel::Landed(const engine::GameObject& struck, glm::vec3 at, bool knockDown) {
    engine::World& w = engine::World::current();
    const bool heroHit = struck.CompareTag("Player");
    // Without world effects the spark and shake are skipped, but a knock-down still starts the hit
    // stop below.
    if (engine::WorldEffects* fx = engine::WorldEffects::Of(w)) {
        // Warm for the hero's blows, red for the ones the hero takes.
        fx->Spark(at,
                  heroHit ? glm::vec4(1.f, 0.35f, 0.2f, 1.f) : glm::vec4(1.f, 0.85f, 0.35f, 1.f),
                  knockDown ? 1.3f : 0.9f);
        // A knock-down doubles the shake only when the hero is not the one struck; his own shake
        // stays the same.
        if (heroHit)
            fx->Shake(kTakeShake, kTakeShakeSeconds);
        else
            fx->Shake(knockDown ? kLandShake * 2.f : kLandShake, kLandShakeSeconds);
    }
    if (knockDown)
        if (engine::HitStop* stop = engine::HitStop::Of(w)) stop->Start(kKnockDownFrames);
}

}  // namespace game
