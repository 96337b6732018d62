#pragma once
// Draws the current world with OpenGL 3.3 core: the main camera's view of the mesh renderers,
// sprites, figures and ground grid, lit by the scene's lights, then the interface in screen
// space on top (ForEachInDrawOrder). Needs a current GL context, so only the window makes one;
// headless runs never do.

#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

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

    // Draw calls of the last Render, for the benchmark's report.
    int drawCalls() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Subscription renderHook_;
};

}  // namespace engine
