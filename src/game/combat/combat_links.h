#pragma once
// What combat reads of, and asks of, behaviours it does not own, so the combat headers need none
// of theirs. A link that is set answers (tests point them at stand-ins); the three flags, when
// their link is unset, go to their owner's static by its reflected name; with neither, each reads
// as written beside it.

namespace engine {
class GameObject;
}

namespace game {

// How many times taller the big form stands than the hero (drawn so, viewed from so far back).
inline constexpr float kBigFormSize = 1.6f;

struct CombatLinks {
    // Whether the hero is in big form (power mode): "HulkTransformManager.isHulk". Else never.
    static inline bool (*heroInBigForm)() = nullptr;
    // Whether the hero's animator is in its straight kick: "BasicBehaviour.kick_mode". Else never.
    static inline bool (*heroKicking)() = nullptr;
    // The arena chase's go flag: "NavMeshMovement.canMove". Else there is no chase to stop.
    static inline bool* chaseCanMove = nullptr;
    // Stops an enemy's street-fight movement (`FightingPed.dead` = true; the street movement
    // fills it). Unset: nothing to stop.
    static inline void (*enemyDown)(engine::GameObject& enemy) = nullptr;
    // Asks the level's explosion controller to blow up `car`, kicked by `kicker`
    // (`onExplosionCar`). Unset: nothing explodes.
    static inline void (*explodeCar)(engine::GameObject& kicker, engine::GameObject& car) = nullptr;

    static bool HeroInBigForm();
    static bool HeroKicking();
    static void SetChaseCanMove(bool v);
};

}  // namespace game
