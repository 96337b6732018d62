// A fallen street enemy stops walking and punching: the health component calls the link, and
// the street movement it stops sits in the enemies' folder below this one.

#include "game/combat/combat_links.h"
#include "game/enemies/fighting_ped.h"

namespace game {
namespace {

const bool kStreetEnemyLinked = [] {
    CombatLinks::enemyDown = [](engine::GameObject& enemy) {
        if (auto* ped = enemy.GetComponent<FightingPed>()) ped->dead = true;
    };
    return true;
}();

}  // namespace
}  // namespace game
