#pragma once
// What scenes say about their looks: mesh renderers with materials, cameras, lights, sprites and
// characters. Plain data, loaded and copied like any component; headless runs keep them and
// never draw. Each is in the renderer's list of its type while it is enabled on an active object
// (render_lists.h). The drawing is in renderer.h.
//
// Scene-file names: MeshRenderer mesh (cube, sphere, capsule, plane, quad), material {color,
// texture, name, mainTextureOffset, mainTextureScale}; Camera fieldOfView, nearClipPlane,
// farClipPlane, backgroundColor, groundGrid, sky; Light lightType (Directional, Point), color,
// intensity, range; SpriteRenderer sprite, color; CharacterRenderer role, color.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>

#include "platform/core/game_object.h"
#include "platform/render/render_lists.h"

namespace engine {

using Color = glm::vec4;

struct Material {
    using ReflectedStruct = Material;
    Color color{1.f, 1.f, 1.f, 1.f};
    std::string texture;  // asset path, empty for the colour alone
    // A look of the material table (materials.h): its texture in world space, tinted by
    // `color`; a picture in `texture` goes first. An unknown name draws the colour alone.
    std::string name;
    glm::vec2 mainTextureOffset{0.f, 0.f};
    glm::vec2 mainTextureScale{1.f, 1.f};

    // Only "_MainTex" exists; other names change nothing.
    void SetTextureOffset(std::string_view property, glm::vec2 offset);
    void SetTextureScale(std::string_view property, glm::vec2 scale);
    glm::vec2 GetTextureOffset(std::string_view property) const;
    glm::vec2 GetTextureScale(std::string_view property) const;
};

enum class MeshKind { Cube, Sphere, Capsule, Plane, Quad };

// Built-in meshes at unit size: cube 1 m, sphere 1 m across, capsule 1 m across and 2 m tall,
// plane 10 × 10 m facing up, quad 1 × 1 m facing -z; all centred on the object.
class MeshRenderer : public Behaviour {
  public:
    MeshKind mesh = MeshKind::Cube;
    Material material;
    void OnEnable() override { listed_.Join(this); }
    void OnDisable() override { listed_.Leave(); }

  private:
    RenderListEntry<RenderLists::List::Mesh> listed_;
};

// A picture on a 1 m quad in the world, facing -z, tinted by `color`.
class SpriteRenderer : public Behaviour {
  public:
    std::string sprite;
    Color color{1.f, 1.f, 1.f, 1.f};
    void OnEnable() override { listed_.Join(this); }
    void OnDisable() override { listed_.Leave(); }

  private:
    RenderListEntry<RenderLists::List::Sprite> listed_;
};

class Camera : public Behaviour {
  public:
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.f};
    bool groundGrid = true;  // lines every metre on the ground plane
    // A sky from `backgroundColor` overhead to a pale haze at the horizon, distant things fading
    // into that haze towards the far plane; false: the flat background colour, no haze.
    bool sky = true;

    // The enabled camera on an active object tagged "MainCamera"; nullptr when there is none.
    static Camera* main();
    void OnEnable() override { listed_.Join(this); }
    void OnDisable() override { listed_.Leave(); }

  private:
    RenderListEntry<RenderLists::List::Camera> listed_;
};

enum class LightType { Directional, Point };

class Light : public Behaviour {
  public:
    LightType lightType = LightType::Directional;  // a directional light shines along forward
    Color color{1.f, 1.f, 1.f, 1.f};
    float intensity = 1.f;
    float range = 10.f;  // point lights fade out to nothing at this distance
    void OnEnable() override { listed_.Join(this); }
    void OnDisable() override { listed_.Leave(); }

  private:
    RenderListEntry<RenderLists::List::Light> listed_;
};

// A figure standing on the object's origin, built by its role's file (assets/figures/<role>.json)
// and posed as the object's animator plays (figures.h). Objects tagged "Player" or "Enemy"
// without a mesh renderer are drawn as one even without this component. An empty role is taken
// from the animator's poses, else the tag; a colour with alpha 0 leaves the figure's own, else
// it dresses the figure's tinted parts.
class CharacterRenderer : public Behaviour {
  public:
    std::string role;
    Color color{0.f, 0.f, 0.f, 0.f};

    // A colour that stands for the role (markers, maps): "hero", "enemy", "police", "gangster",
    // "monster", "civilian"; others get grey.
    static Color RoleColor(std::string_view role);
    void OnEnable() override { listed_.Join(this); }
    void OnDisable() override { listed_.Leave(); }

  private:
    RenderListEntry<RenderLists::List::Figure> listed_;
};

}  // namespace engine
