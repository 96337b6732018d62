// scenecheck: builds every scene and template file with the game's own loader, without making
// anything live, and reports every error with its file and object path: the loader's own
// (unknown types and fields, broken references, template cycles, nesting past the limit, asset
// names outside the asset folder), wired calls to no operation, buttons that press themselves,
// and a gang-fight list too short for the fights or with a gangster missing, and, in a scene
// of story missions, objectives whose objects are missing or cannot be walked
// to over the navigation mesh from the mission's start point (tools/missioncheck).
//
//   scenecheck [--assets DIR] [FILE...]
//
// Without files it checks <assets>/templates/*.json, then <assets>/scenes/*.json. A file in a
// folder named "templates" is a template, any other a scene. Exit 0 when clean, 1 with errors,
// 2 for usage errors.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/program_info.h"
#include "game/arena/ironman_controler.h"
#include "mission_check.h"
#include "platform/core/events.h"
#include "platform/core/log.h"
#include "platform/core/scene_loader.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace fs = std::filesystem;
using engine::GameObject;
using engine::json;

namespace {

struct Checker {
    engine::World world;
    std::vector<std::string> errors;  // in order of discovery, each once
    std::set<std::string> seen;
    size_t filesWithErrors = 0;

    void Report(const std::string& e) {
        if (seen.insert(e).second) errors.push_back(e);
    }

    static bool ArgFits(engine::MethodInfo::ArgKind k, const json& arg) {
        using K = engine::MethodInfo::ArgKind;
        switch (k) {
            case K::None:
                return true;
            case K::Int:
            case K::Bool:
                return arg.is_number_integer() || arg.is_boolean();
            case K::Float:
                return arg.is_number();
            case K::Text:
                return arg.is_string();
        }
        return false;
    }

    // Wired calls are resolved only at a click; a misspelt operation would pass a plain load.
    void CheckEvents(const GameObject* g, const std::string& file) {
        for (auto& c : g->components()) {
            const engine::TypeInfo* t = c->type();
            if (!t) continue;
            for (const engine::FieldInfo* f : t->AllFields()) {
                if (f->typeName != engine::FieldCodec<engine::Event>::kName) continue;
                const engine::SaveContext outside;  // references come back as handles
                const json calls = f->write(static_cast<const engine::Object*>(c.get()), outside);
                for (size_t i = 0; i < calls.size(); ++i) {
                    const json& call = calls[i];
                    const json& ref = call["target"];
                    if (!ref.is_object() || !ref.contains("$handle")) continue;  // reported
                    const engine::Handle h{ref["$handle"][0].get<uint32_t>(),
                                           ref["$handle"][1].get<uint32_t>()};
                    auto* target = dynamic_cast<GameObject*>(engine::Object::Resolve(h));
                    if (!target) continue;
                    const std::string method = call["method"].get<std::string>();
                    const std::string where = fmt::format(
                        "{}: {}: {}.{}[{}]", file, g->transform()->path(), t->name, f->name, i);
                    const engine::MethodInfo* m = nullptr;
                    for (auto& tc : target->components())
                        if (tc->type() && (m = tc->type()->FindMethod(method))) break;
                    if (!m && method != "SetActive")
                        Report(fmt::format("{}: no operation \"{}\" on {}", where, method,
                                           target->transform()->path()));
                    else if (m && !ArgFits(m->argKind, call["arg"]))
                        Report(fmt::format("{}: {} does not take the argument {}", where, method,
                                           engine::JsonExcerpt(call["arg"])));
                }
            }
        }
        for (engine::Transform* child : g->transform()->children())
            CheckEvents(child->gameObject(), file);
    }

    // A gang-fight list shorter than the fights need, or with a hole, leaves a fight unwinnable
    // and says so only when that fight is played.
    void CheckGangFights(const GameObject* g, const std::string& file) {
        if (const auto* fights = g->GetComponent<game::Ironman_Controler>())
            for (const std::string& f : fights->Faults(-1))
                Report(
                    fmt::format("{}: {}: Ironman_Controler: {}", file, g->transform()->path(), f));
        for (engine::Transform* child : g->transform()->children())
            CheckGangFights(child->gameObject(), file);
    }

    // A button whose click presses itself, directly or through other buttons, would press again
    // and again; the game refuses the second press, and here it is an error.
    void CheckPressCycles(const std::vector<GameObject*>& built, const std::string& file) {
        std::vector<engine::Button*> buttons;
        // In the file's order, so a cycle is named from its first button.
        std::vector<const GameObject*> todo(built.rbegin(), built.rend());
        while (!todo.empty()) {
            const GameObject* g = todo.back();
            todo.pop_back();
            for (auto& c : g->components())
                if (auto* b = dynamic_cast<engine::Button*>(c.get())) buttons.push_back(b);
            const auto& children = g->transform()->children();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                todo.push_back((*it)->gameObject());
        }
        // The button a wired "Press" reaches: the first behaviour of the target that has it.
        const auto pressed = [](const engine::PersistentCall& call) -> engine::Button* {
            GameObject* target = call.target.get();
            if (!target || call.method != "Press") return nullptr;
            for (auto& c : target->components())
                if (c->type() && c->type()->FindMethod("Press"))
                    return dynamic_cast<engine::Button*>(c.get());
            return nullptr;
        };
        enum class Mark { New, OnPath, Done };
        std::map<const engine::Button*, Mark> marks;
        for (engine::Button* start : buttons) {
            if (marks[start] != Mark::New) continue;
            // Depth first without recursion: each entry is a button and its next call.
            std::vector<std::pair<engine::Button*, size_t>> path{{start, 0}};
            marks[start] = Mark::OnPath;
            while (!path.empty()) {
                auto& [b, next] = path.back();
                if (next == b->onClick.calls.size()) {
                    marks[b] = Mark::Done;
                    path.pop_back();
                    continue;
                }
                engine::Button* to = pressed(b->onClick.calls[next++]);
                if (!to) continue;
                if (marks[to] == Mark::OnPath) {
                    std::string cycle;
                    auto at = std::find_if(path.begin(), path.end(),
                                           [to](auto& e) { return e.first == to; });
                    for (auto it = at; it != path.end(); ++it)
                        cycle += engine::PathExcerpt(it->first->gameObject()) + " -> ";
                    Report(
                        fmt::format("{}: {}: Button.onClick: the press presses itself again: "
                                    "{}{}",
                                    file, engine::PathExcerpt(to->gameObject()), cycle,
                                    engine::PathExcerpt(to->gameObject())));
                } else if (marks[to] == Mark::New) {
                    marks[to] = Mark::OnPath;
                    path.emplace_back(to, 0);
                }
            }
        }
    }

    void CheckFile(const fs::path& path, bool isTemplate, const fs::path& templateDir) {
        const size_t before = errors.size();
        const size_t logBefore = engine::Log::Lines().size();
        const std::string file = path.string();
        engine::LoadContext ctx;
        ctx.file = file;
        std::vector<GameObject*> built;
        bool cached = false;

        std::error_code ec;
        if (isTemplate && fs::equivalent(path.parent_path(), templateDir, ec)) {
            // Through the world's template cache, as scenes reach templates.
            if (GameObject* t = world.Template(path.stem().string())) built.push_back(t);
            cached = true;
        } else {
            json doc;
            std::string error;
            if (!engine::ReadJsonFile(file, doc, error)) {
                Report(error);
            } else if (isTemplate) {
                if (GameObject* t = engine::SceneLoader::BuildTemplate(world, doc, ctx))
                    built.push_back(t);
            } else {
                engine::Scene* scene = world.CreateScene(path.stem().string());
                built = engine::SceneLoader::Build(world, *scene, doc, ctx);
            }
        }
        for (const std::string& e : ctx.errors) Report(e);
        const auto& lines = engine::Log::Lines();
        for (size_t i = logBefore; i < lines.size(); ++i)
            if (lines[i].level == engine::LogLevel::Error) Report(lines[i].text);
        for (GameObject* g : built) CheckEvents(g, file);
        for (GameObject* g : built) CheckGangFights(g, file);
        CheckPressCycles(built, file);
        if (!isTemplate && errors.size() == before)
            for (const missioncheck::Finding& f : missioncheck::CheckMissions(world, built))
                Report(fmt::format("{}: {}", file, f.text));
        // Last first: each root then leaves the end of its scene's list, in constant time.
        if (!cached)
            for (auto it = built.rbegin(); it != built.rend(); ++it) engine::DestroyImmediate(*it);
        if (errors.size() != before) ++filesWithErrors;
    }
};

std::vector<fs::path> JsonFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Checks scene and template files with the scene loader."};
    app::DescribeProgram(cli, "scenecheck");
    std::string assets;
    std::vector<std::string> files;
    cli.add_option("--assets", assets, "Asset folder (default: the game's)")
        ->check(CLI::ExistingDirectory);
    cli.add_option("files", files, "Files to check (default: every scene and template)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? 0 : 2;
    }
    if (!assets.empty()) engine::Application::SetAssetPath(assets);
    engine::Log::SetEcho(false);

    if (engine::Application::assetPath().empty()) return 1;  // the lookup said where it looked
    const fs::path root = engine::Application::assetPath();
    const fs::path templateDir = root / "templates";
    std::vector<std::pair<fs::path, bool>> todo;  // path, is a template
    if (files.empty()) {
        for (auto& p : JsonFiles(templateDir)) todo.push_back({p, true});
        for (auto& p : JsonFiles(root / "scenes")) todo.push_back({p, false});
    } else {
        for (auto& f : files) {
            const fs::path p(f);
            todo.push_back({p, p.parent_path().filename() == "templates"});
        }
    }

    if (todo.empty()) {
        std::cout << "scenecheck: no scene or template files under " << root.string() << '\n';
        return 1;
    }
    Checker check;
    for (auto& [path, isTemplate] : todo) {
        try {
            check.CheckFile(path, isTemplate, templateDir);
        } catch (const std::exception& e) {
            // The loader throws on some malformed values instead of reporting them.
            check.Report(fmt::format("{}: the loader failed: {}", path.string(), e.what()));
            ++check.filesWithErrors;
        }
    }

    for (const std::string& e : check.errors) std::cout << e << '\n';
    if (check.errors.empty()) {
        std::cout << fmt::format("scenecheck: {} file{} checked, no errors\n", todo.size(),
                                 todo.size() == 1 ? "" : "s");
        return 0;
    }
    std::cout << fmt::format("scenecheck: {} error{} in {} of {} files\n", check.errors.size(),
                             check.errors.size() == 1 ? "" : "s", check.filesWithErrors,
                             todo.size());
    return 1;
}
