/*
 * Makes RGBA pictures for named surfaces by calculation alone. A look is found by name in a
 * constant table, and its pattern picks the branch of the pixel function that turns hashed noise
 * into a brightness for the look's colour. The texture builder runs that function for each pixel
 * and rounds the result to bytes. Nothing here changes shared state, so calls may come in any
 * order.
 */
#include "platform/render/materials.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {
namespace {

// The colours are the ones the level descriptions give these surfaces, so a level's surface draws
// its texture as made.
constexpr std::array kLooks = {
    MaterialLook{"concrete", Pattern::Concrete, {0.58f, 0.57f, 0.54f, 1.f}, 0.9f, 4.f},
    MaterialLook{"brick", Pattern::Brick, {0.56f, 0.31f, 0.24f, 1.f}, 0.9f, 2.f},
    MaterialLook{"bars", Pattern::Bars, {0.22f, 0.24f, 0.27f, 1.f}, 0.5f, 1.f},
    MaterialLook{"steel", Pattern::Metal, {0.42f, 0.45f, 0.5f, 1.f}, 0.35f, 2.f},
    MaterialLook{"metal", Pattern::Metal, {0.5f, 0.52f, 0.55f, 1.f}, 0.35f, 2.f},
    MaterialLook{"tiles", Pattern::Tiles, {0.72f, 0.72f, 0.68f, 1.f}, 0.3f, 1.5f},
    MaterialLook{"gravel", Pattern::Gravel, {0.5f, 0.47f, 0.42f, 1.f}, 1.f, 1.5f},
    MaterialLook{"grass", Pattern::Grass, {0.32f, 0.52f, 0.26f, 1.f}, 1.f, 3.f},
    MaterialLook{"asphalt", Pattern::Asphalt, {0.21f, 0.21f, 0.23f, 1.f}, 0.95f, 6.f},
    MaterialLook{"paving", Pattern::Paving, {0.64f, 0.6f, 0.52f, 1.f}, 0.85f, 2.f},
    MaterialLook{"plaster", Pattern::Plain, {0.82f, 0.76f, 0.62f, 1.f}, 0.9f, 2.f},
    MaterialLook{"wood", Pattern::Wood, {0.46f, 0.31f, 0.19f, 1.f}, 0.7f, 1.5f},
    MaterialLook{"crate", Pattern::Crate, {0.62f, 0.47f, 0.27f, 1.f}, 0.8f, 1.f},
    MaterialLook{"van", Pattern::Plain, {0.16f, 0.22f, 0.56f, 1.f}, 0.25f, 2.f},
    MaterialLook{"glass", Pattern::Glass, {0.45f, 0.6f, 0.76f, 1.f}, 0.05f, 1.4f},
    MaterialLook{"water", Pattern::Water, {0.28f, 0.5f, 0.8f, 1.f}, 0.1f, 4.f},
    MaterialLook{"foliage", Pattern::Foliage, {0.2f, 0.44f, 0.2f, 1.f}, 0.9f, 1.f},
    MaterialLook{"bark", Pattern::Bark, {0.36f, 0.25f, 0.15f, 1.f}, 1.f, 1.f},
    MaterialLook{"paint", Pattern::Plain, {0.95f, 0.88f, 0.35f, 1.f}, 0.6f, 1.f},
    MaterialLook{"lamp", Pattern::Lamp, {1.f, 0.95f, 0.8f, 1.f}, 1.f, 1.f},
    MaterialLook{"marker", Pattern::Plain, {1.f, 0.8f, 0.1f, 1.f}, 0.6f, 1.f},
    MaterialLook{"stone", Pattern::Paving, {0.55f, 0.54f, 0.52f, 1.f}, 0.9f, 3.f},
    MaterialLook{"sand", Pattern::Gravel, {0.8f, 0.72f, 0.52f, 1.f}, 1.f, 1.f},
    MaterialLook{"dirt", Pattern::Concrete, {0.42f, 0.33f, 0.24f, 1.f}, 1.f, 3.f},
    MaterialLook{"canvas", Pattern::Cloth, {0.18f, 0.3f, 0.62f, 1.f}, 0.95f, 1.f},
    MaterialLook{"cloth", Pattern::Cloth, {0.6f, 0.58f, 0.55f, 1.f}, 0.95f, 1.f},
    MaterialLook{"rope", Pattern::Rope, {0.78f, 0.1f, 0.1f, 1.f}, 0.9f, 0.5f},
};

// Integer hash of a lattice point: the same on every run.
uint32_t Hash(int x, int y, uint32_t seed) {
    // The coordinates become unsigned first, so negative ones and overflowing products wrap modulo
    // 2^32 instead of being undefined.
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
                 seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}
float Rand(int x, int y, uint32_t seed) {
    // The low 16 bits over 65535 give a value from 0 to 1, both ends included.
    return static_cast<float>(Hash(x, y, seed) & 0xffffu) / 65535.f;
}
int Wrap(int v, int n) {
    // `%` keeps the sign of its left side: -1 % 4 is -1, and adding 4 before the second `%` gives
    // 3. `n` must be positive.
    return ((v % n) + n) % n;
}

// Smooth value noise with `cx` × `cy` lattice cells across the picture, wrapping so the texture
// tiles.
float Noise(float u, float v, int cx, int cy, uint32_t seed) {
    const float x = u * static_cast<float>(cx), y = v * static_cast<float>(cy);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // Eases the blend so its slope is zero at both ends of a cell; a plain linear blend would show
    // creases along the lattice lines. 0.25 becomes 0.15625.
    fx = fx * fx * (3.f - 2.f * fx);
    fy = fy * fy * (3.f - 2.f * fy);
    // Wrapping the corners makes the edges meet: with 8 cells, x = 7.5 blends corner 7 with corner
    // 8, which wraps to 0, the corner at the left edge.
    auto at = [&](int i, int j) { return Rand(Wrap(x0 + i, cx), Wrap(y0 + j, cy), seed); };
    const float a = at(0, 0) + (at(1, 0) - at(0, 0)) * fx;
    const float b = at(0, 1) + (at(1, 1) - at(0, 1)) * fx;
    return a + (b - a) * fy;
}
float Noise(float u, float v, int cells, uint32_t seed) {
    return Noise(u, v, cells, cells, seed);
}
float Fbm(float u, float v, int cells, uint32_t seed) {
    // The weights add up to 1, so the sum stays within 0 to 1 like a single noise. Cell counts
    // double by whole numbers, which keeps the result tiling.
    return 0.5f * Noise(u, v, cells, seed) + 0.3f * Noise(u, v, cells * 2, seed + 1) +
           0.2f * Noise(u, v, cells * 4, seed + 2);
}

glm::vec4 Shade(glm::vec4 c, float by) {
    return {c.r * by, c.g * by, c.b * by, c.a};
}

// One pixel of a look at (u, v) in [0, 1), with (px, py) its pixel and n the picture's size.
glm::vec4 Pixel(const MaterialLook& look, int px, int py, int n) {
    // Half a pixel is added to sample at pixel centres: at size 128, `u` runs from 0.0039 to
    // 0.9961 and does not reach 1.
    const float u = (static_cast<float>(px) + 0.5f) / static_cast<float>(n);
    const float v = (static_cast<float>(py) + 0.5f) / static_cast<float>(n);
    const glm::vec4 c = look.color;
    // Grain lies between -0.5 and 0.5, so a term such as `0.05f * grain` moves the brightness by
    // at most 0.025.
    const float grain = Rand(px, py, 7) - 0.5f;
    switch (look.pattern) {
        case Pattern::Plain:
            return Shade(c, 0.95f + 0.08f * Noise(u, v, 8, 1) + 0.03f * grain);
        case Pattern::Lamp:
            return c;
        case Pattern::Concrete: {
            float s = 0.84f + 0.26f * Fbm(u, v, 4, 2) + 0.05f * grain;
            // Only the low edges are darkened; the next repeat's low edge supplies the joint on
            // the far side.
            if (px < 1 || py < 1) s *= 0.78f;  // a joint at each repeat's edge
            return Shade(c, s);
        }
        case Pattern::Brick: {
            // At size 128 a row is 16 pixels high and a brick 32 wide, and odd rows shift by 16.
            // The eight rows are an even number, so the bond continues into the next repeat.
            const int rowH = n / 8, brickW = n / 4;
            const int row = py / rowH;
            const int shifted = px + (row % 2) * brickW / 2;
            const int col = shifted / brickW;
            const bool mortar = py % rowH < 2 || shifted % brickW < 2;
            if (mortar) return {0.74f, 0.71f, 0.65f, 1.f};
            const float s =
                0.82f + 0.3f * Rand(Wrap(col, 4), row, 3) + 0.12f * Fbm(u, v, 8, 4) + 0.05f * grain;
            // Wrapping `col` gives the two halves of a brick cut by the picture's edge one shade:
            // in an odd row, pixel 120 shifts to 136, column 4, which wraps to 0, the column at
            // the left edge.
            return Shade(c, s);
        }
        case Pattern::Asphalt: {
            // At size 128 the lane mark below is four pixels wide, 62 to 65, and fills the lower
            // half of the repeat, which leaves the gap between dashes. Its noise test lets the
            // ground show through in spots.
            const float s = 0.82f + 0.22f * Fbm(u, v, 8, 5) + 0.25f * grain;
            // A dashed lane mark down the middle of each repeat, a little worn.
            if (std::abs(u - 0.5f) < 0.016f && v < 0.5f && Noise(u, v, 32, 6) > 0.08f)
                return {0.9f, 0.88f, 0.78f, 1.f};
            return Shade(c, s);
        }
        case Pattern::Grass: {
            // Scaling `u` by a whole number squeezes the noise sideways and still tiles; a
            // fraction would break the match at the edges.
            const float blades = Noise(u * 8.f, v, 16, 8);  // streaks across
            return Shade(c, 0.7f + 0.35f * Fbm(u, v, 4, 9) + 0.2f * blades + 0.12f * grain);
        }
        case Pattern::Gravel: {
            const int cell = n / 16;
            const int cx = px / cell, cy = py / cell;
            const float ox = static_cast<float>(px % cell) / static_cast<float>(cell) - 0.5f;
            const float oy = static_cast<float>(py % cell) / static_cast<float>(cell) - 0.5f;
            // Each cell holds one stone of radius 0.3 to 0.5 cells around its centre, so a stone
            // can touch its cell's border but not be cut off by it.
            const float r = 0.3f + 0.2f * Rand(cx, cy, 10);
            if (ox * ox + oy * oy > r * r) return Shade(c, 0.6f + 0.1f * grain);
            return Shade(c, 0.8f + 0.45f * Rand(cx, cy, 11) + 0.05f * grain);
        }
        case Pattern::Paving: {
            const int slab = n / 2;
            if (px % slab < 2 || py % slab < 2) return Shade(c, 0.62f);
            return Shade(c, 0.88f + 0.15f * Rand(px / slab, py / slab, 12) +
                                0.12f * Fbm(u, v, 8, 13) + 0.04f * grain);
        }
        case Pattern::Tiles: {
            const int tile = n / 8;
            if (px % tile < 1 || py % tile < 1) return Shade(c, 0.7f);
            return Shade(c, 0.94f + 0.1f * Rand(px / tile, py / tile, 14) + 0.02f * grain);
        }
        case Pattern::Metal: {
            // The hash takes only `py`, so its half is constant along a row and draws lines one
            // pixel high across the full width. The two halves together stay within 0 to 1.
            const float brushed = Noise(u, v * 16.f, 4, 15) * 0.5f + Rand(0, py, 16) * 0.5f;
            float s = 0.85f + 0.22f * brushed;
            if (py < 2) s *= 0.7f;  // a seam
            return Shade(c, s);
        }
        case Pattern::Bars:
            return Shade(c, 0.85f + 0.3f * Noise(u, v, 8, 17) + 0.05f * grain);
        case Pattern::Wood:
        case Pattern::Crate: {
            const bool crate = look.pattern == Pattern::Crate;
            const int border = n / 12;
            const bool frame =
                crate && (px < border || px >= n - border || py < border || py >= n - border);
            const int plankH = n / 4;
            // The frame is tested first so that the gaps stop at a crate's border. Plain wood has
            // no frame, and its gaps run from edge to edge.
            if (!frame && py % plankH < 2) return Shade(c, 0.45f);  // the gap between planks
            const int plank = py / plankH;
            // Seeding by plank breaks the grain at each gap; the noise bends the 24 stripes.
            const float rings = u * 24.f + 3.f * Noise(u, v, 4, 18 + static_cast<uint32_t>(plank));
            // A triangle wave: 1 where the fraction is 0, 0 at one half, and back to 1, so the
            // brightness does not jump where `floor` steps.
            const float streak = std::abs(rings - std::floor(rings) - 0.5f) * 2.f;
            float s = 0.78f + 0.18f * streak + 0.14f * Rand(plank, 0, 19) + 0.04f * grain;
            if (frame) s *= 0.72f;
            return Shade(c, s);
        }
        case Pattern::Glass: {
            const int edge = n / 16;
            if (px < edge || py < edge) return {0.2f, 0.22f, 0.24f, 1.f};  // the frame
            // The sheen is a diagonal band where `u - v` lies between 0.02 and 0.18.
            const float sheen = std::abs(u - v - 0.1f) < 0.08f ? 0.35f : 0.f;
            const glm::vec4 sky = Shade(c, 0.9f + 0.25f * v + 0.02f * grain);
            return {std::min(sky.r + sheen, 1.f), std::min(sky.g + sheen, 1.f),
                    std::min(sky.b + sheen, 1.f), c.a};
        }
        case Pattern::Water:
            return Shade(c, 0.8f + 0.35f * Noise(u * 2.f, v, 8, 20) + 0.1f * Fbm(u, v, 4, 21));
        case Pattern::Foliage: {
            const float leaves = Fbm(u, v, 8, 22);
            // The two formulas do not meet at 0.5: the upper starts at 0.9 and the lower ends at
            // 0.8. That step draws the leaf edges.
            return Shade(c, leaves > 0.5f ? 0.9f + 0.5f * (leaves - 0.5f) : 0.6f + 0.4f * leaves);
        }
        case Pattern::Bark:
            // Sixteen cells across but only two up stretch the noise into upright furrows.
            return Shade(c, 0.7f + 0.4f * Noise(u, v, 16, 2, 23) + 0.1f * grain);
        case Pattern::Cloth: {
            // Threads over and under: alternate cells run across and along.
            const int cell = n / 32;
            const bool across = ((px / cell) + (py / cell)) % 2 == 0;
            const int along = across ? py % cell : px % cell;
            const float thread = along == 0 ? 0.8f : 1.f;
            return Shade(c, (0.92f + 0.12f * Noise(u, v, 8, 24)) * thread + 0.04f * grain);
        }
        case Pattern::Rope: {
            // Strands twisting down the length: diagonal stripes.
            const float twist =
                static_cast<float>(Wrap(px + py, n / 4)) / static_cast<float>(n / 4);
            // Before grain, the brightness falls from 1.1 at a strand's edge to 0.75 in its
            // middle, then rises again.
            return Shade(c, 0.75f + 0.35f * std::abs(twist - 0.5f) * 2.f + 0.05f * grain);
        }
    }
    // Each enumerator returns from the switch, so only a value outside the enum gets here.
    return c;
}

uint8_t Byte(float v) {
    // Shades can pass 1: sand at its brightest reaches 0.8 * 1.275 = 1.02. Unclamped, that would
    // be 260, which wraps to 4 in a byte and leaves a dark dot.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

}  // namespace

std::span<const MaterialLook> MaterialLooks() {
    return kLooks;
}

const MaterialLook* FindMaterialLook(std::string_view name) {
    // The match is exact, case included. The pointer leads into the constant table, so it stays
    // valid for the whole run.
    for (const MaterialLook& l : kLooks)
        if (l.name == name) return &l;
    return nullptr;
}

std::vector<uint8_t> MaterialTexture(const MaterialLook& look, int size) {
    // A size out of range is adjusted, not refused, and the result's length follows the adjusted
    // size: asking for 2000 gives 1024 × 1024 × 4 bytes.
    size = std::clamp(size, 16, 1024);
    std::vector<uint8_t> out(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const glm::vec4 p = Pixel(look, x, y, size);
            uint8_t* o =
                &out[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) *
                     4];
            o[0] = Byte(p.r);
            o[1] = Byte(p.g);
            o[2] = Byte(p.b);
            o[3] = Byte(p.a);
        }
    return out;
}

}  // namespace engine
