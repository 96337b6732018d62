#pragma once
// Draws the current world with OpenGL 3.3 core: the main camera's view of the mesh renderers,
// sprites, figures and ground grid, lit by the scene's lights, then the interface in screen
// space on top (the widgets of UiLists, in draw order). Needs a current GL context, so only the
// window makes one; headless runs never do.

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/hooks.h"

namespace engine {

class World;

class Renderer {
  public:
    Renderer();  // a GL 3.3 context must be current
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // One picture of World::current() into the current framebuffer of `size` pixels.
    void Render(glm::ivec2 size);

    // Draws at the world's render step into a framebuffer of the size `size` gives, until
    // this renderer is gone or attached again.
    void Attach(World& world, std::function<glm::ivec2()> size);

    // Flat boxes painted over the interface, back to front, in pixels with y up: what the
    // platform shows over the game (a full-screen ad, a banner). A box's text is centred in it.
    struct OverlayBox {
        glm::vec4 rect;  // x, y, width, height
        glm::vec4 color;
        std::string text;
        float textPixels = 0;
        glm::vec4 textColor{1, 1, 1, 1};
    };
    using Overlay = std::function<std::vector<OverlayBox>(glm::ivec2 size)>;
    void SetOverlay(Overlay overlay) { overlay_ = std::move(overlay); }

    // Draw calls of the last Render, for the benchmark's report.
    int drawCalls() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Subscription renderHook_;
    Overlay overlay_;
};

}  // namespace engine
