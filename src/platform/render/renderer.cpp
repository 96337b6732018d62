#include "platform/render/renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/render/components.h"
#include "platform/ui/widgets.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

struct Vertex {
    glm::vec3 pos;
    glm::vec3 normal;
    glm::vec2 uv;
};

struct Mesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
    GLenum mode = GL_TRIANGLES;
};

struct Texture {
    GLuint id = 0;
    int width = 0, height = 0;
};

// ---- built-in meshes ----

void AddQuad(std::vector<Vertex>& v, std::vector<uint32_t>& idx, glm::vec3 c, glm::vec3 u,
             glm::vec3 w, glm::vec3 n) {
    const auto base = static_cast<uint32_t>(v.size());
    v.push_back({c - u - w, n, {0, 0}});
    v.push_back({c + u - w, n, {1, 0}});
    v.push_back({c + u + w, n, {1, 1}});
    v.push_back({c - u + w, n, {0, 1}});
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Each face's u runs to the viewer's right and v up, seen from outside.
void CubeMesh(std::vector<Vertex>& v, std::vector<uint32_t>& idx) {
    const glm::vec3 x{0.5f, 0, 0}, y{0, 0.5f, 0}, z{0, 0, 0.5f};
    AddQuad(v, idx, x, z, y, {1, 0, 0});
    AddQuad(v, idx, -x, -z, y, {-1, 0, 0});
    AddQuad(v, idx, y, x, z, {0, 1, 0});
    AddQuad(v, idx, -y, x, -z, {0, -1, 0});
    AddQuad(v, idx, z, -x, y, {0, 0, 1});
    AddQuad(v, idx, -z, x, y, {0, 0, -1});
}

// A sphere of `radius` whose upper half is lifted by `stretch` and lower half lowered by it:
// a sphere for 0, a capsule otherwise.
void RoundMesh(std::vector<Vertex>& v, std::vector<uint32_t>& idx, float radius, float stretch) {
    const int rings = 16, segments = 24;
    for (int r = 0; r <= rings; ++r) {
        const float phi = kPi * static_cast<float>(r) / rings;  // 0 at the top
        const float y = std::cos(phi), ring = std::sin(phi);
        const float lift = r <= rings / 2 ? stretch : -stretch;
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2.f * kPi * static_cast<float>(s) / segments;
            const glm::vec3 n{ring * std::cos(theta), y, ring * std::sin(theta)};
            v.push_back({n * radius + glm::vec3(0, lift, 0),
                         n,
                         {static_cast<float>(s) / segments, 1.f - static_cast<float>(r) / rings}});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<uint32_t>(r * (segments + 1) + s);
            const auto b = a + segments + 1;
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    // The equator ring is shared by both halves; repeat it so the cylinder part has sides.
    if (stretch > 0.f) {
        const auto base = static_cast<uint32_t>(v.size());
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2.f * kPi * static_cast<float>(s) / segments;
            const glm::vec3 n{std::cos(theta), 0, std::sin(theta)};
            const glm::vec2 uv{static_cast<float>(s) / segments, 0.5f};
            v.push_back({n * radius + glm::vec3(0, stretch, 0), n, uv});
            v.push_back({n * radius - glm::vec3(0, stretch, 0), n, uv});
        }
        for (int s = 0; s < segments; ++s) {
            const auto a = base + static_cast<uint32_t>(2 * s);
            idx.insert(idx.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
        }
    }
}

Mesh Upload(const std::vector<Vertex>& v, const std::vector<uint32_t>& idx,
            GLenum mode = GL_TRIANGLES) {
    Mesh m;
    m.mode = mode;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &m.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)),
                 idx.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(idx.size());
    return m;
}

void Free(Mesh& m) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
    glDeleteVertexArrays(1, &m.vao);
}

// ---- shaders ----

const char* kWorldVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormal;
uniform vec4 uUvST;
out vec3 vPos;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vPos = w.xyz;
    vNormal = uNormal * aNormal;
    vUv = aUv * uUvST.xy + uUvST.zw;
    gl_Position = uViewProj * w;
}
)";

const char* kWorldFragment = R"(#version 330 core
in vec3 vPos;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uUseTex;
uniform int uLit;
uniform vec3 uAmbient;
uniform int uDirCount;
uniform vec3 uDirDir[4];
uniform vec3 uDirColor[4];
uniform int uPointCount;
uniform vec3 uPointPos[8];
uniform vec3 uPointColor[8];
uniform float uPointRange[8];
out vec4 frag;
void main() {
    vec4 base = uColor;
    if (uUseTex == 1) base *= texture(uTex, vUv);
    if (uLit == 0) { frag = base; return; }
    vec3 n = normalize(vNormal);
    vec3 light = uAmbient;
    for (int i = 0; i < uDirCount; ++i) light += uDirColor[i] * max(dot(n, -uDirDir[i]), 0.0);
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPos[i] - vPos;
        float dist = length(d);
        float fade = clamp(1.0 - dist / uPointRange[i], 0.0, 1.0);
        light += uPointColor[i] * max(dot(n, d / max(dist, 1e-4)), 0.0) * fade * fade;
    }
    frag = vec4(base.rgb * light, base.a);
}
)";

const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform vec2 uScreen;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uUseTex;
out vec4 frag;
void main() {
    frag = uColor;
    if (uUseTex == 1) frag *= texture(uTex, vUv);
}
)";

GLuint Compile(GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Debug::LogError(std::string("Renderer: shader does not compile: ") + log);
    }
    return s;
}

GLuint Program(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Debug::LogError(std::string("Renderer: shaders do not link: ") + log);
    }
    return p;
}

// Rows bottom-up, as GL textures are: v = 0 is the bottom of the picture.
Texture UploadSurface(SDL_Surface* src) {
    SDL_Surface* s = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
    if (!s) return {};
    std::vector<uint8_t> pixels(static_cast<size_t>(s->w) * static_cast<size_t>(s->h) * 4);
    const auto row = static_cast<size_t>(s->w) * 4;
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&pixels[static_cast<size_t>(s->h - 1 - y) * row],
                    static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                    row);
    Texture t;
    t.width = s->w;
    t.height = s->h;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s->w, s->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    SDL_FreeSurface(s);
    return t;
}

void BindTexture(GLuint id, GLint wrap) {
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

struct UiVertex {
    glm::vec2 pos;
    glm::vec2 uv;
};

Color Lighten(Color c, float by) {
    return {c.r + (1.f - c.r) * by, c.g + (1.f - c.g) * by, c.b + (1.f - c.b) * by, c.a};
}

// Where a ray from the rectangle's centre at `angle` (radians, 0 = up, clockwise) leaves it.
glm::vec2 EdgePoint(const Rect& r, float angle) {
    const glm::vec2 d{std::sin(angle), std::cos(angle)};
    const glm::vec2 half = r.size() * 0.5f;
    float t = 1e9f;
    if (std::abs(d.x) > 1e-6f) t = std::min(t, half.x / std::abs(d.x));
    if (std::abs(d.y) > 1e-6f) t = std::min(t, half.y / std::abs(d.y));
    return r.center() + d * t;
}

}  // namespace

struct Renderer::Impl {
    GLuint world = 0, ui = 0;
    std::map<MeshKind, Mesh> meshes;
    Mesh grid;
    GLuint uiVao = 0, uiVbo = 0;
    GLuint white = 0;
    std::unordered_map<std::string, Texture> textures;
    std::map<int, TTF_Font*> fonts;
    struct TextKey {
        std::string text;
        int size;
        int wrap;
        bool operator<(const TextKey& o) const {
            return std::tie(size, wrap, text) < std::tie(o.size, o.wrap, o.text);
        }
    };
    std::map<TextKey, Texture> texts;
    bool ttf = false;
    bool fontMissingLogged = false;
    int drawCalls = 0;
    glm::vec2 screen{0.f};

    // Uniform names are literals: their addresses key the look-ups, made once per program.
    std::map<std::pair<GLuint, const char*>, GLint> locations;
    GLint Loc(GLuint program, const char* name) {
        auto [it, fresh] = locations.try_emplace({program, name}, -1);
        if (fresh) it->second = glGetUniformLocation(program, name);
        return it->second;
    }
    void SetMat4(GLuint p, const char* name, const glm::mat4& m) {
        glUniformMatrix4fv(Loc(p, name), 1, GL_FALSE, glm::value_ptr(m));
    }

    Impl();
    ~Impl();
    const Texture* TextureAt(const std::string& path);
    TTF_Font* Font(int size);
    const Texture* TextTexture(const std::string& text, int size, int wrap);

    void DrawWorld(glm::ivec2 size);
    void SetLights();
    void DrawMesh(const Mesh& m, const glm::mat4& model, Color color, const Texture* tex,
                  glm::vec4 uvST = {1, 1, 0, 0}, bool lit = true);
    void DrawFigure(const GameObject& g, Color color);

    void DrawInterface(glm::ivec2 size);
    void UiTriangles(const std::vector<UiVertex>& v, Color color, const Texture* tex);
    void UiRect(const Rect& r, Color color, const Texture* tex, glm::vec2 uvMin = {0, 0},
                glm::vec2 uvMax = {1, 1});
    void UiImage(const Rect& r, const Image& image, Color color);
    void UiCircle(glm::vec2 centre, float radius, Color color);
    void UiText(const Rect& r, const Text& text);
    void UiSlider(const Rect& r, const Slider& s, bool track);
};

Renderer::Impl::Impl() {
    world = Program(kWorldVertex, kWorldFragment);
    ui = Program(kUiVertex, kUiFragment);
    {
        std::vector<Vertex> v;
        std::vector<uint32_t> i;
        CubeMesh(v, i);
        meshes[MeshKind::Cube] = Upload(v, i);
    }
    {
        std::vector<Vertex> v;
        std::vector<uint32_t> i;
        RoundMesh(v, i, 0.5f, 0.f);
        meshes[MeshKind::Sphere] = Upload(v, i);
    }
    {
        std::vector<Vertex> v;
        std::vector<uint32_t> i;
        RoundMesh(v, i, 0.5f, 0.5f);
        meshes[MeshKind::Capsule] = Upload(v, i);
    }
    {
        std::vector<Vertex> v;
        std::vector<uint32_t> i;
        AddQuad(v, i, {0, 0, 0}, {5, 0, 0}, {0, 0, 5}, {0, 1, 0});
        meshes[MeshKind::Plane] = Upload(v, i);
    }
    {
        std::vector<Vertex> v;
        std::vector<uint32_t> i;
        AddQuad(v, i, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
        meshes[MeshKind::Quad] = Upload(v, i);
    }
    {
        std::vector<Vertex> v;
        std::vector<uint32_t> i;
        const int half = 50;
        for (int k = -half; k <= half; ++k) {
            const auto f = static_cast<float>(k), h = static_cast<float>(half);
            const auto base = static_cast<uint32_t>(v.size());
            v.push_back({{f, 0, -h}, {0, 1, 0}, {0, 0}});
            v.push_back({{f, 0, h}, {0, 1, 0}, {0, 0}});
            v.push_back({{-h, 0, f}, {0, 1, 0}, {0, 0}});
            v.push_back({{h, 0, f}, {0, 1, 0}, {0, 0}});
            i.insert(i.end(), {base, base + 1, base + 2, base + 3});
        }
        grid = Upload(v, i, GL_LINES);
    }
    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVbo);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glBindVertexArray(0);

    const uint32_t px = 0xffffffffu;
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &px);

    ttf = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (!ttf) Debug::LogError(std::string("Renderer: no text, SDL_ttf: ") + TTF_GetError());
}

Renderer::Impl::~Impl() {
    for (auto& [k, m] : meshes) Free(m);
    Free(grid);
    glDeleteBuffers(1, &uiVbo);
    glDeleteVertexArrays(1, &uiVao);
    glDeleteTextures(1, &white);
    for (auto& [p, t] : textures) glDeleteTextures(1, &t.id);
    for (auto& [k, t] : texts) glDeleteTextures(1, &t.id);
    for (auto& [s, f] : fonts)
        if (f) TTF_CloseFont(f);
    if (ttf) TTF_Quit();
    glDeleteProgram(world);
    glDeleteProgram(ui);
}

const Texture* Renderer::Impl::TextureAt(const std::string& path) {
    auto it = textures.find(path);
    if (it == textures.end()) {
        Texture t;
        const std::string file =
            !path.empty() && path[0] == '/' ? path : Application::assetPath() + "/" + path;
        GLint most = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
        if (SDL_Surface* s = IMG_Load(file.c_str())) {
            if (s->w <= most && s->h <= most)
                t = UploadSurface(s);
            else
                SDL_SetError("%d x %d pixels, more than the %d the driver takes", s->w, s->h, most);
            SDL_FreeSurface(s);
        }
        // Once per path: a missing picture draws as its colour alone.
        if (!t.id)
            Debug::LogError(
                fmt::format("Texture not found or unreadable: {} ({})", path, SDL_GetError()));
        it = textures.emplace(path, t).first;
    }
    return it->second.id ? &it->second : nullptr;
}

TTF_Font* Renderer::Impl::Font(int size) {
    size = std::clamp(size, 1, 512);
    auto it = fonts.find(size);
    if (it != fonts.end()) return it->second;
    TTF_Font* f = ttf ? TTF_OpenFont(BRAWLER_FONT_FILE, size) : nullptr;
    if (!f && !fontMissingLogged) {
        fontMissingLogged = true;
        Debug::LogError(fmt::format("Renderer: cannot open the font {}: {}", BRAWLER_FONT_FILE,
                                    TTF_GetError()));
    }
    if (f) TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_CENTER);
    fonts[size] = f;
    return f;
}

const Texture* Renderer::Impl::TextTexture(const std::string& text, int size, int wrap) {
    TextKey key{text, size, wrap};
    if (auto it = texts.find(key); it != texts.end()) return it->second.id ? &it->second : nullptr;
    // Texts that change every frame (timers) would otherwise pile up.
    if (texts.size() > 512) {
        for (auto& [k, t] : texts) glDeleteTextures(1, &t.id);
        texts.clear();
    }
    Texture t;
    if (TTF_Font* f = Font(size)) {
        const SDL_Color white{255, 255, 255, 255};
        if (SDL_Surface* s =
                TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, static_cast<Uint32>(wrap))) {
            t = UploadSurface(s);
            SDL_FreeSurface(s);
        }
    }
    auto it = texts.emplace(std::move(key), t).first;
    return t.id ? &it->second : nullptr;
}

// ---- the world ----

namespace {

// The camera that draws: the main one, else the first enabled one.
Camera* DrawingCamera() {
    if (Camera* c = Camera::main(); c && c->isActiveAndEnabled()) return c;
    Camera* found = nullptr;
    World::current().ForEachRoot([&found](GameObject* root) {
        if (found || !root->activeInHierarchy()) return;
        for (Camera* c : root->GetComponentsInChildren<Camera>())
            if (c->isActiveAndEnabled()) {
                found = c;
                return;
            }
    });
    return found;
}

template <class F>
void ForEachActive(F&& f) {
    std::function<void(GameObject*)> visit = [&](GameObject* g) {
        if (!g->activeInHierarchy()) return;
        f(g);
        for (Transform* c : g->transform()->children()) visit(c->gameObject());
    };
    for (auto& s : World::current().scenes())
        if (s->isLoaded())
            for (GameObject* g : s->roots()) visit(g);
}

}  // namespace

void Renderer::Impl::SetLights() {
    std::vector<glm::vec3> dirDir, dirColor, pointPos, pointColor;
    std::vector<float> pointRange;
    ForEachActive([&](GameObject* g) {
        for (Light* l : g->GetComponents<Light>()) {
            if (!l->enabled()) continue;
            const glm::vec3 c = glm::vec3(l->color) * l->intensity;
            if (l->lightType == LightType::Directional && dirDir.size() < 4) {
                dirDir.push_back(glm::normalize(l->transform()->forward()));
                dirColor.push_back(c);
            } else if (l->lightType == LightType::Point && pointPos.size() < 8) {
                pointPos.push_back(l->transform()->position());
                pointColor.push_back(c);
                pointRange.push_back(std::max(l->range, 1e-3f));
            }
        }
    });
    if (dirDir.empty() && pointPos.empty()) {
        // A scene without lights still shows its shapes: a sun from above and behind the
        // viewer's usual side.
        dirDir.push_back(glm::normalize(glm::vec3(0.3f, -1.f, 0.5f)));
        dirColor.push_back(glm::vec3(0.8f));
    }
    glUniform3f(Loc(world, "uAmbient"), 0.3f, 0.3f, 0.32f);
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

void Renderer::Impl::DrawMesh(const Mesh& m, const glm::mat4& model, Color color,
                              const Texture* tex, glm::vec4 uvST, bool lit) {
    SetMat4(world, "uModel", model);
    const glm::mat3 normal = glm::inverseTranspose(glm::mat3(model));
    glUniformMatrix3fv(Loc(world, "uNormal"), 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4fv(Loc(world, "uColor"), 1, glm::value_ptr(color));
    glUniform4fv(Loc(world, "uUvST"), 1, glm::value_ptr(uvST));
    glUniform1i(Loc(world, "uUseTex"), tex ? 1 : 0);
    glUniform1i(Loc(world, "uLit"), lit ? 1 : 0);
    BindTexture(tex ? tex->id : white, GL_REPEAT);  // meshes tile by offset and scale
    glBindVertexArray(m.vao);
    glDrawElements(m.mode, m.count, GL_UNSIGNED_INT, nullptr);
    ++drawCalls;
}

void Renderer::Impl::DrawFigure(const GameObject& g, Color color) {
    const FigurePose pose = PoseOf(g);
    const Mesh& capsule = meshes[MeshKind::Capsule];
    const Mesh& cube = meshes[MeshKind::Cube];
    const Mesh& sphere = meshes[MeshKind::Sphere];
    const glm::vec3 X{1, 0, 0};
    // Falling pivots on the feet, backwards; leaning tilts forwards.
    glm::mat4 root = g.transform()->localToWorldMatrix();
    root = glm::rotate(root, glm::radians(-90.f * std::clamp(pose.fall, 0.f, 1.f)), X);
    root = glm::rotate(root, glm::radians(35.f * std::clamp(pose.lean, 0.f, 1.f)), X);
    const Color limb{color.r * 0.75f, color.g * 0.75f, color.b * 0.75f, color.a};

    DrawMesh(capsule, glm::scale(glm::translate(root, {0, 0.725f, 0}), {0.5f, 0.725f, 0.36f}),
             color, nullptr);
    DrawMesh(sphere, glm::scale(glm::translate(root, {0, 1.63f, 0}), glm::vec3(0.34f)),
             Lighten(color, 0.35f), nullptr);
    // Arms hang from the shoulders; a punch swings the right one forward.
    for (int side : {-1, 1}) {
        const float swing = side > 0 ? std::clamp(pose.reach, 0.f, 1.f) : 0.f;
        glm::mat4 arm = glm::translate(root, {0.33f * static_cast<float>(side), 1.32f, 0});
        arm = glm::rotate(arm, glm::radians(-90.f * swing), X);
        DrawMesh(cube, glm::scale(glm::translate(arm, {0, -0.3f, 0}), {0.13f, 0.6f, 0.13f}), limb,
                 nullptr);
    }
    if (pose.kick > 0.f) {
        glm::mat4 leg = glm::translate(root, {0.12f, 0.85f, 0});
        leg = glm::rotate(leg, glm::radians(-85.f * std::clamp(pose.kick, 0.f, 1.f)), X);
        DrawMesh(cube, glm::scale(glm::translate(leg, {0, -0.42f, 0}), {0.16f, 0.84f, 0.16f}), limb,
                 nullptr);
    }
}

void Renderer::Impl::DrawWorld(glm::ivec2 size) {
    Camera* cam = DrawingCamera();
    const Color clear = cam ? cam->backgroundColor : Color{0.f, 0.f, 0.f, 1.f};
    glClearColor(clear.r, clear.g, clear.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!cam) return;

    const float aspect = static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1));
    const float nearPlane = std::max(cam->nearClipPlane, 1e-3f);
    const float farPlane = std::max(cam->farClipPlane, nearPlane * 1.01f);
    const glm::mat4 proj = glm::perspective(glm::radians(std::clamp(cam->fieldOfView, 1.f, 179.f)),
                                            aspect, nearPlane, farPlane);
    // Cameras look along +z; GL looks along -z.
    Transform* ct = cam->transform();
    const glm::mat4 camPose =
        glm::translate(glm::mat4(1.f), ct->position()) * glm::mat4_cast(ct->rotation());
    const glm::mat4 view = glm::scale(glm::mat4(1.f), {1, 1, -1}) * glm::inverse(camPose);

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(world);
    SetMat4(world, "uViewProj", proj * view);
    glUniform1i(Loc(world, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    SetLights();

    if (cam->groundGrid)
        // Lifted a little, so the lines also show on a ground mesh at height 0.
        DrawMesh(grid, glm::translate(glm::mat4(1.f), {0.f, 0.01f, 0.f}),
                 {0.55f, 0.58f, 0.62f, 0.6f}, nullptr, {1, 1, 0, 0}, false);

    ForEachActive([&](GameObject* g) {
        bool drawn = false;
        for (MeshRenderer* r : g->GetComponents<MeshRenderer>()) {
            if (!r->enabled()) continue;
            drawn = true;
            const Material& m = r->material;
            const Texture* tex = m.texture.empty() ? nullptr : TextureAt(m.texture);
            DrawMesh(meshes[r->mesh], g->transform()->localToWorldMatrix(), m.color, tex,
                     {m.mainTextureScale, m.mainTextureOffset});
        }
        for (SpriteRenderer* s : g->GetComponents<SpriteRenderer>()) {
            if (!s->enabled() || s->sprite.empty()) continue;
            drawn = true;
            const Texture* tex = TextureAt(s->sprite);
            glm::vec3 shape{1.f};
            if (tex && tex->height > 0)
                shape.x = static_cast<float>(tex->width) / static_cast<float>(tex->height);
            DrawMesh(meshes[MeshKind::Quad],
                     glm::scale(g->transform()->localToWorldMatrix(), shape), s->color, tex,
                     {1, 1, 0, 0}, false);
        }
        if (auto* c = g->GetComponent<CharacterRenderer>()) {
            if (!c->enabled()) return;
            std::string role = c->role;
            if (role.empty()) role = g->CompareTag("Player") ? "hero" : "enemy";
            DrawFigure(*g, c->color.a > 0.f ? c->color : CharacterRenderer::RoleColor(role));
        } else if (!drawn && (g->CompareTag("Player") || g->CompareTag("Enemy"))) {
            DrawFigure(*g,
                       CharacterRenderer::RoleColor(g->CompareTag("Player") ? "hero" : "enemy"));
        }
    });
    glBindVertexArray(0);
}

// ---- the interface ----

void Renderer::Impl::UiTriangles(const std::vector<UiVertex>& v, Color color, const Texture* tex) {
    if (v.empty() || color.a <= 0.f) return;
    glUniform4fv(Loc(ui, "uColor"), 1, glm::value_ptr(color));
    glUniform1i(Loc(ui, "uUseTex"), tex ? 1 : 0);
    // A picture in a rectangle must not bleed its opposite edge into this one.
    BindTexture(tex ? tex->id : white, GL_CLAMP_TO_EDGE);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(UiVertex)), v.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    ++drawCalls;
}

void Renderer::Impl::UiRect(const Rect& r, Color color, const Texture* tex, glm::vec2 uvMin,
                            glm::vec2 uvMax) {
    if (r.width <= 0.f || r.height <= 0.f) return;
    const glm::vec2 a = r.min(), b = r.max();
    UiTriangles({{a, uvMin},
                 {{b.x, a.y}, {uvMax.x, uvMin.y}},
                 {b, uvMax},
                 {a, uvMin},
                 {b, uvMax},
                 {{a.x, b.y}, {uvMin.x, uvMax.y}}},
                color, tex);
}

void Renderer::Impl::UiImage(const Rect& r, const Image& image, Color color) {
    const Texture* tex = image.sprite.empty() ? nullptr : TextureAt(image.sprite);
    const float fill = image.type == Image::Type::Filled ? image.fillAmount() : 1.f;
    if (fill >= 1.f) return UiRect(r, color, tex);
    if (fill <= 0.f) return;
    switch (image.fillMethod) {
        case Image::FillMethod::Horizontal:
            return UiRect({r.x, r.y, r.width * fill, r.height}, color, tex, {0, 0}, {fill, 1});
        case Image::FillMethod::Vertical:
            return UiRect({r.x, r.y, r.width, r.height * fill}, color, tex, {0, 0}, {1, fill});
        case Image::FillMethod::Radial360: {
            // A fan from the centre, starting at the bottom and going clockwise.
            const int steps = std::max(2, static_cast<int>(std::ceil(128.f * fill)));
            auto uvOf = [&r](glm::vec2 p) { return (p - r.min()) / r.size(); };
            std::vector<UiVertex> v;
            glm::vec2 prev = EdgePoint(r, kPi);
            for (int i = 1; i <= steps; ++i) {
                const float angle = kPi + 2.f * kPi * fill * static_cast<float>(i) / steps;
                const glm::vec2 p = EdgePoint(r, angle);
                v.push_back({r.center(), {0.5f, 0.5f}});
                v.push_back({prev, uvOf(prev)});
                v.push_back({p, uvOf(p)});
                prev = p;
            }
            return UiTriangles(v, color, tex);
        }
    }
}

void Renderer::Impl::UiCircle(glm::vec2 c, float radius, Color color) {
    std::vector<UiVertex> v;
    const int steps = 48;
    for (int i = 0; i < steps; ++i) {
        const float a0 = 2.f * kPi * static_cast<float>(i) / steps;
        const float a1 = 2.f * kPi * static_cast<float>(i + 1) / steps;
        v.push_back({c, {0.5f, 0.5f}});
        v.push_back({c + radius * glm::vec2(std::cos(a0), std::sin(a0)), {0, 0}});
        v.push_back({c + radius * glm::vec2(std::cos(a1), std::sin(a1)), {0, 0}});
    }
    UiTriangles(v, color, nullptr);
}

void Renderer::Impl::UiText(const Rect& r, const Text& text) {
    if (text.text.empty()) return;
    const int wrap = std::max(0, static_cast<int>(r.width));
    const Texture* t = TextTexture(text.text, text.fontSize, wrap);
    if (!t) return;
    // Centred in the rectangle; a text taller than it spills over evenly.
    const glm::vec2 size{static_cast<float>(t->width), static_cast<float>(t->height)};
    const glm::vec2 at = glm::floor(r.center() - size * 0.5f);
    UiRect({at.x, at.y, size.x, size.y}, text.color, t);
}

// A track across the middle (unless an image under it is the track), filled up to the value,
// and a round handle at the value.
void Renderer::Impl::UiSlider(const Rect& r, const Slider& s, bool track) {
    const float n = s.normalizedValue();
    const float band = r.height * 0.35f;
    const Rect bar{r.x, r.center().y - band * 0.5f, r.width, band};
    if (track) UiRect(bar, {0.25f, 0.25f, 0.3f, 1.f}, nullptr);
    UiRect({bar.x, bar.y, bar.width * n, bar.height}, {0.95f, 0.65f, 0.1f, 1.f}, nullptr);
    UiCircle({r.x + r.width * n, r.center().y}, r.height * 0.5f, {1.f, 1.f, 1.f, 1.f});
}

void Renderer::Impl::DrawInterface(glm::ivec2 size) {
    screen = glm::vec2(size);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui);
    glUniform2f(Loc(ui, "uScreen"), screen.x, screen.y);
    glUniform1i(Loc(ui, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    const Button* hovered = Input::hoveredButton();
    const Button* pressed = Input::pressedButton();
    auto img = [](GameObject* g) {
        auto* i = g->GetComponent<Image>();
        return i && i->enabled();
    };
    ForEachInDrawOrder(screen, [&](GameObject* g, const Rect* r) {
        if (!r) return;
        const Button* button = g->GetComponent<Button>();
        auto look = [&](Color c) {
            if (!button || !button->enabled()) return c;
            if (!button->interactable)
                return Color{c.r * 0.78f, c.g * 0.78f, c.b * 0.78f, c.a * 0.5f};
            if (button == pressed) return Color{c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, c.a};
            if (button == hovered) return Lighten(c, 0.2f);
            return c;
        };
        if (auto* img = g->GetComponent<Image>(); img && img->enabled())
            UiImage(*r, *img, look(img->color));
        if (auto* raw = g->GetComponent<RawImage>(); raw && raw->enabled())
            UiRect(*r, look(raw->color), raw->texture.empty() ? nullptr : TextureAt(raw->texture));
        if (auto* j = g->GetComponent<Joystick>(); j && j->enabled()) {
            const float radius = 0.5f * std::min(r->width, r->height);
            if (!g->GetComponent<Image>()) UiCircle(r->center(), radius, {1, 1, 1, 0.25f});
            UiCircle(r->center() + j->value() * radius * j->handleRange, radius * 0.4f,
                     {1, 1, 1, j->held() ? 0.8f : 0.55f});
        }
        if (auto* s = g->GetComponent<Slider>(); s && s->enabled()) UiSlider(*r, *s, !img(g));
        if (auto* t = g->GetComponent<Text>(); t && t->enabled()) UiText(*r, *t);
    });
    glBindVertexArray(0);
}

// ---- Renderer ----

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() = default;

void Renderer::Render(glm::ivec2 size) {
    impl_->drawCalls = 0;
    glViewport(0, 0, size.x, size.y);
    impl_->DrawWorld(size);
    impl_->DrawInterface(size);
}

void Renderer::Attach(World& world, std::function<glm::ivec2()> size) {
    renderHook_ = world.AddRenderHook([this, size = std::move(size)] { Render(size()); });
}

int Renderer::drawCalls() const {
    return impl_->drawCalls;
}

}  // namespace engine
