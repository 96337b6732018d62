// The built-in meshes: cube, sphere, capsule, plane and quad, uploaded once per renderer.
#include "platform/render/render_internal.h"

#include <cmath>
#include <cstddef>

namespace engine {
namespace render_internal {

// The quad spans c ± u ± w, so u and w are half-edges: u = (5, 0, 0) gives a side 10 long. The
// normal n is stored as given, not worked out from u and w; the calls in this code pass edges
// whose cross product u × w points against n. Both vectors are appended to, so one mesh can
// collect several quads.
void AddQuad(std::vector<Vertex>& v, std::vector<uint32_t>& idx, glm::vec3 c, glm::vec3 u,
             glm::vec3 w, glm::vec3 n) {
    // Read before the pushes, because the indices count from the first of the four new vertices.
    // For a second quad base is 4 and the triangles are 4, 5, 6 and 4, 6, 7.
    const auto base = static_cast<uint32_t>(v.size());
    v.push_back({c - u - w, n, {0, 0}});
    v.push_back({c + u - w, n, {1, 0}});
    v.push_back({c + u + w, n, {1, 1}});
    v.push_back({c - u + w, n, {0, 1}});
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Each face's u runs to the viewer's right and v up, seen from outside.
void CubeMesh(std::vector<Vertex>& v, std::vector<uint32_t>& idx) {
    // Half-extents, so the cube is 1 unit across and centred on the origin.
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
    // A grid of 17 rows by 25 columns. The last column repeats the position of the first with u =
    // 1 instead of 0, or the picture would run backwards across the last segment.
    const int rings = 16, segments = 24;
    for (int r = 0; r <= rings; ++r) {
        const float phi = kPi * static_cast<float>(r) / rings;  // 0 at the top
        const float y = std::cos(phi), ring = std::sin(phi);
        // The equator row, r = 8, counts as upper and moves up by `stretch`.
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
            // Vertex a is row r, column s, and b lies directly below it, one row of 25 further on.
            // For r = 1, s = 2 that is a = 27 and b = 52.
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
            // Upper and lower vertices alternate, so a and a + 2 are on the top edge, a + 1 and a
            // + 3 on the bottom edge.
            const auto a = base + static_cast<uint32_t>(2 * s);
            idx.insert(idx.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
        }
    }
}

// The vertex array remembers the attribute layout and the index buffer, so DrawMesh binds only
// `vao`. Attributes 0, 1 and 2 must match the locations in the world vertex shader. The caller
// owns the GL objects and gives them back through Free.
Mesh Upload(const std::vector<Vertex>& v, const std::vector<uint32_t>& idx, GLenum mode) {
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
    // Unbound first, so that a later index buffer binding cannot replace the one stored in this
    // mesh.
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(idx.size());
    return m;
}

// Needs the GL context current. The names stay in `m`, so it must not be drawn afterwards.
void Free(Mesh& m) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
    glDeleteVertexArrays(1, &m.vao);
}
}  // namespace render_internal

}  // namespace engine
