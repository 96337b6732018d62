/*
 * Backs the render components with texture offset and scale lookup by property name, a search for
 * the main camera, marker colours for roles, and the reflection tables. The camera search walks
 * the scene tree afresh on each call and caches nothing, so a changed tag or enabled state counts
 * from the next call. The reflection tables at the end name the fields by their C++ spelling, so
 * renaming a member means changing its entry too.
 */
#include "platform/render/components.h"

#include <algorithm>
#include <cmath>

#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace engine {

void Material::SetTextureOffset(std::string_view property, glm::vec2 offset) {
    if (property == "_MainTex") mainTextureOffset = offset;
}
void Material::SetTextureScale(std::string_view property, glm::vec2 scale) {
    if (property == "_MainTex") mainTextureScale = scale;
}
// An unknown property reads as offset 0, and as scale 1 in GetTextureScale: together the values
// that leave texture coordinates unchanged.
glm::vec2 Material::GetTextureOffset(std::string_view property) const {
    return property == "_MainTex" ? mainTextureOffset : glm::vec2(0.f);
}
glm::vec2 Material::GetTextureScale(std::string_view property) const {
    return property == "_MainTex" ? mainTextureScale : glm::vec2(1.f);
}

namespace {
// The first enabled camera of the first active object tagged "MainCamera" that has one, in
// the order FindGameObjectsWithTag lists them; looked for in place, as it is asked every frame.
Camera* MainCameraIn(GameObject* g) {
    // An inactive object rules out its whole subtree, so its children are not visited.
    if (!g->activeInHierarchy()) return nullptr;
    if (g->CompareTag("MainCamera"))
        for (const auto& comp : g->components())
            if (comp->Is<Camera>())
                if (auto* c = static_cast<Camera*>(comp.get()); c->enabled()) return c;
    // Reached also when a tagged object has no enabled camera, so one deeper down can still be
    // found.
    for (Transform* t : g->transform()->children())
        if (Camera* c = MainCameraIn(t->gameObject())) return c;
    return nullptr;
}
}  // namespace

Camera* Camera::main() {
    Camera* found = nullptr;
    World::current().ForEachRoot([&](GameObject* root) {
        // The callback cannot stop the iteration; this check keeps the first hit and spares the
        // later roots a walk.
        if (!found) found = MainCameraIn(root);
    });
    return found;
}

Color CharacterRenderer::RoleColor(std::string_view role) {
    if (role == "hero") return {0.2f, 0.45f, 0.95f, 1.f};
    if (role == "enemy") return {0.85f, 0.2f, 0.15f, 1.f};
    if (role == "police") return {0.15f, 0.2f, 0.55f, 1.f};
    if (role == "gangster") return {0.35f, 0.3f, 0.3f, 1.f};
    // Pale teal: no hero wears it (green, purple, red, orange are theirs).
    if (role == "monster") return {0.55f, 0.8f, 0.75f, 1.f};
    if (role == "civilian") return {0.95f, 0.8f, 0.25f, 1.f};
    // Matching is exact and case-sensitive, so "Hero" or an empty role ends here.
    return {0.6f, 0.6f, 0.6f, 1.f};
}

using MeshKindEnum = MeshKind;
using LightTypeEnum = LightType;
REFLECT_ENUM(MeshKindEnum, Cube, Sphere, Capsule, Plane, Quad)
REFLECT_ENUM(LightTypeEnum, Directional, Point)
REFLECT_STRUCT(Material, fields(color, texture, name, mainTextureOffset, mainTextureScale))
REFLECT(MeshRenderer, fields(mesh, material))
REFLECT(SpriteRenderer, fields(sprite, color))
REFLECT(Camera, fields(fieldOfView, nearClipPlane, farClipPlane, backgroundColor, groundGrid, sky))
REFLECT(Light, fields(lightType, color, intensity, range))
REFLECT(CharacterRenderer, fields(role, color))

}  // namespace engine
