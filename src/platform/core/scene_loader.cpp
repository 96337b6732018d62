/*
 * Turns JSON into object trees and object trees back into JSON. Building has two passes: Builder
 * first creates the objects and components and queues entries that have fields, then ReadFields
 * fills those fields once the whole tree stands, so a reference can point forward. Because the
 * queue points into the JSON, the document must outlive the second pass. Copying serializes the
 * original and builds the result again, and both Instantiate and templates used inside scenes rely
 * on it. Bad input is mostly reported through the LoadContext and skipped, so the rest of a
 * document still loads.
 */
#include "platform/core/scene_loader.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/log.h"

namespace engine {

// When the file cannot be opened, out is left as it was; when the text does not parse, out holds a
// discarded value and must not be used.
bool ReadJsonFile(const std::string& path, json& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The last argument turns exceptions off, so bad text comes back as a discarded value, tested
    // below.
    out = json::parse(ss.str(), nullptr, false);
    if (out.is_discarded()) {
        error = path + ": not valid JSON";
        return false;
    }
    return true;
}

// ---- layers ----

namespace {
// One table for the whole process, changed by Define. Indices without an entry, such as 3, have no
// name.
std::map<int, std::string>& layerNames() {
    static std::map<int, std::string> m{
        {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
        {8, "Head"},    {9, "Body"}};
    return m;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // The map is walked in ascending order, so if two layers share a name the lower index is
    // returned.
    for (auto& [i, n] : layerNames())
        if (n == name) return i;
    return -1;
}
std::string LayerMask::LayerToName(int layer) {
    // Uses find because operator[] would add an empty name for each unknown layer asked about.
    auto it = layerNames().find(layer);
    return it == layerNames().end() ? std::string() : it->second;
}
void LayerMask::Define(int layer, std::string name) {
    layerNames()[layer] = std::move(name);
}
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int m = 0;
    // Unknown names add nothing to the mask. Define accepts any index, so the range test keeps the
    // shift within the 32 bits of an int. "Head" and "Body" are 8 and 9, giving 256 + 512 = 768.
    for (auto n : names)
        if (int l = NameToLayer(n); l >= 0 && l < 32) m |= 1 << l;
    return m;
}

// ---- building ----

namespace {

// A component entry whose fields are read once the whole tree stands, so references may point
// anywhere in it. The entry is the file's own JSON (no copy: values may nest deeply).
struct PendingFields {
    Component* component;
    // Points into the caller's document, which must be neither changed nor freed before ReadFields
    // has run.
    const json* entry;
    const GameObject* owner;
    std::string typeName;
    // Null for entries from scene and template files. The entries of one copy share a single list,
    // which is still growing when they are queued and complete when they are read.
    std::shared_ptr<std::vector<GameObject*>> nodes;  // for copies: pre-order node list
};

// Levels of objects from a tree's root down: the root is 1.
int Height(const GameObject* root) {
    int height = 0;
    // An explicit stack replaces recursion. The visiting order is irrelevant because only the
    // largest level is kept; a root with one child gives 2.
    std::vector<std::pair<const GameObject*, int>> todo{{root, 1}};
    while (!todo.empty()) {
        auto [g, level] = todo.back();
        todo.pop_back();
        height = std::max(height, level);
        for (const Transform* c : g->transform()->children())
            todo.emplace_back(c->gameObject(), level + 1);
    }
    return height;
}

}  // namespace

// Holds the state of building one document or copy. BuildObject, or the hand-written walk in Copy,
// fills pending; ReadFields then empties it and must come after the last object is made.
struct SceneLoader::Builder {
    World& w;
    LoadContext& ctx;
    Scene* scene;  // null for templates and copies
    GameObject::State state;
    std::vector<PendingFields> pending;
    // Searched for references when scene is null, so callers have to add their root here before
    // ReadFields.
    std::vector<GameObject*> roots;

    GameObject* MakeObject(const std::string& name, GameObject* parent) {
        GameObject* g =
            w.NewObject(name, parent ? nullptr : scene,
                        state == GameObject::State::Template ? GameObject::State::Template
                                                             : GameObject::State::Building);
        // A child is created without a scene and takes its parent's. Both sides of the link are
        // written directly and must agree; Changed comes after they are set.
        if (parent) {
            g->scene_ = parent->scene_;
            g->transform_->parent_ = parent->transform_;
            parent->transform_->children_.PushBack(g->transform_);
            g->transform_->Changed();
        }
        return g;
    }

    // Keys that are absent leave the transform alone, which is how an entry with a template
    // overrides only the parts it names.
    void ApplyTransform(GameObject* g, const json& j) {
        std::string err;
        Transform* t = g->transform_;
        if (auto it = j.find("position"); it != j.end()) {
            glm::vec3 p = t->localPosition();
            if (!ReadFloats(&p[0], 3, *it, err)) ctx.Error("position: " + err);
            t->SetLocalPosition(p);
        }
        if (auto it = j.find("rotation"); it != j.end()) {
            // Has no starting value, unlike p and s, which begin as the current ones; it is
            // therefore stored only after a successful read.
            glm::quat q;
            if (FieldCodec<glm::quat>::Read(q, *it, ctx, err))
                t->SetLocalRotation(q);
            else
                ctx.Error("rotation: " + err);
        }
        if (auto it = j.find("scale"); it != j.end()) {
            glm::vec3 s = t->localScale();
            if (!ReadFloats(&s[0], 3, *it, err)) ctx.Error("scale: " + err);
            t->SetLocalScale(s);
        }
    }

    // As with the transform, absent keys keep the present value, be it a default or one copied
    // from a template.
    void ApplyHeader(GameObject* g, const json& j) {
        if (auto it = j.find("tag"); it != j.end()) {
            if (it->is_string())
                g->tag = it->get<std::string>();
            else
                ctx.Error("tag: expected text");
        }
        if (auto it = j.find("layer"); it != j.end()) {
            // A number is passed on as it is, while a name must be known: "UI" gives 5, and an
            // undefined name is reported and leaves the layer unchanged.
            if (it->is_number_integer())
                g->SetLayer(it->get<int>());
            else if (it->is_string() && LayerMask::NameToLayer(it->get<std::string>()) >= 0)
                g->SetLayer(LayerMask::NameToLayer(it->get<std::string>()));
            else
                ctx.Error("layer: unknown layer " + JsonExcerpt(*it));
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (it->is_boolean())
                g->activeSelf_ = it->get<bool>();
            else
                ctx.Error("active: expected bool");
        }
        ApplyTransform(g, j);
    }

    // Component entries add components; on a template copy (`patch`) an entry changes the copy's
    // first component of its type, or adds one when the copy has none.
    void AddComponents(GameObject* g, const json& list,
                       const std::shared_ptr<std::vector<GameObject*>>& nodes, bool patch) {
        if (!list.is_array()) {
            ctx.Error("components: expected array");
            return;
        }
        for (const json& cj : list) {
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
                ctx.Error("component without a \"type\"");
                continue;
            }
            const std::string& type = cj["type"].get_ref<const std::string&>();
            Component* c = nullptr;
            if (type == "Transform") {
                // The object already has its transform, so such an entry only sets fields on it
                // and never adds another.
                c = g->transform_;
            } else {
                TypeInfo* t = Registry::Get().Find(type);
                if (!t || !t->create) {
                    ctx.Error(fmt::format("unknown type {}", JsonExcerpt(cj["type"])));
                    continue;
                }
                // When patching, two entries of the same type both reach the same component;
                // otherwise each entry adds a new one.
                if (patch) c = g->GetComponent(*t);
                if (!c) c = g->AddComponent(*t);
            }
            bool hasFields = false;
            for (auto& [k, v] : cj.items()) {
                if (k == "type") continue;
                // Applied at once because it needs no references. Only a Behaviour has this
                // switch, so the key on another component is an error, even with a bool.
                if (k == "enabled") {
                    if (auto* b = dynamic_cast<Behaviour*>(c); b && v.is_boolean())
                        b->enabled_ = v.get<bool>();
                    else
                        ctx.Error(fmt::format("{}.enabled: expected bool", type));
                    continue;
                }
                hasFields = true;
            }
            // Queued in the order met, so when a component is named twice its later entry is read
            // last and overrides the earlier one.
            if (hasFields) pending.push_back({c, &cj, g, type, nodes});
        }
    }

    // A template's copy in place of an entry, or null (reported) when there is none or it would
    // nest deeper than kMaxNesting at `level`.
    GameObject* CopyTemplate(const json& j, const std::string& templateName, GameObject* parent,
                             int level) {
        GameObject* t = w.Template(templateName);
        // The copy's root sits at `level` and Height counts that root as 1, hence the minus one: a
        // template 3 levels high placed at level 5 reaches level 7.
        if (!t || level - 1 + Height(t) > kMaxNesting) {
            // The object these errors concern is never made, so the path it would have had is put
            // in the context for the report and the old one restored afterwards.
            const std::string outer = ctx.objectPath;
            const std::string name =
                j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "?";
            ctx.objectPath = PathExcerpt(parent) + "/" + TextExcerpt(name, 48);
            if (!t)
                ctx.Error(fmt::format("broken reference: template {}", JsonExcerpt(templateName)));
            else
                ctx.Error(fmt::format(
                    "template {} here would nest objects deeper than {} levels; left out",
                    JsonExcerpt(templateName), kMaxNesting));
            ctx.objectPath = outer;
            return nullptr;
        }
        // Copy has read the template's own fields by the time it returns; fields from this entry
        // are queued later and so override them. It uses its own LoadContext, and its errors go to
        // the log instead of ctx.
        GameObject* g = SceneLoader::Copy(w, t, parent ? nullptr : scene);
        if (state == GameObject::State::Template) {
            // Copies are built as loose objects; a template keeps its own.
            g->state_ = GameObject::State::Template;
        }
        if (parent) {
            g->scene_ = parent->scene_;
            g->transform_->parent_ = parent->transform_;
            parent->transform_->children_.PushBack(g->transform_);
            g->transform_->Changed();
        }
        // Without a name in the entry, the copy keeps the template's name.
        if (auto n = j.find("name"); n != j.end() && n->is_string())
            g->name = n->get<std::string>();
        return g;
    }

    // One object and everything below it. Nesting is refused past kMaxNesting levels, which
    // bounds this recursion and every walk of the tree after it.
    GameObject* BuildObject(const json& j, GameObject* parent, int level) {
        // Null means this entry was refused. The caller goes on with the next one, so a bad object
        // costs only itself and what is below it.
        if (!j.is_object()) {
            ctx.Error("object entry is not a JSON object");
            return nullptr;
        }
        GameObject* g = nullptr;
        const auto tmpl = j.find("template");
        if (tmpl != j.end() && tmpl->is_string()) {
            g = CopyTemplate(j, tmpl->get<std::string>(), parent, level);
            if (!g) return nullptr;
        } else {
            const std::string name = j.contains("name") && j["name"].is_string()
                                         ? j["name"].get<std::string>()
                                         : "GameObject";
            g = MakeObject(name, parent);
        }
        // Errors are attributed to ctx.object, and building the children below replaces it. Each
        // level therefore saves the outer object and path and puts them back before returning.
        const GameObject* savedObject = ctx.object;
        const std::string savedPath = std::move(ctx.objectPath);
        ctx.object = g;
        ctx.objectPath.clear();
        if (tmpl != j.end() && !tmpl->is_string()) ctx.Error("template: expected a template name");
        for (auto& [k, v] : j.items()) {
            static const char* known[] = {"name",       "tag",      "layer", "active",
                                          "position",   "rotation", "scale", "template",
                                          "components", "children"};
            // An unknown key is reported, but the object is still built from the others.
            bool ok = false;
            for (const char* kk : known) ok = ok || k == kk;
            if (!ok) ctx.Error(fmt::format("unknown key {}", JsonExcerpt(k)));
        }
        ApplyHeader(g, j);
        // Components are handled before children, so entries are queued parent first and fields
        // are later read in that order.
        if (auto it = j.find("components"); it != j.end()) {
            AddComponents(g, *it, nullptr, tmpl != j.end());
        }
        if (auto it = j.find("children"); it != j.end()) {
            // An object exactly at the limit is kept and only its children are dropped. An empty
            // array there is no error, since it adds no level.
            if (!it->is_array())
                ctx.Error("children: expected array");
            else if (!it->empty() && level >= kMaxNesting)
                ctx.Error(fmt::format(
                    "children: objects nest deeper than {} levels; the deeper ones are left out",
                    kMaxNesting));
            else
                for (const json& cj : *it) BuildObject(cj, g, level + 1);
        }
        ctx.object = savedObject;
        ctx.objectPath = savedPath;
        return g;
    }

    // Splits the path as Scene::FindPath does, but falls back to the builder's own roots, because
    // a template or a copy made without a scene has no scene to search.
    GameObject* FindInRoots(std::string_view path) const {
        std::string_view p = path;
        while (!p.empty() && p.front() == '/') p.remove_prefix(1);
        const size_t slash = p.find('/');
        const std::string_view first = p.substr(0, slash);
        const std::string_view rest = slash == std::string_view::npos ? "" : p.substr(slash + 1);
        const std::vector<GameObject*>& list = scene ? scene->roots() : roots;
        for (GameObject* r : list)
            if (r->name == first) {
                if (Transform* t = r->transform_->Find(rest)) return t->gameObject();
            }
        return nullptr;
    }

    void ReadFields() {
        // The function holds a pointer to this builder, so it may be called only while the builder
        // exists.
        ctx.findPath = [this](std::string_view p) { return FindInRoots(p); };
        for (auto& pf : pending) {
            const TypeInfo* t = pf.component->type();
            ctx.object = pf.owner;
            ctx.objectPath.clear();
            ctx.nodes = pf.nodes.get();
            for (auto& [k, v] : pf.entry->items()) {
                // AddComponents has dealt with these two keys already.
                if (k == "type" || k == "enabled") continue;
                // A component without type information has no known fields, so each of its keys
                // ends up as an error.
                const FieldInfo* f = t ? t->FindField(k) : nullptr;
                if (!f) {
                    ctx.Error(fmt::format("{}: unknown field {}", pf.typeName, JsonExcerpt(k)));
                    continue;
                }
                ctx.where = pf.typeName;
                f->read(static_cast<Object*>(pf.component), v, ctx);
                ctx.where.clear();
            }
        }
        // ctx.nodes points into a list that the pending entries share, so it is reset before
        // clearing them may free that list.
        ctx.object = nullptr;
        ctx.nodes = nullptr;
        pending.clear();
    }
};

namespace {

// Writes the keys that ApplyHeader and AddComponents read back; a change to the format on one side
// needs the same change on the other.
void SerializeInto(const GameObject* g, SaveContext& ctx, json& out) {
    out["name"] = g->name;
    out["tag"] = g->tag;
    out["layer"] = g->layer();
    out["active"] = g->activeSelf();
    const Transform* t = g->transform();
    const glm::vec3& p = t->localPosition();
    const glm::quat& q = t->localRotation();
    const glm::vec3& s = t->localScale();
    out["position"] = {p.x, p.y, p.z};
    // Written in the order x, y, z, w, which the quaternion codec has to accept when
    // ApplyTransform reads it back.
    out["rotation"] = {q.x, q.y, q.z, q.w};
    out["scale"] = {s.x, s.y, s.z};
    json comps = json::array();
    for (auto& c : g->components()) {
        // The transform's pose is already written under the object's own keys.
        if (c.get() == t) continue;
        const TypeInfo* ti = c->type();
        if (!ti) continue;  // unreflected components are not copied
        json cj;
        cj["type"] = ti->name;
        // Written only for a Behaviour, matching AddComponents, which reports the key on anything
        // else.
        if (auto* b = dynamic_cast<const Behaviour*>(c.get())) cj["enabled"] = b->enabled();
        for (const FieldInfo* f : ti->AllFields())
            cj[f->name] = f->write(static_cast<const Object*>(c.get()), ctx);
        comps.push_back(std::move(cj));
    }
    out["components"] = std::move(comps);
    json kids = json::array();
    for (Transform* c : t->children()) {
        json k;
        SerializeInto(c->gameObject(), ctx, k);
        kids.push_back(std::move(k));
    }
    out["children"] = std::move(kids);
}

// Lists a parent before its children and each child's subtree before the next sibling: for A with
// children B and C, and D below B, the order is A, B, D, C. Copy depends on this order.
void CollectNodes(const GameObject* g, std::vector<const GameObject*>& out) {
    out.push_back(g);
    for (Transform* c : g->transform()->children()) CollectNodes(c->gameObject(), out);
}

}  // namespace

std::vector<GameObject*> SceneLoader::Build(World& w, Scene& scene, const json& doc,
                                            LoadContext& ctx) {
    Builder b{w, ctx, &scene, GameObject::State::Building, {}, {}};
    // Without the array nothing is built and the result is empty; the reason is in ctx.
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        ctx.Error("a scene file needs an \"objects\" array");
        return {};
    }
    for (auto& [k, v] : doc.items())
        if (k != "name" && k != "objects") ctx.Error(fmt::format("unknown key \"{}\"", k));
    for (const json& oj : doc["objects"]) {
        if (GameObject* g = b.BuildObject(oj, nullptr, 1)) b.roots.push_back(g);
    }
    // Runs after the last root is built, so a field in the first object can refer to the last one.
    // The objects are returned still unlive; making them live is left to the caller.
    b.ReadFields();
    return b.roots;
}

// The document is a single object, not an "objects" array. Returns null when that object is
// refused.
GameObject* SceneLoader::BuildTemplate(World& w, const json& doc, LoadContext& ctx) {
    Builder b{w, ctx, nullptr, GameObject::State::Template, {}, {}};
    GameObject* root = b.BuildObject(doc, nullptr, 1);
    if (!root) return nullptr;
    // There is no scene to search, so path references resolve only if the root is listed before
    // ReadFields.
    b.roots.push_back(root);
    b.ReadFields();
    return root;
}

json SceneLoader::Serialize(const GameObject* root, SaveContext& ctx) {
    // The list has to be complete before the first field is written, as a field may refer to an
    // object further on in the tree.
    ctx.nodes.clear();
    CollectNodes(root, ctx.nodes);
    json out;
    SerializeInto(root, ctx, out);
    return out;
}

// Makes a tree that is not yet live; components without type information are missing from it,
// since Serialize skips them. Under a null scene the result is a loose object for the caller to
// attach.
GameObject* SceneLoader::Copy(World& w, const GameObject* original, Scene* scene) {
    SaveContext save;
    // The queued entries point into this tree, so it must stay alive until ReadFields returns.
    const json tree = Serialize(original, save);
    LoadContext ctx;
    ctx.file = "copy of " + original->name;
    ctx.copying = true;
    Builder b{w, ctx, scene, GameObject::State::Building, {}, {}};
    // Position i here corresponds to position i in save.nodes, which lets a reference inside the
    // original be turned into one inside the copy.
    auto nodes = std::make_shared<std::vector<GameObject*>>();
    // Build by hand so the node list matches the original's pre-order.
    std::function<GameObject*(const json&, GameObject*)> make = [&](const json& j,
                                                                    GameObject* parent) {
        GameObject* g = b.MakeObject(j["name"].get<std::string>(), parent);
        // Added before the children are made, which gives the same order as CollectNodes.
        nodes->push_back(g);
        b.ApplyHeader(g, j);
        b.AddComponents(g, j["components"], nodes, false);
        for (const json& k : j["children"]) make(k, g);
        return g;
    };
    GameObject* root = make(tree, nullptr);
    b.roots.push_back(root);
    b.ReadFields();
    // The context is local, so its errors would be lost if they were not logged here.
    for (auto& e : ctx.errors) Debug::LogError(e);
    return root;
}

// ---- Instantiate ----

namespace {
GameObject* InstantiateImpl(const GameObject* original, Transform* parent, const glm::vec3* pos,
                            const glm::quat* rot) {
    if (!original) {
        Debug::LogError("The object you want to instantiate is null.");
        return nullptr;
    }
    World& w = World::current();
    // Makes a scene when none is active, so the copy always has one to go into; this happens even
    // when a parent is given.
    Scene* scene = w.activeScene() ? w.activeScene() : w.CreateScene("Untitled");
    // With a parent, the copy starts loose and is attached by SetParent below.
    GameObject* g = SceneLoader::Copy(w, original, parent ? nullptr : scene);
    g->name = original->name + "(Clone)";
    if (parent) {
        g->transform()->SetParent(parent, false);
    }
    if (pos) g->transform()->SetPosition(*pos);
    if (rot) g->transform()->SetRotation(*rot);
    // Comes last so that name, parent and pose are settled before the object goes live.
    w.MakeLive(g);
    return g;
}
}  // namespace

GameObject* Instantiate(const GameObject* original) {
    return InstantiateImpl(original, nullptr, nullptr, nullptr);
}
GameObject* Instantiate(const GameObject* original, glm::vec3 position, glm::quat rotation) {
    return InstantiateImpl(original, nullptr, &position, &rotation);
}
GameObject* Instantiate(const GameObject* original, Transform* parent) {
    return InstantiateImpl(original, parent, nullptr, nullptr);
}

}  // namespace engine
