#include "platform/render/materials.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/random.h"

namespace engine {
namespace {

const std::filesystem::path kAssets = std::filesystem::path(TEST_FIXTURES) / ".." / ".." / "assets";

// The names of every `material` line of the level descriptions, and every material name the
// scene files and templates give.
std::set<std::string> NamesInUse() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(kAssets / "levels")) {
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string what, name;
            if (words >> what >> name && what == "material") names.insert(name);
        }
    }
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
        if (j.is_object()) {
            if (auto m = j.find("material"); m != j.end() && m->is_object() && m->contains("name"))
                names.insert((*m)["name"].get<std::string>());
            for (const auto& [k, v] : j.items()) walk(v);
        } else if (j.is_array()) {
            for (const auto& v : j) walk(v);
        }
    };
    for (const char* folder : {"scenes", "templates"})
        for (const auto& e : std::filesystem::directory_iterator(kAssets / folder)) {
            if (e.path().extension() != ".json") continue;
            std::ifstream in(e.path());
            walk(nlohmann::json::parse(in, nullptr, false));
        }
    return names;
}

TEST(MaterialLooks, EveryNameTheLevelsAndScenesUseHasALook) {
    const std::set<std::string> names = NamesInUse();
    ASSERT_GE(names.size(), 20u) << "the level descriptions were not found under " << kAssets;
    for (const std::string& n : names) EXPECT_NE(FindMaterialLook(n), nullptr) << n;
    EXPECT_EQ(FindMaterialLook("no such look"), nullptr);
}

// The same bytes every time, whatever ran before (no shared random state), and a picture that
// shows a pattern: not one flat colour.
TEST(MaterialLooks, TexturesAreTheSameEveryTimeAndPatterned) {
    for (const MaterialLook& look : MaterialLooks()) {
        SCOPED_TRACE(std::string(look.name));
        const std::vector<uint8_t> first = MaterialTexture(look);
        ASSERT_EQ(first.size(),
                  static_cast<size_t>(kMaterialTextureSize * kMaterialTextureSize * 4));
        Random::InitState(99);
        (void)Random::Range(0, 1000);
        MaterialTexture(*FindMaterialLook("brick"));
        EXPECT_EQ(MaterialTexture(look), first);
        if (look.pattern == Pattern::Lamp) continue;
        std::set<uint32_t> colours;
        for (size_t i = 0; i < first.size(); i += 4)
            colours.insert(
                static_cast<uint32_t>(first[i] << 16 | first[i + 1] << 8 | first[i + 2]));
        EXPECT_GT(colours.size(), 8u);
    }
}

// The tint is the material's colour over the look's: a look's texture must average near its own
// colour, or a level's surface of that colour would come out darker or lighter than asked.
TEST(MaterialLooks, TexturesAverageNearTheirColour) {
    for (const MaterialLook& look : MaterialLooks()) {
        SCOPED_TRACE(std::string(look.name));
        const std::vector<uint8_t> px = MaterialTexture(look);
        double sum[3] = {0, 0, 0};
        for (size_t i = 0; i < px.size(); i += 4)
            for (int c = 0; c < 3; ++c) sum[c] += px[i + static_cast<size_t>(c)] / 255.0;
        const double n = static_cast<double>(px.size() / 4);
        const double lum = (sum[0] + sum[1] + sum[2]) / (3 * n);
        const double want = (look.color.r + look.color.g + look.color.b) / 3.0;
        EXPECT_NEAR(lum, want, 0.2 * want + 0.03);
    }
}

}  // namespace
}  // namespace engine
