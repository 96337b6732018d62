// Figures in the world pass. Software renderers pay dearly for each draw call, so the parts of
// every figure are not drawn one by one: each part's mesh is placed on the CPU into one batch per
// colour, and the batches are drawn after the rest of the world, one call each.
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/figures.h"
#include "platform/render/render_internal.h"

namespace engine {

using namespace render_internal;

namespace {

// A round shape turned about y from a profile of (height, radius) points running downwards,
// `segments` around, each end closing on a pole. Few triangles: a software renderer pays for
// each, and the smooth normals round them off.
void Lathe(std::vector<Vertex>& v, std::vector<uint32_t>& idx,
           const std::vector<glm::vec2>& profile, int segments) {
    const auto top = static_cast<uint32_t>(v.size());
    v.push_back({{0.f, profile.front().x, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f}});
    const size_t rings = profile.size() - 2;
    for (size_t r = 1; r <= rings; ++r) {
        // The normal leans as the profile does around this point.
        const glm::vec2 d = profile[r + 1] - profile[r - 1];
        const glm::vec2 side = glm::normalize(glm::vec2(-d.x, d.y));  // (out, up)
        for (int s = 0; s < segments; ++s) {
            const float theta = 2.f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 out{std::cos(theta), 0.f, std::sin(theta)};
            v.push_back({out * profile[r].y + glm::vec3(0.f, profile[r].x, 0.f),
                         glm::normalize(out * side.x + glm::vec3(0.f, side.y, 0.f)),
                         {0.f, 0.f}});
        }
    }
    const auto bottom = static_cast<uint32_t>(v.size());
    v.push_back({{0.f, profile.back().x, 0.f}, {0.f, -1.f, 0.f}, {0.f, 0.f}});
    const auto n = static_cast<uint32_t>(segments);
    auto at = [&](size_t r, uint32_t s) { return top + 1 + static_cast<uint32_t>(r) * n + s % n; };
    for (uint32_t s = 0; s < n; ++s) {
        idx.insert(idx.end(), {top, at(0, s + 1), at(0, s)});
        for (size_t r = 0; r + 1 < rings; ++r)
            idx.insert(idx.end(), {at(r, s), at(r, s + 1), at(r + 1, s), at(r + 1, s), at(r, s + 1),
                                   at(r + 1, s + 1)});
        idx.insert(idx.end(), {bottom, at(rings - 1, s), at(rings - 1, s + 1)});
    }
}

// A unit cube whose corners share one normal each: twelve triangles that shade like a rounded
// box.
void SoftBox(std::vector<Vertex>& v, std::vector<uint32_t>& idx) {
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 c{i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f};
        v.push_back({c, glm::normalize(c), {0.f, 0.f}});
    }
    idx.insert(idx.end(), {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                           2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5});
}

struct Shape {
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
};

struct Batch {
    Color color;
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
};

}  // namespace

struct FigureMeshes {
    std::array<Shape, 3> shapes;  // by FigureShape
    std::vector<Batch> batches;   // this frame's, by colour; kept for their storage
    size_t used = 0;
    Mesh stream;  // the batches' buffers, filled again for each
};

void FreeFigureMeshes(FigureMeshes* m) {
    if (!m) return;
    Free(m->stream);
    delete m;
}

void Renderer::Impl::DrawFigure(const GameObject& g, const CharacterRenderer* c) {
    if (!figureMeshes) {
        auto* m = new FigureMeshes;
        SoftBox(m->shapes[0].v, m->shapes[0].idx);
        // 1 m long and across, its ends rounded.
        Lathe(m->shapes[1].v, m->shapes[1].idx,
              {{0.5f, 0.f}, {0.35f, 0.45f}, {-0.35f, 0.45f}, {-0.5f, 0.f}}, 6);
        Lathe(m->shapes[2].v, m->shapes[2].idx,
              {{0.5f, 0.f}, {0.22f, 0.45f}, {-0.22f, 0.45f}, {-0.5f, 0.f}}, 6);
        m->stream = Upload({}, {});
        figureMeshes = std::shared_ptr<FigureMeshes>(m, FreeFigureMeshes);
    }
    FigureMeshes& fm = *figureMeshes;
    const PosedFigure f = PoseFigure(g, c ? std::string_view(c->role) : std::string_view());
    const bool tint = c && c->color.a > 0.f;
    for (const FigurePart& p : f.def->parts) {
        const Shape& shape = fm.shapes[static_cast<size_t>(p.shape)];
        glm::mat4 model = glm::translate(f.bones[static_cast<size_t>(p.bone)], p.offset);
        model *= glm::mat4_cast(p.rotation);
        model = glm::scale(model, p.size);
        const glm::mat3 normal = glm::inverseTranspose(glm::mat3(model));
        const Color color = p.tinted && tint ? c->color : p.color;
        Batch* b = nullptr;
        for (size_t i = 0; i < fm.used && !b; ++i)
            if (fm.batches[i].color == color) b = &fm.batches[i];
        if (!b) {
            if (fm.used == fm.batches.size()) fm.batches.emplace_back();
            b = &fm.batches[fm.used++];
            b->color = color;
            b->v.clear();
            b->idx.clear();
        }
        const auto base = static_cast<uint32_t>(b->v.size());
        for (const Vertex& v : shape.v)
            b->v.push_back({glm::vec3(model * glm::vec4(v.pos, 1.f)), normal * v.normal, v.uv});
        for (uint32_t i : shape.idx) b->idx.push_back(base + i);
    }
}

void Renderer::Impl::DrawFigureBatches() {
    if (!figureMeshes) return;
    FigureMeshes& fm = *figureMeshes;
    for (size_t i = 0; i < fm.used; ++i) {
        const Batch& b = fm.batches[i];
        glBindVertexArray(fm.stream.vao);
        glBindBuffer(GL_ARRAY_BUFFER, fm.stream.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.v.size() * sizeof(Vertex)),
                     b.v.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fm.stream.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(b.idx.size() * sizeof(uint32_t)), b.idx.data(),
                     GL_STREAM_DRAW);
        fm.stream.count = static_cast<GLsizei>(b.idx.size());
        DrawMesh(fm.stream, glm::mat4(1.f), b.color, nullptr);
    }
    fm.used = 0;
}

}  // namespace engine
