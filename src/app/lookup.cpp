/*
 * Turns the text a script uses to name an object into the object itself. ResolveTarget splits the
 * text: without a leading @ it goes to FindByPath, while @Type finds the first matching component
 * by a depth-first walk of the scenes, and @Type.field then follows that component's reference
 * through ReferencedObject. A failed step in ResolveTarget writes its reason to `why` and returns
 * nullptr. Nothing is cached, so a lookup walks the world as it stands.
 */
#include "app/lookup.h"

#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace app {

using engine::GameObject;

GameObject* FindByPath(const engine::World& world, std::string_view path) {
    for (auto& s : world.scenes())
        if (GameObject* g = s->FindPath(path)) return g;
    return nullptr;
}

namespace {
engine::Component* FirstInTree(const GameObject* g, const engine::TypeInfo& t) {
    if (engine::Component* c = g->GetComponent(t)) return c;
    for (engine::Transform* child : g->transform()->children())
        if (engine::Component* c = FirstInTree(child->gameObject(), t)) return c;
    return nullptr;
}
}  // namespace

engine::Component* FindFirstOfType(const engine::World& world, const engine::TypeInfo& t) {
    for (auto& s : world.scenes())
        for (GameObject* root : s->roots())
            if (engine::Component* c = FirstInTree(root, t)) return c;
    return nullptr;
}

GameObject* ReferencedObject(const engine::Component* c, const engine::FieldInfo& f,
                             bool& isReference) {
    isReference = f.typeName == engine::FieldCodec<engine::Ref<GameObject>>::kName;
    if (!isReference) return nullptr;
    // With no nodes, the codec writes every reference as the referred object's handle.
    const engine::SaveContext outside;
    // The reference is read by writing the field to JSON and picking the handle out, so the
    // field's C++ type need not be known here.
    const engine::json j = f.write(static_cast<const engine::Object*>(c), outside);
    auto it = j.is_object() ? j.find("$handle") : j.end();
    // An empty reference returns nullptr with isReference still true, which is how ResolveTarget
    // tells it from a field of another kind.
    if (!j.is_object() || it == j.end() || !it->is_array() || it->size() != 2) return nullptr;
    const engine::Handle h{(*it)[0].get<uint32_t>(), (*it)[1].get<uint32_t>()};
    return dynamic_cast<GameObject*>(engine::Object::Resolve(h));
}

GameObject* ResolveTarget(const engine::World& world, std::string_view spec, std::string& why) {
    if (spec.empty() || spec.front() != '@') {
        GameObject* g = FindByPath(world, spec);
        if (!g) why = fmt::format("an object at {}, found none", spec);
        return g;
    }
    const std::string_view rest = spec.substr(1);
    // For @Door.target the dot is at 4 in the rest and the type name is Door; with no dot, npos
    // makes substr take the whole rest.
    const size_t dot = rest.find('.');
    const std::string_view typeName = rest.substr(0, dot);
    const engine::TypeInfo* t = engine::Registry::Get().Find(typeName);
    if (!t || !t->isInstance) {
        why = fmt::format("a registered behaviour type {}, found none", typeName);
        return nullptr;
    }
    engine::Component* c = FindFirstOfType(world, *t);
    if (!c) {
        why = fmt::format("an object with a {}, found none in the loaded scenes", typeName);
        return nullptr;
    }
    if (dot == std::string_view::npos) return c->gameObject();

    const std::string_view fieldName = rest.substr(dot + 1);
    // The component may be of a type derived from the one named, so the field is looked up on its
    // own type.
    const engine::TypeInfo* actual = c->type() ? c->type() : t;
    const engine::FieldInfo* f = actual->FindField(fieldName);
    if (!f) {
        why = fmt::format("a field {} on {}, found none", fieldName, actual->name);
        return nullptr;
    }
    bool isReference = false;
    GameObject* g = ReferencedObject(c, *f, isReference);
    if (!isReference)
        why = fmt::format("{}.{} to be a reference, found a field of kind {}", actual->name,
                          fieldName, f->typeName);
    else if (!g)
        why = fmt::format("{}.{} on {} to refer to an object, found it empty", actual->name,
                          fieldName, c->transform()->path());
    return g;
}

}  // namespace app
