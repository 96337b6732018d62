// The world's looks around the meshes: the textures of named materials, the sky gradient, fog and
// ambient light, blob shadows under figures, sparks where blows land, and the slow-motion cue.
// Everything large stays cheap per pixel: one texture read, fog worked out per vertex, the sky
// coloured per vertex.
#include "platform/render/render_internal.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/hit_stop.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/effects.h"

namespace engine {

using namespace render_internal;

namespace {

constexpr int kSkyStrips = 12;

// A texture from RGBA bytes (rows bottom-up), repeating, with mipmaps so distant floors do not
// shimmer.
Texture UploadPixels(const std::vector<uint8_t>& px, int size, bool mipmaps) {
    Texture t;
    t.width = t.height = size;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return t;
}

// A white picture whose alpha is `alpha(x, y)` over [-1, 1]².
template <class F>
GLuint AlphaTexture(int size, F alpha) {
    std::vector<uint8_t> px(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.f - 1.f;
            const float fy = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.f - 1.f;
            px[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4 +
               3] = static_cast<uint8_t>(std::lround(std::clamp(alpha(fx, fy), 0.f, 1.f) * 255.f));
        }
    return UploadPixels(px, size, false).id;
}

}  // namespace

void Renderer::Impl::InitScenery() {
    sky = SkyProgram();
    glossy = WorldProgram(true);
    // x across the screen, y from 0 (the band's bottom) to 1 (the screen's top).
    std::vector<glm::vec2> band;
    for (int i = 0; i <= kSkyStrips; ++i) {
        const float y = static_cast<float>(i) / kSkyStrips;
        band.push_back({-1.f, y});
        band.push_back({1.f, y});
    }
    glGenVertexArrays(1, &skyBand.vao);
    glBindVertexArray(skyBand.vao);
    glGenBuffers(1, &skyBand.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, skyBand.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(band.size() * sizeof(glm::vec2)),
                 band.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
    glBindVertexArray(0);
    skyBand.count = static_cast<GLsizei>(band.size());
    skyBand.mode = GL_TRIANGLE_STRIP;

    // Dark under the body, fading out to the rim.
    shadowTex = AlphaTexture(64, [](float x, float y) {
        const float t = std::clamp((std::sqrt(x * x + y * y) - 0.35f) / 0.65f, 0.f, 1.f);
        return 1.f - t * t * (3.f - 2.f * t);
    });
    // A hot core with four rays and four shorter ones between them.
    sparkTex = AlphaTexture(64, [](float x, float y) {
        const float r = std::sqrt(x * x + y * y);
        const float core = std::max(0.f, 1.f - r * 2.2f);
        const float straight = std::max(0.f, 1.f - std::min(std::abs(x), std::abs(y)) * 14.f);
        const float diagonal =
            std::max(0.f, 1.f - std::abs(std::abs(x) - std::abs(y)) * 10.f) * 0.6f;
        const float rays = std::max(straight, diagonal) * std::max(0.f, 1.f - r);
        return std::min(1.f, core * core * 1.5f + rays);
    });
    vignetteTex = AlphaTexture(64, [](float x, float y) {
        const float r = std::sqrt(x * x + y * y) / std::sqrt(2.f);
        const float t = std::clamp((r - 0.45f) / 0.55f, 0.f, 1.f);
        return t * t * (3.f - 2.f * t);
    });
}

void Renderer::Impl::FreeScenery() {
    glDeleteProgram(sky);
    glDeleteProgram(glossy);
    glDeleteBuffers(1, &skyBand.vbo);
    glDeleteVertexArrays(1, &skyBand.vao);
    for (GLuint t : {shadowTex, sparkTex, vignetteTex}) glDeleteTextures(1, &t);
    for (auto& [l, t] : looks) glDeleteTextures(1, &t.id);
}

void Renderer::Impl::SetAtmosphere() {
    glUniform3fv(Loc(world, "uEye"), 1, glm::value_ptr(eye));
    glUniform1f(Loc(world, "uTile"), 0.f);
    glUniform3fv(Loc(world, "uFogColor"), 1, glm::value_ptr(atmosphere.fogColor));
    glUniform2fv(Loc(world, "uFog"), 1, glm::value_ptr(atmosphere.fog));
    glUniform3fv(Loc(world, "uSkyAmbient"), 1, glm::value_ptr(atmosphere.skyAmbient));
    glUniform3fv(Loc(world, "uGroundAmbient"), 1, glm::value_ptr(atmosphere.groundAmbient));
}

void Renderer::Impl::DrawSky(const glm::mat4& viewProj, const Camera& cam) {
    glUseProgram(world);
    if (!cam.sky) {
        atmosphere = {};
        fogStart = atmosphere.fog.x;
        SetAtmosphere();
        glEnable(GL_DEPTH_TEST);
        return;
    }
    const glm::vec3 bg{cam.backgroundColor};
    // The background colour is the sky overhead; towards the horizon it pales into the haze
    // the fog fades distant things to.
    const glm::vec3 zenith = bg * 0.85f;
    // A dark sky (dusk, night) keeps a darker haze.
    const float light = std::clamp((bg.r + bg.g + bg.b) / 3.f, 0.f, 1.f);
    const glm::vec3 horizon = glm::mix(bg, glm::vec3(0.88f, 0.9f, 0.93f), 0.22f + 0.4f * light);
    // Haze from a third of the way out to the far plane (a long view ends in it at 200 m).
    const float far = std::min(std::max(cam.farClipPlane, 1.f), 200.f);
    fogStart = far * 0.35f;
    // Light from the sky above, less bounced up from the ground.
    atmosphere = {horizon,
                  glm::mix(glm::vec3(0.34f), horizon, 0.25f),
                  {0.22f, 0.21f, 0.2f},
                  {fogStart, 1.f / (far - fogStart)}};
    SetAtmosphere();

    // Below the horizon the sky is the haze itself, a clear; the gradient is drawn from the
    // lower of the horizon's ends on the screen's edges up, so a camera looking down pays for
    // little of it.
    const glm::mat4 inverse = glm::inverse(viewProj);
    auto upAt = [&](float x, float y) {
        const glm::vec4 n = inverse * glm::vec4(x, y, -1.f, 1.f);
        const glm::vec4 f = inverse * glm::vec4(x, y, 1.f, 1.f);
        return f.y / f.w - n.y / n.w;
    };
    float bottom = 1.f;
    for (float x : {-1.f, 1.f}) {
        const float low = upAt(x, -1.f), high = upAt(x, 1.f);
        if (low >= 0.f)
            bottom = -1.f;
        else if (high > 0.f)
            bottom = std::min(bottom, -1.f + 2.f * low / (low - high));
    }
    glClearColor(horizon.r, horizon.g, horizon.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (bottom >= 1.f) return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(sky);
    SetMat4(sky, "uInverseViewProj", inverse);
    glUniform1f(Loc(sky, "uBottom"), std::max(bottom - 0.02f, -1.f));
    glUniform3fv(Loc(sky, "uZenith"), 1, glm::value_ptr(zenith));
    glUniform3fv(Loc(sky, "uHorizon"), 1, glm::value_ptr(horizon));
    glBindVertexArray(skyBand.vao);
    glDrawArrays(skyBand.mode, 0, skyBand.count);
    ++drawCalls;
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glUseProgram(world);
}

void Renderer::Impl::PrepareGlossy(const glm::mat4& viewProj) {
    std::swap(world, glossy);
    glUseProgram(world);
    SetMat4(world, "uViewProj", viewProj);
    glUniform1i(Loc(world, "uTex"), 0);
    SetLights(frame.lights);
    SetAtmosphere();
    std::swap(world, glossy);
    glUseProgram(world);
}

Renderer::Impl::Surface Renderer::Impl::SurfaceOf(const Material& m) {
    Surface s{m.color};
    s.uvST = {m.mainTextureScale, m.mainTextureOffset};
    if (!m.texture.empty()) {
        s.tex = TextureAt(m.texture);
        return s;
    }
    if (m.name.empty()) return s;
    const MaterialLook* look = FindMaterialLook(m.name);
    if (!look) {
        if (unknownLooks.insert(m.name).second)
            Debug::LogWarning(fmt::format(
                "Renderer: no material look named \"{}\"; drawn in its colour alone", m.name));
        return s;
    }
    auto it = looks.find(look);
    if (it == looks.end())
        it = looks.emplace(look, UploadPixels(MaterialTexture(*look), kMaterialTextureSize, true))
                 .first;
    s.tex = &it->second;
    s.tile = look->tile;
    // The texture carries the look's colour; the material's colour tints it relative to that,
    // and a colour left white draws the look as made.
    if (m.color != Color{1.f, 1.f, 1.f, 1.f})
        for (int i = 0; i < 3; ++i)
            s.color[i] = std::clamp(m.color[i] / std::max(look->color[i], 0.02f), 0.f, 4.f);
    const float gloss = 1.f - std::clamp(look->roughness, 0.f, 1.f);
    if (gloss > 0.3f) {
        s.shine = gloss * gloss * 0.6f;
        s.shinePower = 8.f + 90.f * gloss;
    }
    return s;
}

void Renderer::Impl::DrawSurface(const Mesh& mesh, const glm::mat4& model, const Surface& s) {
    const bool shiny = s.shine > 0.f;
    if (shiny) {
        std::swap(world, glossy);
        glUseProgram(world);
        glUniform1f(Loc(world, "uShine"), s.shine);
        glUniform1f(Loc(world, "uShinePower"), s.shinePower);
    }
    if (s.tile > 0.f) glUniform1f(Loc(world, "uTile"), s.tile);
    DrawMesh(mesh, model, s.color, s.tex, s.uvST);
    if (s.tile > 0.f) glUniform1f(Loc(world, "uTile"), 0.f);
    if (shiny) {
        std::swap(world, glossy);
        glUseProgram(world);
    }
}

// Where a figure meets the ground and how wide it stands: its object's origin (figures stand on
// it) and its size.
void Renderer::Impl::AddShadow(const GameObject& g) {
    const Transform* t = g.transform();
    const glm::vec3 at = t->position();
    if (glm::distance(at, eye) > fogStart) return;  // lost in the haze anyway
    const glm::vec3 s = t->lossyScale();
    const float radius = 0.7f * std::clamp(std::max(std::abs(s.x), std::abs(s.z)), 0.1f, 10.f);
    shadows.push_back({at, radius});
}

void Renderer::Impl::DrawShadows() {
    if (shadows.empty()) return;
    glDepthMask(GL_FALSE);
    const Texture disc{shadowTex, 64, 64};
    const Mesh& quad = meshes[MeshKind::Quad];
    for (const glm::vec4& s : shadows) {
        glm::mat4 m = glm::translate(glm::mat4(1.f), glm::vec3(s) + glm::vec3(0.f, 0.03f, 0.f));
        m = glm::rotate(m, kPi / 2.f, {1.f, 0.f, 0.f});
        m = glm::scale(m, {2.f * s.w, 2.f * s.w, 1.f});
        DrawMesh(quad, m, {0.f, 0.f, 0.f, 0.5f}, &disc, {1, 1, 0, 0}, false);
    }
    glDepthMask(GL_TRUE);
    shadows.clear();
}

void Renderer::Impl::DrawSparks(const glm::mat4& camRotation) {
    WorldEffects* fx = WorldEffects::Of(World::current());
    if (!fx) return;
    const auto& sparks = fx->Sparks();
    if (sparks.empty()) return;
    // Over everything: a blow lands inside a body, where depth would hide it. A coloured halo
    // blended as paint (it shows on a pale wall too), then a hot core that adds light.
    glDisable(GL_DEPTH_TEST);
    const Texture star{sparkTex, 64, 64};
    const Mesh& quad = meshes[MeshKind::Quad];
    for (int layer = 0; layer < 2; ++layer) {
        if (layer == 1) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        for (const WorldEffects::SparkNow& s : sparks) {
            const float fade = 1.f - s.age;
            const float grow = s.size * (0.6f + 0.9f * s.age) * (layer == 0 ? 1.5f : 1.f);
            glm::mat4 m = glm::translate(glm::mat4(1.f), s.at) * camRotation;
            m = glm::rotate(m, static_cast<float>(layer) * kPi / 4.f + s.age, {0.f, 0.f, 1.f});
            m = glm::scale(m, glm::vec3(grow));
            Color c = layer == 0 ? s.color : Lighten(s.color, 0.7f);
            c.a = s.color.a * fade * (layer == 0 ? 0.85f : 1.f);
            DrawMesh(quad, m, c, &star, {1, 1, 0, 0}, false);
        }
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
}

// A cold tint closing in from the edges while the game runs slow (not in a pause, and not for
// the few frames of a hit-stop).
void Renderer::Impl::DrawSlowMotionCue(glm::ivec2 size) {
    World& w = World::current();
    const HitStop* stop = HitStop::Of(w);
    const float scale = stop ? stop->scaleAfter() : w.clock.timeScale;
    if (!(scale > 0.f && scale < 0.999f)) return;
    BeginUi(size);
    const float depth = std::clamp(1.f - scale, 0.3f, 0.8f);
    const Texture edge{vignetteTex, 64, 64};
    UiRect({0.f, 0.f, screen.x, screen.y}, {0.25f, 0.45f, 0.85f, depth}, &edge);
    glBindVertexArray(0);
}

}  // namespace engine
