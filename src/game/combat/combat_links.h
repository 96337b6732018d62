#pragma once
// What combat reads of, and asks of, behaviours it does not own. Their owners point these at
// themselves at start-up (a static initialiser), so the combat headers need none of theirs; tests
// point them at their own stand-ins. Left unset, each reads as written beside it.

namespace engine {
class GameObject;
}

namespace game {

struct CombatLinks {
    // Whether the hero is in big form (power mode, `HulkTransformManager.isHulk`). Unset: never.
    static inline bool (*heroInBigForm)() = nullptr;
    // Stops an enemy's street-fight movement (`FightingPed.dead` = true). Unset: nothing to stop.
    static inline void (*enemyDown)(engine::GameObject& enemy) = nullptr;
    // Whether the hero's animator is in its straight kick (`BasicBehaviour.kick_mode`). Unset:
    // never.
    static inline bool (*heroKicking)() = nullptr;
    // Asks the level's explosion controller to blow up `car`, kicked by `kicker`
    // (`onExplosionCar`). Unset: nothing explodes.
    static inline void (*explodeCar)(engine::GameObject& kicker, engine::GameObject& car) = nullptr;
    // The arena chase's go flag (`NavMeshMovement.canMove`). Unset: there is no chase to stop.
    static inline bool* chaseCanMove = nullptr;

    static bool HeroInBigForm() { return heroInBigForm && heroInBigForm(); }
    static bool HeroKicking() { return heroKicking && heroKicking(); }
    static void SetChaseCanMove(bool v) {
        if (chaseCanMove) *chaseCanMove = v;
    }
};

}  // namespace game
