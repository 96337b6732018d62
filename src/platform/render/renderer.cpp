/*
 * Sets up what all drawing shares and runs the steps of a frame. The inner object builds the
 * programs, basic meshes and white pixel once, and frees them together with the texture, text and
 * font caches. Each frame resets the draw count, draws the world, which clears the picture, then
 * the interface and last the overlay. Attach makes a world's render step do this by itself. The GL
 * context must be current from construction through destruction.
 */
#include "platform/render/renderer.h"

#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/render_internal.h"

namespace engine {

using namespace render_internal;

Renderer::Impl::Impl() {
    world = WorldProgram();
    ui = UiProgram();
    {
        std::vector<Vertex> v;
        std::vector<uint32_t> i;
        CubeMesh(v, i);
        meshes[MeshKind::Cube] = Upload(v, i);
    }
    {
        std::vector<Vertex> v;
        std::vector<uint32_t> i;
        // The sphere and the capsule below come from one generator; only the last argument tells
        // them apart.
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
        // Lines one unit apart from -50 to 50: 101 steps with two lines each, 202 lines in all.
        const int half = 50;
        for (int k = -half; k <= half; ++k) {
            const auto f = static_cast<float>(k), h = static_cast<float>(half);
            // The four vertices of this step start here: 0 to 3 in the first, 4 to 7 in the next.
            // Each pair of indices is one line.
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
    // glVertexAttribPointer records the buffer bound at that moment, so the bind has to come
    // before it. The attribute numbers match the locations in kUiVertex. No data is uploaded yet.
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glBindVertexArray(0);

    const uint32_t px = 0xffffffffu;
    // One level is the whole mipmap chain of a 1 x 1 texture, so it works with GL's default
    // filters.
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &px);

    InitScenery();

    ttf = TTF_WasInit() > 0 || TTF_Init() == 0;
    // Not fatal: Font then gives null and texts are left out, while the rest still draws.
    if (!ttf) Debug::LogError(std::string("Renderer: no text, SDL_ttf: ") + TTF_GetError());
}

Renderer::Impl::~Impl() {
    FreeScenery();
    for (auto& [k, m] : meshes) Free(m);
    Free(grid);
    glDeleteBuffers(1, &uiVbo);
    glDeleteVertexArrays(1, &uiVao);
    glDeleteTextures(1, &white);
    for (auto& [p, t] : textures) glDeleteTextures(1, &t.id);
    for (auto& [k, t] : texts) glDeleteTextures(1, &t.id);
    // Fonts must be closed before TTF_Quit. The cache also holds null for those that did not open.
    for (auto& [s, f] : fonts)
        if (f) TTF_CloseFont(f);
    if (ttf) TTF_Quit();
    glDeleteProgram(world);
    glDeleteProgram(ui);
}

// ---- Renderer ----

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

// Defined here, where Impl is a complete type, as unique_ptr needs. Members go in reverse order,
// so the render hook is dropped before the Impl it draws with.
Renderer::~Renderer() = default;

// The order sets what lies on top. The overlay is asked for its boxes anew each frame, and an
// unset one is skipped.
void Renderer::Render(glm::ivec2 size) {
    impl_->drawCalls = 0;
    glViewport(0, 0, size.x, size.y);
    impl_->DrawWorld(size);
    impl_->DrawInterface(size);
    if (overlay_) impl_->DrawOverlay(overlay_(size), size);
}

// `size` is called at each render, so a resized window is followed. The hook keeps a pointer to
// this renderer; attaching again replaces the earlier hook.
void Renderer::Attach(World& world, std::function<glm::ivec2()> size) {
    renderHook_ = world.AddRenderHook([this, size = std::move(size)] { Render(size()); });
}

int Renderer::drawCalls() const {
    return impl_->drawCalls;
}

}  // namespace engine
