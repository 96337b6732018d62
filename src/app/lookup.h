#pragma once
// Finding objects the way scripts and checks name them: "/Root/Child" paths, "@Type" (the object
// with the first behaviour of a registered type) and "@Type.field" (the object a reference field
// of that behaviour refers to). Every loaded scene is searched, inactive objects included.

#include <string>
#include <string_view>

namespace engine {
class World;
class GameObject;
class Component;
struct TypeInfo;
struct FieldInfo;
}  // namespace engine

namespace app {

engine::GameObject* FindByPath(const engine::World& world, std::string_view path);

// The first component of type `t` (or a type derived from it), scenes in order, pre-order.
engine::Component* FindFirstOfType(const engine::World& world, const engine::TypeInfo& t);

// The object a reference field of `c` refers to (for a component reference, its object);
// nullptr when it refers to nothing. `isReference` is false when `f` holds no reference.
engine::GameObject* ReferencedObject(const engine::Component* c, const engine::FieldInfo& f,
                                     bool& isReference);

// PATH, @Type or @Type.field; on failure returns nullptr and says what was looked for and what
// was found instead, in `why`.
[[nodiscard]] engine::GameObject* ResolveTarget(const engine::World& world, std::string_view spec,
                                                std::string& why);

}  // namespace app
