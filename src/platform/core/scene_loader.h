#pragma once
// Scene and template files (JSON) to object trees, and object trees back to JSON for copies.
//
// An object: {"name", "tag", "layer" (name or number), "active", "position" [x,y,z],
//   "rotation" [x,y,z] Euler degrees or [x,y,z,w], "scale", "template": "Name" (start from a
//   copy of that template; the other keys override it), "components": [{"type": "T",
//   "enabled": bool, field: value, ...}], "children": [objects]}.
// A scene file: {"name": "...", "objects": [objects]}. A template file: one object.
// References are paths from the scene root ("/Canvas/PlayButton"), null, or {"template": "X"}.

#include <string>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace engine {

// How deep objects may nest in a scene or template file, template copies included: deeper
// children are left out with an error. Deep enough for any interface; it bounds every walk of
// a loaded tree.
inline constexpr int kMaxNesting = 256;

[[nodiscard]] bool ReadJsonFile(const std::string& path, json& out, std::string& error);

class SceneLoader {
  public:
    // Builds the scene's objects (not yet live); errors name the file and the object path.
    static std::vector<GameObject*> Build(World& w, Scene& scene, const json& doc,
                                          LoadContext& ctx);
    // Builds an object template (never live).
    static GameObject* BuildTemplate(World& w, const json& doc, LoadContext& ctx);
    // Copies a tree; the copy is not yet live and has no scene.
    static GameObject* Copy(World& w, const GameObject* original, Scene* scene);
    static json Serialize(const GameObject* root, SaveContext& ctx);

  private:
    struct Builder;
};

inline std::vector<GameObject*> BuildScene(World& w, Scene& s, const json& doc, LoadContext& ctx) {
    return SceneLoader::Build(w, s, doc, ctx);
}
inline GameObject* BuildTemplate(World& w, const json& doc, LoadContext& ctx) {
    return SceneLoader::BuildTemplate(w, doc, ctx);
}

struct LayerMask {
    static int NameToLayer(std::string_view name);  // -1 when unknown
    static std::string LayerToName(int layer);
    static void Define(int layer, std::string name);
    static int GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace engine
