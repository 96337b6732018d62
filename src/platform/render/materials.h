#pragma once
// The looks surfaces are named by: a material's `name` ("brick", "asphalt", ...) picks a row of
// this table, a texture drawn by our own code, its colour, how rough it is and how many metres
// one repeat of its texture covers. The level descriptions and the scenes name these rows; the
// renderer draws a named surface with its texture in world space (so a long wall does not stretch
// it) and tints it by the material's colour relative to the row's.
//
// Free of GL: the pixels are made here, the renderer uploads them once per look.

#include <cstdint>
#include <glm/vec4.hpp>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

enum class Pattern : uint8_t {
    Plain,     // faint grain: paint, plaster, van bodies, markers
    Concrete,  // mottled, with formwork joints
    Brick,     // running bond with mortar
    Asphalt,   // speckled, a dashed lane mark across each repeat
    Grass,     // blades of several greens
    Gravel,    // stones
    Paving,    // square slabs
    Tiles,     // small square tiles with grout
    Metal,     // brushed, with a seam
    Bars,      // dark painted iron
    Wood,      // planks with grain
    Crate,     // planks in a frame
    Glass,     // panes with a sheen
    Water,     // ripples
    Foliage,   // leaves
    Bark,      // vertical furrows
    Lamp,      // plain and bright
    Cloth,     // a fine weave: canvas, mats
    Rope,      // twisted strands
};

struct MaterialLook {
    std::string_view name;
    Pattern pattern;
    glm::vec4 color;  // the texture's own colour: a material of this colour draws it as made
    float roughness;  // 0 polished … 1 matt
    float tile;       // metres per repeat of the texture
};

// Every row, in table order.
std::span<const MaterialLook> MaterialLooks();
// The row of `name`, or nullptr (the caller falls back to the material's colour alone).
const MaterialLook* FindMaterialLook(std::string_view name);

// The look's texture, `size` × `size` RGBA pixels (rows bottom-up), the same bytes on every
// run and machine: the patterns use only integer hashing of the pixel position.
constexpr int kMaterialTextureSize = 128;
std::vector<uint8_t> MaterialTexture(const MaterialLook& look, int size = kMaterialTextureSize);

}  // namespace engine
