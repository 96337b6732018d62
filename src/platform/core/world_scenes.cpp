// Scenes and templates: loading (now or at the frame's scene step), unloading, and object
// templates read once from their files.
#include "platform/core/world.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/scene_loader.h"

namespace engine {

// ---- scenes ----

Scene* World::CreateScene(std::string name) {
    scenes_.push_back(std::make_unique<Scene>(std::move(name), -1));
    Scene* s = scenes_.back().get();
    // The first scene made becomes the active one; later ones leave it alone.
    if (!activeScene_) activeScene_ = s;
    return s;
}

Scene* World::dontDestroyScene() {
    // Made on first use and not set active here. FindScene and a Single load both pass over it, so
    // its objects outlast scene changes.
    if (!dontDestroy_) {
        scenes_.push_back(std::make_unique<Scene>("DontDestroyOnLoad", -1));
        dontDestroy_ = scenes_.back().get();
    }
    return dontDestroy_;
}

Scene* World::FindScene(const SceneRef& which) const {
    for (auto& s : scenes_) {
        if (s.get() == dontDestroy_) continue;
        // The reference holds either a build index or a name. If the same scene is loaded twice,
        // the earlier one in scenes_ is found.
        if (auto* i = std::get_if<int>(&which.v)) {
            if (s->buildIndex() == *i) return s.get();
        } else if (s->name() == std::get<std::string>(which.v)) {
            return s.get();
        }
    }
    return nullptr;
}

bool World::InSceneList(const SceneRef& which) const {
    if (sceneList_.Find(which)) return true;
    Debug::LogError(fmt::format(
        "Scene '{}' couldn't be loaded because it has not been added to the build's scene list",
        which.ToString()));
    return false;
}

Scene* World::LoadScene(const SceneRef& which, LoadSceneMode mode) {
    if (inFrame_) {
        RequestLoad(which, mode);
        return nullptr;
    }
    return InSceneList(which) ? DoLoad(which, mode) : nullptr;
}

void World::RequestLoad(const SceneRef& which, LoadSceneMode mode) {
    // Ready at the current frame count, so the next RunSceneOps takes it. No operation object is
    // attached, so the outcome shows only in the log.
    if (InSceneList(which)) sceneOps_.push_back({which, mode, nullptr, false, clock.frameCount});
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(const SceneRef& which, LoadSceneMode mode) {
    // A scene that is not in the list yields an operation already done, so whoever waits on it is
    // not left waiting. Otherwise it is ready one frame later: asked at frame count 100, it is
    // passed over until the count reaches 101.
    auto op = std::make_shared<AsyncOperation>();
    if (InSceneList(which))
        sceneOps_.push_back({which, mode, op, false, clock.frameCount + 1});
    else
        op->done_ = true;
    return op;
}

std::shared_ptr<AsyncOperation> World::UnloadSceneAsync(const SceneRef& which) {
    auto op = std::make_shared<AsyncOperation>();
    if (!FindScene(which)) {
        Debug::LogError(fmt::format("Scene '{}' to unload is not loaded", which.ToString()));
        op->done_ = true;
        return op;
    }
    // The mode is a filler; the unload branch of RunSceneOps does not read it.
    sceneOps_.push_back({which, LoadSceneMode::Single, op, true, clock.frameCount + 1});
    return op;
}

void World::RunSceneOps() {
    if (sceneOps_.empty()) return;
    std::vector<PendingLoad> ops;
    // Loading runs game code and hooks that may ask for more loads. Those go to the emptied list
    // and wait for the next call instead of disturbing this loop.
    ops.swap(sceneOps_);
    for (auto& op : ops) {
        // An operation that is too early or held back by allowSceneActivation is queued again, and
        // the ones after it still go ahead.
        if (clock.frameCount < op.readyFrame || (op.op && !op.op->allowSceneActivation)) {
            sceneOps_.push_back(op);
            continue;
        }
        if (op.unload) {
            // Looked up again, as the scene may have gone since the request.
            if (Scene* s = FindScene(op.which)) DoUnload(s);
        } else {
            Scene* s = DoLoad(op.which, op.mode);
            if (op.op) op.op->scene_ = s;
        }
        // Set after a failed load too; scene_ is then null.
        if (op.op) op.op->done_ = true;
    }
}

Scene* World::DoLoad(const SceneRef& which, LoadSceneMode mode) {
    int index = -1;
    const SceneList::Entry* e = sceneList_.Find(which, &index);
    if (!e) return nullptr;
    json doc;
    std::string error;
    // The file is read before any scene is unloaded, so a missing or malformed one leaves the
    // current scenes as they were.
    if (!ReadJsonFile(e->file, doc, error)) {
        Debug::LogError(fmt::format("Scene '{}' couldn't be loaded: {}", e->name, error));
        return nullptr;
    }
    if (mode == LoadSceneMode::Single) {
        // Collected first because DoUnload erases from scenes_.
        std::vector<Scene*> old;
        for (auto& s : scenes_)
            if (s.get() != dontDestroy_) old.push_back(s.get());
        for (Scene* s : old) DoUnload(s);
        // Objects of the old scenes asked to be destroyed are gone with them.
    }
    scenes_.push_back(std::make_unique<Scene>(e->name, index));
    Scene* s = scenes_.back().get();
    // An additive load keeps the active scene, unless there is none or it is the one for kept
    // objects.
    if (mode == LoadSceneMode::Single || !activeScene_ || activeScene_ == dontDestroy_)
        activeScene_ = s;
    LoadContext ctx;
    ctx.file = e->file;
    // The whole scene is built before the first root is made live, so code run by MakeLive can
    // find objects of later roots.
    std::vector<GameObject*> roots = BuildScene(*this, *s, doc, ctx);
    for (auto& err : ctx.errors) Debug::LogError(err);
    for (GameObject* g : roots)
        if (g->alive() && g->scene() == s) MakeLive(g);
    sceneLoaded_.Run(*s);
    return s;
}

void World::DoUnload(Scene* s) {
    s->unloading_ = true;
    // Handles, since destroying one root may destroy others and change the root list.
    std::vector<Handle> roots;
    roots.reserve(s->roots().size());
    for (GameObject* g : s->roots()) roots.push_back(g->handle());
    // Destroyed first to last, the list reversed meanwhile as it always was for whoever looks.
    std::reverse(s->roots_.Edit().begin(), s->roots_.Edit().end());
    s->roots_.Renumber();
    for (Handle h : roots)
        if (Object* o = Object::Resolve(h)) DestroyNow(o);
    auto it = std::find_if(scenes_.begin(), scenes_.end(),
                           [&](const std::unique_ptr<Scene>& p) { return p.get() == s; });
    // Keeps the scene's memory until the function returns, so s can still be compared below and
    // the world's pointers to it are replaced before it is freed.
    std::unique_ptr<Scene> dying;
    if (it != scenes_.end()) {
        dying = std::move(*it);
        scenes_.erase(it);
    }
    if (s == dontDestroy_) dontDestroy_ = nullptr;
    if (activeScene_ == s) {
        // The first remaining ordinary scene takes over; with none left, the active scene is null.
        activeScene_ = nullptr;
        for (auto& o : scenes_)
            if (o.get() != dontDestroy_) {
                activeScene_ = o.get();
                break;
            }
    }
}

GameObject* World::Template(std::string_view name) {
    // A remembered failure is returned as null here, without another attempt or message.
    for (auto& [n, g] : templateIndex_)
        if (n == name) return g;
    // A template being built that asks for itself, directly or through others, would be built
    // again and again.
    if (auto at = std::find(templatesBuilding_.begin(), templatesBuilding_.end(), name);
        at != templatesBuilding_.end()) {
        // The path starts at the first use of the name: with A and B being built and A asked for
        // again, it reads "A -> B -> A". Null is returned without an index entry, as the outer
        // build of that name has yet to store its own result.
        std::string cycle;
        for (auto it = at; it != templatesBuilding_.end(); ++it)
            cycle += TextExcerpt(*it, 64) + " -> ";
        Debug::LogError(fmt::format("Template '{}' contains itself: {}{}", TextExcerpt(name, 64),
                                    cycle, TextExcerpt(name, 64)));
        return nullptr;
    }
    // Templates reaching further templates (as children or through fields) are built inside one
    // another: a chain as long as this is refused, as deep nesting is.
    if (templatesBuilding_.size() >= static_cast<size_t>(kMaxNesting)) {
        Debug::LogError(fmt::format(
            "Template '{}' couldn't be loaded: templates reach one another more than {} deep "
            "(from '{}')",
            TextExcerpt(name, 64), kMaxNesting, TextExcerpt(templatesBuilding_.front(), 64)));
        return nullptr;
    }
    std::string file, error;
    json doc;
    GameObject* t = nullptr;
    // The name must pass AssetFile first, even when a template reader stands in for the files.
    if (!AssetFile("templates", name, ".json", file, error) ||
        !(templateReader_ ? templateReader_(std::string(name), doc, error)
                          : ReadJsonFile(file, doc, error))) {
        Debug::LogError(fmt::format("Template '{}' couldn't be loaded: {}", TextExcerpt(name, 64),
                                    TextExcerpt(error, 300)));
    } else {
        LoadContext ctx;
        ctx.file = file;
        // BuildTemplate may call back into Template, so the name stays on the stack throughout the
        // build; Done takes it off on every way out, exceptions included.
        templatesBuilding_.emplace_back(name);
        struct Done {
            std::vector<std::string>& building;
            ~Done() { building.pop_back(); }
        } done{templatesBuilding_};
        t = BuildTemplate(*this, doc, ctx);
        for (auto& err : ctx.errors) Debug::LogError(err);
    }
    // Failures are remembered too, so a missing file is reported once.
    templateIndex_.emplace_back(std::string(name), t);
    return t;
}

}  // namespace engine
