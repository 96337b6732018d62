#pragma once
// Whether the story missions of a built gameplay scene can be played through: every objective's
// objects exist and the hero can walk to each of them over the navigation mesh from the
// mission's start point, with the doors as the mission has them at that objective (an object an
// objective's hand-over deactivates is open from then on). A checkpoint that can only be reached
// through a door a later hand-over opens (a key behind the door it unlocks) is said as such.
// A mission starts where the mission controller's start point says (`playerpos`, with its enemy
// group `Enemyplayer` brought in); in a scene without the controller, at the object named
// "playerpos<mission>", else at the hero.
// The scene need not be live: activity is read from the objects' own flags, and the mesh is
// baked from the surfaces and obstacles those flags leave on.

#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace missioncheck {

struct Finding {
    int mission = -1;    // 0-based mission index
    int objective = -1;  // 0-based objective index within the mission, -1 for the mission
    std::string text;    // "mission 2, objective 1 (Secure): ..."
};

// Nothing when the scene under `roots` has no objective tracker. The world's navigation mesh is
// rebuilt from `roots` as it goes, and every object's active flag is as it was on return.
std::vector<Finding> CheckMissions(engine::World& world,
                                   const std::vector<engine::GameObject*>& roots);

}  // namespace missioncheck
