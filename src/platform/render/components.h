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

#include <functional>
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

// A figure: a capsule body with a head sphere, arms and a leg, standing on the object's origin.
// Objects tagged "Player" or "Enemy" without a mesh renderer are drawn as one even without this
// component. An empty role is taken from the tag; a colour with alpha 0 comes from the role.
class CharacterRenderer : public Behaviour {
  public:
    std::string role;
    Color color{0.f, 0.f, 0.f, 0.f};

    // "hero", "enemy", "police", "gangster", "monster", "civilian"; others get grey.
    static Color RoleColor(std::string_view role);
    void OnEnable() override { listed_.Join(this); }
    void OnDisable() override { listed_.Leave(); }

  private:
    RenderListEntry<RenderLists::List::Figure> listed_;
};

// How a figure stands this frame: 0 … 1 each, and its size. The animation layer says, by setting
// the pose source; without one every figure stands at rest.
struct FigurePose {
    float reach = 0.f;   // right arm forward (a punch)
    float kick = 0.f;    // right leg forward
    float fall = 0.f;    // 1: lying on its back
    float lean = 0.f;    // body tilted forward (flight, sprint)
    float flinch = 0.f;  // 1: rocked back by a blow
    float scale = 1.f;   // the figure's size (a big form stands taller)
};
using PoseSource = std::function<FigurePose(const GameObject&)>;
void SetPoseSource(PoseSource source);  // empty: figures at rest
FigurePose PoseOf(const GameObject& g);
// A pose from an animator state's name and how far it has played (normalized time: 0 at its
// start, 1 at its end), for pose sources that only know the state: punches, attacks and aiming
// reach, kicks kick (each swinging out over the first fifth of the state, held, and back over the
// last fifth), deaths and falls go down over the first third and stay down, hits and reactions
// rock back and up again, flight leans. Mid-state (the default) shows the full pose.
FigurePose PoseForState(std::string_view stateName, float normalizedTime = 0.5f);

}  // namespace engine
