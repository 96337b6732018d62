#pragma once
// The level description: a line-based text that says where the places, walls, doors, props,
// enemies, checkpoints and missions of a scene are, turned into the scene's world objects and
// mission data. The statements are listed in README.md.

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace levelgen {

using json = nlohmann::json;

struct Result {
    std::vector<std::string> errors;  // "FILE:LINE: what", in the order found
    // The description line of each mission's objective (objective -1: the mission's line), for
    // findings on the built scene.
    std::map<std::pair<int, int>, int> lines;
};

// Adds the world to `scene` (a scene file's document holding the hand-written objects: it must
// have a root object named "Level" and, when the description has missions, the objective
// tracker on an object of its own) and fills
// the tracker's mission lists and the mission controller's groups and start points.
Result Generate(const std::string& text, const std::string& file, json& scene);

}  // namespace levelgen
