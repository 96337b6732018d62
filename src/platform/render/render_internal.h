#pragma once
// What the pieces of the renderer share (renderer.cpp and the render_*.cpp beside it): the GL
// records, the built-in meshes, the programs, texture upload, and the renderer's state.
// Private to the render library.

#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/render/components.h"
#include "platform/render/materials.h"
#include "platform/render/render_lists.h"
#include "platform/render/renderer.h"
#include "platform/ui/widgets.h"

namespace engine {

namespace render_internal {

constexpr float kPi = 3.14159265358979f;

struct Vertex {
    glm::vec3 pos;
    glm::vec3 normal;
    glm::vec2 uv;
};

// Nothing is released when a Mesh goes out of scope; that takes a call to Free. Copies share the
// same GL objects, so only one of them may be freed.
struct Mesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
    GLenum mode = GL_TRIANGLES;
};

// The size is in pixels; UiLabel uses it to draw a text at exactly its own size.
struct Texture {
    GLuint id = 0;
    int width = 0, height = 0;
};

// Positions are in window pixels with y growing upwards, from the lower left corner.
struct UiVertex {
    glm::vec2 pos;
    glm::vec2 uv;
};

// Moves each channel the given part of the way to 1 and keeps alpha: 0.5 by 0.2 gives 0.6, and
// white stays white.
inline Color Lighten(Color c, float by) {
    return {c.r + (1.f - c.r) * by, c.g + (1.f - c.g) * by, c.b + (1.f - c.b) * by, c.a};
}

// Built-in meshes (render_meshes.cpp).
void AddQuad(std::vector<Vertex>& v, std::vector<uint32_t>& idx, glm::vec3 c, glm::vec3 u,
             glm::vec3 w, glm::vec3 n);
void CubeMesh(std::vector<Vertex>& v, std::vector<uint32_t>& idx);
void RoundMesh(std::vector<Vertex>& v, std::vector<uint32_t>& idx, float radius, float stretch);
Mesh Upload(const std::vector<Vertex>& v, const std::vector<uint32_t>& idx,
            GLenum mode = GL_TRIANGLES);
void Free(Mesh& m);

// The world's and the interface's programs (render_shaders.cpp).
GLuint WorldProgram(bool glossy = false);  // glossy: with the sun's highlight
GLuint UiProgram();
GLuint SkyProgram();

// Textures (render_textures.cpp).
Texture UploadSurface(SDL_Surface* src);
void BindTexture(GLuint id, GLint wrap);

}  // namespace render_internal

struct FigureMeshes;  // figures_draw.cpp

struct Renderer::Impl {
    using Mesh = render_internal::Mesh;
    using Texture = render_internal::Texture;
    using UiVertex = render_internal::UiVertex;

    GLuint world = 0, ui = 0;
    std::map<MeshKind, Mesh> meshes;
    Mesh grid;
    GLuint uiVao = 0, uiVbo = 0;
    GLuint white = 0;
    std::unordered_map<std::string, Texture> textures;
    std::map<std::pair<int, bool>, TTF_Font*> fonts;  // by size, main or fallback
    struct TextKey {
        std::string text;
        int size;
        int wrap;
        bool operator<(const TextKey& o) const {
            // The two numbers are compared before the text, so strings are compared only when both
            // match. All three count, as the same words at another size or wrap width make another
            // picture.
            return std::tie(size, wrap, text) < std::tie(o.size, o.wrap, o.text);
        }
    };
    std::map<TextKey, Texture> texts;
    bool ttf = false;
    bool fontMissingLogged = false;
    int drawCalls = 0;
    glm::vec2 screen{0.f};
    RenderLists::Frame frame;                    // the world pass's camera, lights and drawing
    std::shared_ptr<FigureMeshes> figureMeshes;  // made at the first figure

    // Uniform names are literals: their addresses key the look-ups, made once per program.
    std::map<std::pair<GLuint, const char*>, GLint> locations;
    // A name the program lacks is stored as -1 too, which GL ignores when set, so it is asked for
    // once. Entries are never refreshed: a program relinked or replaced under the same number
    // would get stale locations.
    GLint Loc(GLuint program, const char* name) {
        auto [it, fresh] = locations.try_emplace({program, name}, -1);
        if (fresh) it->second = glGetUniformLocation(program, name);
        return it->second;
    }
    // The program must be the one in use, as GL writes uniforms to the current program. No
    // transpose is needed, since glm stores matrices by column as GL expects.
    void SetMat4(GLuint p, const char* name, const glm::mat4& m) {
        glUniformMatrix4fv(Loc(p, name), 1, GL_FALSE, glm::value_ptr(m));
    }

    Impl();
    ~Impl();
    const Texture* TextureAt(const std::string& path);
    // The main font, or with `fallback` the one for characters the main font lacks.
    TTF_Font* Font(int size, bool fallback = false);
    // The font that has every character of `text`: the main one when it does.
    TTF_Font* FontFor(const std::string& text, int size);
    const Texture* TextTexture(const std::string& text, int size, int wrap);

    void DrawWorld(glm::ivec2 size);
    void SetLights(const std::vector<Light*>& lights);
    void DrawMesh(const Mesh& m, const glm::mat4& model, Color color, const Texture* tex,
                  glm::vec4 uvST = {1, 1, 0, 0}, bool lit = true);
    // A figure as its animator poses it; `c` null for a tagged object drawn without one.
    void DrawFigure(const GameObject& g, const CharacterRenderer* c);
    // Draws the figures gathered this frame, a call per colour (figures_draw.cpp).
    void DrawFigureBatches();

    // The world's looks (render_scenery.cpp): material textures, sky, fog, blob shadows, sparks
    // and the slow-motion cue.
    struct Surface {
        Color color;
        const Texture* tex = nullptr;
        glm::vec4 uvST{1, 1, 0, 0};
        float tile = 0.f;  // > 0: laid in world space
        float shine = 0.f, shinePower = 1.f;
    };
    GLuint sky = 0, glossy = 0;
    Mesh skyBand;
    struct Atmosphere {
        glm::vec3 fogColor{0.f}, skyAmbient{0.3f, 0.3f, 0.32f}, groundAmbient{0.3f, 0.3f, 0.32f};
        glm::vec2 fog{1e6f, 0.f};
    } atmosphere;
    GLuint shadowTex = 0, sparkTex = 0, vignetteTex = 0;
    std::map<const MaterialLook*, Texture> looks;
    std::set<std::string> unknownLooks;
    glm::vec3 eye{0.f};
    float fogStart = 1e6f;
    std::vector<glm::vec4> shadows;  // x, y, z, radius of this frame's figures
    void InitScenery();
    void FreeScenery();
    // Sky, fog and ambient from the camera's background colour and far plane.
    void DrawSky(const glm::mat4& viewProj, const Camera& cam);
    // The frame's uniforms of the world program, given to the glossy one too.
    void PrepareGlossy(const glm::mat4& viewProj);
    void SetAtmosphere();
    Surface SurfaceOf(const Material& m);
    void DrawSurface(const Mesh& mesh, const glm::mat4& model, const Surface& s);
    void AddShadow(const GameObject& g);
    void DrawShadows();
    void DrawSparks(const glm::mat4& camRotation);
    void DrawSlowMotionCue(glm::ivec2 size);

    // Must run before any other Ui call in a pass; those set uniforms and upload to whatever is
    // bound.
    void BeginUi(glm::ivec2 size);
    void DrawInterface(glm::ivec2 size);
    void DrawOverlay(const std::vector<Renderer::OverlayBox>& boxes, glm::ivec2 size);
    void UiTriangles(const std::vector<UiVertex>& v, Color color, const Texture* tex);
    void UiRect(const Rect& r, Color color, const Texture* tex, glm::vec2 uvMin = {0, 0},
                glm::vec2 uvMax = {1, 1});
    void UiImage(const Rect& r, const Image& image, Color color);
    void UiCircle(glm::vec2 centre, float radius, Color color);
    void UiText(const Rect& r, const Text& text, float scale);
    void UiLabel(const Rect& r, const std::string& text, int points, Color color);
    void UiSlider(const Rect& r, const Slider& s, bool track);
    void UiFocusFrame(const Rect& r, float scale);
};

}  // namespace engine
