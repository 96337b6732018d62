// Fuzz target for scene and template files: the input is a scene file's JSON, and its key
// "templates" (when it is an object) holds the templates it may use, by name, as the template
// folder would. The scene is built, made live, stepped, every button is pressed, and each root
// is copied, then everything is unloaded. Any input must end in a scene or in error lines: no
// crash, no hang, no sanitizer report.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/scene_loader.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace {

std::vector<engine::Handle> Buttons(const engine::World& w) {
    std::vector<engine::Handle> out;
    std::vector<engine::GameObject*> todo;
    w.ForEachRoot([&](engine::GameObject* g) { todo.push_back(g); });
    while (!todo.empty()) {
        engine::GameObject* g = todo.back();
        todo.pop_back();
        if (auto* b = g->GetComponent<engine::Button>()) out.push_back(b->handle());
        for (engine::Transform* c : g->transform()->children()) todo.push_back(c->gameObject());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        engine::Log::SetEcho(false);
        engine::Application::SetAssetPath(BRAWLER_SOURCE_ASSETS);
        return true;
    }();
    (void)once;
    engine::Log::Clear();
    engine::json doc = engine::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) return 0;
    engine::json templates = engine::json::object();
    if (doc.is_object())
        if (auto it = doc.find("templates"); it != doc.end() && it->is_object()) {
            templates = std::move(*it);
            doc.erase("templates");
        }

    engine::World w;
    // Each name is read at most once (the world keeps what it built, failures too), so the
    // value can be moved out: copying a deeply nested value would recurse.
    w.SetTemplateReader(
        [&templates](const std::string& name, engine::json& out, std::string& error) {
            auto it = templates.find(name);
            if (it == templates.end()) return error = "no such template", false;
            out = std::move(*it);
            return true;
        });
    engine::Scene* scene = w.CreateScene("Fuzz");
    engine::LoadContext ctx;
    ctx.file = "fuzz.json";
    for (engine::GameObject* g : engine::SceneLoader::Build(w, *scene, doc, ctx))
        if (g->alive() && g->scene() == scene) w.MakeLive(g);
    w.Step(1.f / 60.f);
    for (engine::Handle h : Buttons(w))
        if (auto* b = dynamic_cast<engine::Button*>(engine::Object::Resolve(h))) (void)b->Press();
    w.Step(1.f / 60.f);
    const std::vector<engine::GameObject*> roots = scene->GetRootGameObjects();
    std::vector<engine::Handle> handles;
    for (engine::GameObject* g : roots) handles.push_back(g->handle());
    for (engine::Handle h : handles)
        if (auto* g = dynamic_cast<engine::GameObject*>(engine::Object::Resolve(h)))
            (void)engine::Instantiate(g);
    w.Step(1.f / 60.f);
    return 0;
}
