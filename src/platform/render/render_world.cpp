// The world pass: the drawing camera's view of meshes, sprites, figures and the ground grid,
// lit by the scene's lights.
#include "platform/render/render_internal.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/render/effects.h"

namespace engine {

using namespace render_internal;

// Fills the light uniforms of the world program, which must be in use, since glUniform writes to
// the current program. Lights are taken in list order, up to 4 directional and 8 point lights, the
// array sizes in kWorldFragment; the rest are dropped. Raise both places together.
void Renderer::Impl::SetLights(const std::vector<Light*>& lights) {
    std::vector<glm::vec3> dirDir, dirColor, pointPos, pointColor;
    std::vector<float> pointRange;
    for (const Light* l : lights) {
        // Intensity is folded into the colour, which may pass 1: (1, 0.5, 0) at intensity 2
        // becomes (2, 1, 0).
        const glm::vec3 c = glm::vec3(l->color) * l->intensity;
        if (l->lightType == LightType::Directional && dirDir.size() < 4) {
            // The direction the light travels; the shader negates it to face the light.
            dirDir.push_back(glm::normalize(l->transform()->forward()));
            dirColor.push_back(c);
        } else if (l->lightType == LightType::Point && pointPos.size() < 8) {
            pointPos.push_back(l->transform()->position());
            pointColor.push_back(c);
            // The shader divides by the range, so it must stay above 0. The light fades by the
            // square: range 10 at distance 5 gives 0.5 * 0.5 = 0.25.
            pointRange.push_back(std::max(l->range, 1e-3f));
        }
    }
    if (dirDir.empty() && pointPos.empty()) {
        // A scene without lights still shows its shapes: a sun from above and behind the
        // viewer's usual side.
        dirDir.push_back(glm::normalize(glm::vec3(0.3f, -1.f, 0.5f)));
        dirColor.push_back(glm::vec3(0.8f));
    }
    glUniform3f(Loc(world, "uAmbient"), 0.3f, 0.3f, 0.32f);
    // The counts bound the shader's loops, so values left in the arrays by an earlier frame are
    // not read.
    glUniform1i(Loc(world, "uDirCount"), static_cast<GLint>(dirDir.size()));
    glUniform1i(Loc(world, "uPointCount"), static_cast<GLint>(pointPos.size()));
    if (!dirDir.empty()) {
        glUniform3fv(Loc(world, "uDirDir"), static_cast<GLsizei>(dirDir.size()),
                     glm::value_ptr(dirDir[0]));
        glUniform3fv(Loc(world, "uDirColor"), static_cast<GLsizei>(dirColor.size()),
                     glm::value_ptr(dirColor[0]));
    }
    if (!pointPos.empty()) {
        glUniform3fv(Loc(world, "uPointPos"), static_cast<GLsizei>(pointPos.size()),
                     glm::value_ptr(pointPos[0]));
        glUniform3fv(Loc(world, "uPointColor"), static_cast<GLsizei>(pointColor.size()),
                     glm::value_ptr(pointColor[0]));
        glUniform1fv(Loc(world, "uPointRange"), static_cast<GLsizei>(pointRange.size()),
                     pointRange.data());
    }
}

// Draws one mesh with the world program, which must be in use with its camera and lights set.
// Model, colour, uv and texture are written on each call, so none of these carries over from the
// draw before.
void Renderer::Impl::DrawMesh(const Mesh& m, const glm::mat4& model, Color color,
                              const Texture* tex, glm::vec4 uvST, bool lit) {
    SetMat4(world, "uModel", model);
    // Keeps normals at right angles to the surface under uneven scale: stretching x by 2 turns the
    // normal (1, 1, 0) into (0.5, 1, 0). The length is put right in the fragment shader.
    const glm::mat3 normal = glm::inverseTranspose(glm::mat3(model));
    glUniformMatrix3fv(Loc(world, "uNormal"), 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4fv(Loc(world, "uColor"), 1, glm::value_ptr(color));
    // Scale in xy, offset in zw; {1, 1, 0, 0} leaves the uv as it is.
    glUniform4fv(Loc(world, "uUvST"), 1, glm::value_ptr(uvST));
    glUniform1i(Loc(world, "uUseTex"), tex ? 1 : 0);
    glUniform1i(Loc(world, "uLit"), lit ? 1 : 0);
    // With no texture the shader skips sampling, but the unit still gets the white pixel rather
    // than whatever was bound last.
    BindTexture(tex ? tex->id : white, GL_REPEAT);  // meshes tile by offset and scale
    glBindVertexArray(m.vao);
    glDrawElements(m.mode, m.count, GL_UNSIGNED_INT, nullptr);
    ++drawCalls;
}

// Draws one frame of the current world. The order matters: clear, sky, camera and light uniforms,
// then the items, then what was gathered while going through them.
void Renderer::Impl::DrawWorld(glm::ivec2 size) {
    if (RenderLists* lists = RenderLists::Of(World::current()))
        lists->Collect(frame);
    else
        frame = {};
    // The main camera, else the first enabled one.
    Camera* cam = frame.camera;
    // Without a camera the picture is cleared to black and the pass ends; Render still draws the
    // interface over it.
    const Color clear = cam ? cam->backgroundColor : Color{0.f, 0.f, 0.f, 1.f};
    glClearColor(clear.r, clear.g, clear.b, 1.f);
    // A sky clears the colour itself.
    glClear(cam && cam->sky ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!cam) return;

    // A window of height 0 would otherwise divide by zero.
    const float aspect = static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1));
    // A perspective needs a near plane above 0 and a far plane beyond it. Near 0.3 with far 0.1
    // gives a far plane of 0.303.
    const float nearPlane = std::max(cam->nearClipPlane, 1e-3f);
    const float farPlane = std::max(cam->farClipPlane, nearPlane * 1.01f);
    // Degrees, measured vertically. Near 0 or 180 the tangent in the projection breaks down, hence
    // the clamp.
    const glm::mat4 proj = glm::perspective(glm::radians(std::clamp(cam->fieldOfView, 1.f, 179.f)),
                                            aspect, nearPlane, farPlane);
    // A shake moves the picture, not the camera object the game steers.
    Transform* ct = cam->transform();
    glm::vec3 camAt = ct->position();
    if (WorldEffects* fx = WorldEffects::Of(World::current())) {
        const glm::vec2 shake = fx->ShakeOffset();
        // The shake is in the camera's own axes, so it moves the picture sideways and up however
        // the camera is turned.
        camAt += ct->right() * shake.x + ct->up() * shake.y;
    }
    const glm::mat4 camRotation = glm::mat4_cast(ct->rotation());
    // Built from position and rotation only, so a scale on the camera object does not distort the
    // view.
    const glm::mat4 camPose = glm::translate(glm::mat4(1.f), camAt) * camRotation;
    // Cameras look along +z; GL looks along -z.
    const glm::mat4 view = glm::scale(glm::mat4(1.f), {1, 1, -1}) * glm::inverse(camPose);

    // The z flip above mirrors the winding of triangles, so a culling state left on would drop the
    // wrong faces.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The shaken position, the same one the view matrix uses.
    eye = camAt;
    DrawSky(proj * view, *cam);  // leaves the world program in use, depth test on
    // Must come after DrawSky, which changes the program in use; uniforms set earlier would land
    // in the wrong one.
    SetMat4(world, "uViewProj", proj * view);
    glUniform1i(Loc(world, "uTex"), 0);
    // BindTexture binds to the active unit, and uTex reads unit 0.
    glActiveTexture(GL_TEXTURE0);
    SetLights(frame.lights);
    PrepareGlossy(proj * view);

    // Drawn unlit, so the lights do not tint the lines, though fog still fades them.
    if (cam->groundGrid)
        // Lifted a little, so the lines also show on a ground mesh at height 0.
        DrawMesh(grid, glm::translate(glm::mat4(1.f), {0.f, 0.01f, 0.f}),
                 {0.55f, 0.58f, 0.62f, 0.6f}, nullptr, {1, 1, 0, 0}, false);

    // Drawn in the order Collect left them, which matters for blended surfaces. `kind` tells the
    // type behind item.component, so the static casts below hold only while the two agree.
    for (const RenderLists::Item& item : frame.items) {
        const GameObject* g = item.object;
        switch (item.kind) {
            case RenderLists::Item::Kind::Mesh: {
                const auto* r = static_cast<const MeshRenderer*>(item.component);
                const Material& m = r->material;
                DrawSurface(meshes[r->mesh], g->transform()->localToWorldMatrix(), SurfaceOf(m));
                break;
            }
            case RenderLists::Item::Kind::Sprite: {
                const auto* s = static_cast<const SpriteRenderer*>(item.component);
                const Texture* tex = TextureAt(s->sprite);
                glm::vec3 shape{1.f};
                // A picture of 200 x 100 gives x = 2. The scale applies before the object's own
                // matrix, so the object's rotation and size act on the widened quad. A picture
                // that failed to load leaves the shape alone and draws in the sprite's colour.
                if (tex && tex->height > 0)
                    shape.x = static_cast<float>(tex->width) / static_cast<float>(tex->height);
                DrawMesh(meshes[MeshKind::Quad],
                         glm::scale(g->transform()->localToWorldMatrix(), shape), s->color, tex,
                         {1, 1, 0, 0}, false);
                break;
            }
            case RenderLists::Item::Kind::Figure:
                DrawFigure(*g, static_cast<const CharacterRenderer*>(item.component));
                AddShadow(*g);
                break;
            case RenderLists::Item::Kind::TaggedFigure:
                // This kind has no CharacterRenderer to pass on.
                DrawFigure(*g, nullptr);
                AddShadow(*g);
                break;
        }
    }
    DrawFigureBatches();
    DrawShadows();
    DrawSparks(camRotation);
    // Unbound so that a later index buffer binding does not change the last mesh's vertex array.
    glBindVertexArray(0);
    DrawSlowMotionCue(size);
}

}  // namespace engine
