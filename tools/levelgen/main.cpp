// levelgen: builds a scene from its hand-written base file and a level description, then checks
// that every mission of it can be played through (its objectives' objects exist and can be
// walked to over the navigation mesh, no key lies behind the door it opens).
//
//   levelgen --assets DIR -o OUT.json BASE.json LEVEL.level
//
// Each fault is one line, "FILE:LINE: what" for the description; exit 0 with the scene written,
// 1 with faults (nothing written), 2 for usage errors.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "level.h"
#include "mission_check.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_loader.h"
#include "platform/core/world.h"

namespace fs = std::filesystem;

namespace {

bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Builds a scene from its base file and a level description."};
    std::string assets, out, basePath, levelPath;
    cli.add_option("--assets", assets, "Asset folder the scene's templates come from")
        ->required()
        ->check(CLI::ExistingDirectory);
    cli.add_option("-o,--output", out, "The scene file to write")->required();
    cli.add_option("base", basePath, "The scene's hand-written objects")->required();
    cli.add_option("level", levelPath, "The level description")->required();
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? 0 : 2;
    }
    engine::Application::SetAssetPath(assets);
    engine::Log::SetEcho(false);

    std::string baseText, levelText;
    if (!ReadText(basePath, baseText)) {
        std::cout << basePath << ": cannot be read\n";
        return 1;
    }
    if (!ReadText(levelPath, levelText)) {
        std::cout << levelPath << ": cannot be read\n";
        return 1;
    }
    engine::json scene = engine::json::parse(baseText, nullptr, false);
    if (scene.is_discarded() || !scene.is_object()) {
        std::cout << basePath << ": not a JSON scene\n";
        return 1;
    }
    levelgen::Result r = levelgen::Generate(levelText, levelPath, scene);
    std::vector<std::string> faults = r.errors;

    if (faults.empty()) {
        // The scene as the game builds it, and each mission walked through on its mesh.
        engine::World world;
        engine::LoadContext ctx;
        ctx.file = out;
        engine::Scene* s = world.CreateScene(fs::path(out).stem().string());
        const size_t logBefore = engine::Log::Lines().size();
        std::vector<engine::GameObject*> built = engine::SceneLoader::Build(world, *s, scene, ctx);
        faults.insert(faults.end(), ctx.errors.begin(), ctx.errors.end());
        const auto& lines = engine::Log::Lines();
        for (size_t i = logBefore; i < lines.size(); ++i)
            if (lines[i].level == engine::LogLevel::Error) faults.push_back(lines[i].text);
        if (faults.empty())
            for (const missioncheck::Finding& f : missioncheck::CheckMissions(world, built)) {
                auto at = r.lines.find({f.mission, f.objective});
                if (at == r.lines.end()) at = r.lines.find({f.mission, -1});
                faults.push_back(at == r.lines.end()
                                     ? fmt::format("{}: {}", levelPath, f.text)
                                     : fmt::format("{}:{}: {}", levelPath, at->second, f.text));
            }
        for (auto it = built.rbegin(); it != built.rend(); ++it) engine::DestroyImmediate(*it);
    }
    if (!faults.empty()) {
        for (const std::string& f : faults) std::cout << f << '\n';
        std::cout << fmt::format("levelgen: {} fault{}, {} not written\n", faults.size(),
                                 faults.size() == 1 ? "" : "s", out);
        return 1;
    }
    const fs::path tmp = out + ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary);
        o << scene.dump(1) << '\n';
        if (!o) {
            std::cout << out << ": cannot be written\n";
            return 1;
        }
    }
    std::error_code ec;
    fs::rename(tmp, out, ec);
    if (ec) {
        std::cout << out << ": cannot be written: " << ec.message() << '\n';
        return 1;
    }
    return 0;
}
