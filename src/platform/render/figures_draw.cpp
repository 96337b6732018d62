// Figures in the world pass: each part of a posed figure (figures.h) as one of three small
// meshes, made on first use and cheap to fill (a figure covers few pixels, so its cost is the
// vertices and the calls).
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/figures.h"
#include "platform/render/render_internal.h"

namespace engine {

using namespace render_internal;

namespace {

// A coarse round mesh: a sphere of diameter 1 for box 0 and stretch 0; with `stretch` its halves
// move apart (a capsule 1 + 2 × stretch long); with `box` its points move out to a rounded cube.
void CoarseRound(std::vector<Vertex>& v, std::vector<uint32_t>& idx, float stretch, float box) {
    const int rings = 8, segments = 12;
    const float r = 0.5f - box;
    for (int ring = 0; ring <= rings; ++ring) {
        const float phi = kPi * static_cast<float>(ring) / rings;
        const float y = std::cos(phi), around = std::sin(phi);
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2.f * kPi * static_cast<float>(s) / segments + kPi / segments;
            const glm::vec3 n{around * std::cos(theta), y, around * std::sin(theta)};
            glm::vec3 p = n * r;
            if (box > 0.f)
                p += glm::vec3(n.x > 1e-4f    ? box
                               : n.x < -1e-4f ? -box
                                              : 0.f,
                               n.y > 1e-4f    ? box
                               : n.y < -1e-4f ? -box
                                              : 0.f,
                               n.z > 1e-4f    ? box
                               : n.z < -1e-4f ? -box
                                              : 0.f);
            if (ring * 2 < rings) p.y += stretch;
            if (ring * 2 > rings) p.y -= stretch;
            v.push_back({p, n, {0.f, 0.f}});
        }
    }
    for (int ring = 0; ring < rings; ++ring)
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<uint32_t>(ring * (segments + 1) + s);
            const auto b = a + segments + 1;
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

Mesh Make(float stretch, float box) {
    std::vector<Vertex> v;
    std::vector<uint32_t> i;
    CoarseRound(v, i, stretch, box);
    return Upload(v, i);
}

}  // namespace

struct FigureMeshes {
    // By FigureShape: box, capsule, sphere; each 1 m across and, the capsule, 1 m long.
    std::array<Mesh, 3> shapes;
    std::array<glm::vec3, 3> unit{glm::vec3(1.f), glm::vec3(1.f, 0.5f, 1.f), glm::vec3(1.f)};
};

void FreeFigureMeshes(FigureMeshes* m) {
    if (!m) return;
    for (Mesh& mesh : m->shapes) Free(mesh);
    delete m;
}

void Renderer::Impl::DrawFigure(const GameObject& g, const CharacterRenderer* c) {
    if (!figureMeshes) {
        auto* m = new FigureMeshes;
        m->shapes[static_cast<size_t>(FigureShape::Box)] = Make(0.f, 0.2f);
        // Half a metre of body between two caps of 0.5: scaled to the part's length below.
        m->shapes[static_cast<size_t>(FigureShape::Capsule)] = Make(0.5f, 0.f);
        m->shapes[static_cast<size_t>(FigureShape::Sphere)] = Make(0.f, 0.f);
        figureMeshes = std::shared_ptr<FigureMeshes>(m, FreeFigureMeshes);
    }
    const PosedFigure f = PoseFigure(g, c ? std::string_view(c->role) : std::string_view());
    const bool tint = c && c->color.a > 0.f;
    for (const FigurePart& p : f.def->parts) {
        const auto shape = static_cast<size_t>(p.shape);
        glm::mat4 model = glm::translate(f.bones[static_cast<size_t>(p.bone)], p.offset);
        model *= glm::mat4_cast(p.rotation);
        model = glm::scale(model, p.size * figureMeshes->unit[shape]);
        DrawMesh(figureMeshes->shapes[shape], model, p.tinted && tint ? c->color : p.color,
                 nullptr);
    }
}

}  // namespace engine
