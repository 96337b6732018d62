#pragma once
// The build's scene list: build index, name and file of every scene the game ships.

#include <string>
#include <vector>

namespace engine {
class World;
}

namespace app {

// In build-index order; index 0 is where every run starts.
const std::vector<std::string>& SceneNames();

// Sets the world's scene list to <asset path>/scenes/<name>.json for every scene above.
void RegisterSceneList(engine::World& world);

}  // namespace app
