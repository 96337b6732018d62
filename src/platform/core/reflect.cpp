/*
 * Reaches types, fields and methods by name through one Registry, moves field values to and from
 * JSON, and calls methods with loosely typed arguments. Lookups walk from a type up to its bases,
 * so the nearest class wins. LoadContext gathers errors together with the place they belong to,
 * while SaveContext writes object references in a form that ResolveObject accepts only while
 * copying. An Event goes through CallByName to MethodInfo::Invoke, which converts the argument
 * before anything is called.
 */
#include "platform/core/reflect.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/events.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace engine {

std::string ArgToString(const Arg& a) {
    struct V {
        std::string operator()(std::monostate) const { return "(none)"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const { return fmt::format("{}", f); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        // Quoted, so the text "5" can be told from the int 5 in a message.
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    };
    return std::visit(V{}, a);
}

std::string JsonKind(const json& j) {
    switch (j.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "bool";
        // The JSON library keeps integers in a signed and an unsigned form; a message needs one
        // word for both.
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "int";
        case json::value_t::number_float:
            return "number";
        case json::value_t::string:
            return "text";
        case json::value_t::array:
            return "array";
        case json::value_t::object:
            return "object";
        default:
            return "value";
    }
}

namespace {

// At most `n` bytes of `s`, never ending inside a UTF-8 sequence.
std::string_view Cut(std::string_view s, size_t n) {
    // Nothing to cut, and the step below may read s[n] only when n is less than the size. There n
    // moves back over continuation bytes: for "aé", three bytes, a cut at 2 would split the é, so
    // n becomes 1 and "a" is left.
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// The limit counts bytes before quoting: quotes, escapes and dots come on top of it. Invalid UTF-8
// is replaced, because dump would otherwise throw on it.
std::string QuotedExcerpt(const std::string& s, size_t limit) {
    const json cut = std::string(Cut(s, limit));
    std::string out = cut.dump(-1, ' ', false, json::error_handler_t::replace);
    // Goes in before the closing quote: abcdef with a limit of 3 becomes "abc...".
    if (s.size() > limit) out.insert(out.size() - 1, "...");
    return out;
}

}  // namespace

// The dots come on top of the limit, so a cut text can be up to three bytes longer than it.
std::string TextExcerpt(std::string_view s, size_t limit) {
    return s.size() <= limit ? std::string(s) : std::string(Cut(s, limit)) + "...";
}

std::string JsonExcerpt(const json& j, size_t limit) {
    std::string out;
    // Open containers with the next item to print; the walk stops once the text is long enough,
    // so neither its depth nor the text grows much past the limit. Texts are cut to the room
    // left.
    std::vector<std::pair<const json*, json::const_iterator>> open;
    // Gives 0 once the text is full; a plain subtraction would wrap to a huge unsigned number.
    const auto room = [&] { return out.size() < limit ? limit - out.size() : 0; };
    // Prints a simple value whole, but only opens a container and leaves its items to the loop
    // below, so deep nesting needs no recursion.
    const auto put = [&](const json& v) {
        if (v.is_array() || v.is_object()) {
            out += v.is_array() ? '[' : '{';
            open.emplace_back(&v, v.cbegin());
        } else if (v.is_string()) {
            out += QuotedExcerpt(v.get_ref<const std::string&>(), room());
        } else {
            out += v.dump();
        }
    };
    put(j);
    while (!open.empty() && out.size() < limit) {
        auto& [container, it] = open.back();
        if (it == container->cend()) {
            out += container->is_array() ? ']' : '}';
            open.pop_back();
            continue;
        }
        if (it != container->cbegin()) out += ',';
        // Refers to the element itself, so it stays valid when the iterator moves on.
        const json& item = *it;
        if (container->is_object()) out += QuotedExcerpt(it.key(), room()) + ':';
        ++it;  // before put(), which may grow `open` and move this entry
        put(item);
    }
    // Containers still open mean that the walk was cut short. With a limit of 6, {"a":[1,2]} stops
    // after {"a":[ and ends as {"a":[...
    if (!open.empty()) out += "...";
    return out;
}

std::string PathExcerpt(const GameObject* g) {
    constexpr size_t kName = 48;            // bytes of a name
    constexpr size_t kHead = 3;             // levels kept from the root
    constexpr size_t kTail = 6;             // and down to the object
    std::vector<const std::string*> names;  // object first
    // A null object gives no names and so an empty path.
    for (const Transform* t = g ? g->transform() : nullptr; t; t = t->parent())
        names.push_back(&t->gameObject()->name);
    std::string out;
    const size_t n = names.size();
    for (size_t level = 0; level < n; ++level) {
        // Shortens only when at least two levels drop out; at 10 levels all are printed. At 12,
        // level 3 prints "/...3 levels..." and `level` becomes 5, which the loop's own step raises
        // to 6, the first of the last six.
        if (n > kHead + kTail + 1 && level == kHead) {
            out += fmt::format("/...{} levels...", n - kHead - kTail);
            level = n - kTail - 1;
            continue;
        }
        out += '/';
        // The names run from the object up to the root, so the index counts from the back to print
        // the root first.
        out += TextExcerpt(*names[n - 1 - level], kName);
    }
    return out;
}

bool AssetFile(std::string_view folder, std::string_view name, std::string_view suffix,
               std::string& file, std::string& why) {
    // Fills `why` and returns false, so each check can refuse in one statement. `file` is left
    // untouched on refusal.
    const auto bad = [&](const char* what) {
        why = fmt::format(
            "the asset name {} {}; it must name a file inside the asset folder's "
            "{}/",
            QuotedExcerpt(std::string(name), 80), what, folder);
        return false;
    };
    if (name.empty()) return bad("is empty");
    if (name.front() == '/') return bad("is an absolute path");
    for (char c : name) {
        if (c == '\\') return bad("holds a backslash");
        // Bytes of non-ASCII text are negative where char is signed; without the cast they would
        // count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return bad("holds a control character");
    }
    // The loop also runs with start equal to the size, so a trailing slash is caught: "a/" gives
    // "a" and then an empty part. For "a" alone, start becomes 2, past the size of 1, and the loop
    // ends.
    for (size_t start = 0; start <= name.size();) {
        const size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..")
            return bad(part == ".." ? "climbs out with \"..\"" : "has an empty part");
        start = slash + 1;
    }
    file = Application::assetPath() + "/" + std::string(folder) + "/" + std::string(name);
    // The suffix may be given or left out: with the suffix ".json", "hero" and "hero.json" name
    // the same file.
    if (!name.ends_with(suffix)) file += suffix;
    return true;
}

// ---- contexts ----

void LoadContext::Error(std::string_view msg) {
    // Builds "file: object: where: message" and leaves out the parts that are empty. A ready-made
    // objectPath is preferred to a path worked out from `object`. Errors only collect here;
    // loading is not stopped.
    std::string at = file;
    if (!objectPath.empty())
        at += ": " + objectPath;
    else if (object)
        at += ": " + PathExcerpt(object);
    if (!where.empty()) at += ": " + where;
    errors.push_back(at + ": " + std::string(msg));
}

// nullptr alone does not mean failure: null and an empty text are references meant to be empty and
// leave `ok` true, while a lookup that finds nothing sets it to false. Callers must look at `ok`.
GameObject* LoadContext::ResolveObject(const json& j, bool& ok) {
    ok = true;
    if (j.is_null()) return nullptr;
    if (j.is_string()) {
        const std::string p = j.get<std::string>();
        if (p.empty()) return nullptr;
        GameObject* g = findPath ? findPath(p) : nullptr;
        ok = g != nullptr;
        return g;
    }
    if (j.is_object()) {
        if (auto it = j.find("template"); it != j.end() && it->is_string()) {
            GameObject* t = World::current().Template(it->get<std::string>());
            ok = t != nullptr;
            return t;
        }
        // Accepted only while copying; otherwise such an object falls through to the failure at
        // the end. The number is a position as WriteObject gives it, so `nodes` must list the
        // objects in the same order as the SaveContext did.
        if (auto it = j.find("$node"); copying && it != j.end() && it->is_number_unsigned()) {
            const size_t k = it->get<size_t>();
            ok = nodes && k < nodes->size();
            return ok ? (*nodes)[k] : nullptr;
        }
        if (auto it = j.find("$handle"); copying && it != j.end() && it->is_array() &&
                                         it->size() == 2 && (*it)[0].is_number_unsigned() &&
                                         (*it)[1].is_number_unsigned()) {
            Handle h{(*it)[0].get<uint32_t>(), (*it)[1].get<uint32_t>()};
            // A reference to an object gone since is simply empty, as it was in the original.
            return dynamic_cast<GameObject*>(Object::Resolve(h));
        }
    }
    ok = false;
    return nullptr;
}

json SaveContext::WriteObject(const GameObject* g) const {
    // An object among the copied ones is written by its position, so the reference can lead to its
    // copy; any other is written by its handle and keeps pointing at the same object. `g` must not
    // be null, since its handle is read.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i] == g) return json{{"$node", i}};
    const Handle h = g->handle();
    return json{{"$handle", {h.index, h.generation}}};
}

// `out` needs room for n floats. When an element is not a number, the ones before it have already
// been written, so a caller that must keep its old value reads into a temporary array first.
bool ReadFloats(float* out, int n, const json& j, std::string& err) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) {
        err = fmt::format("expected an array of {} numbers, got {}", n, JsonKind(j));
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (!j[static_cast<size_t>(i)].is_number()) {
            err = fmt::format("expected an array of {} numbers", n);
            return false;
        }
        out[i] = j[static_cast<size_t>(i)].get<float>();
    }
    return true;
}

bool FieldCodec<glm::quat>::Read(glm::quat& q, const json& j, LoadContext&, std::string& err) {
    float v[4];
    // Three elements are Euler angles in degrees; everything else has to pass as four numbers. `q`
    // changes only after a full read.
    if (j.is_array() && j.size() == 3) {
        if (!ReadFloats(v, 3, j, err)) return false;
        q = QuatFromEuler({v[0], v[1], v[2]});
        return true;
    }
    if (!ReadFloats(v, 4, j, err)) {
        // Replaces the message from ReadFloats, which would mention only the four-number form.
        err = "expected [x, y, z] degrees or a quaternion [x, y, z, w]";
        return false;
    }
    // The constructor takes w first, while the file has it last: [0, 0, 0, 1] becomes quat(1, 0,
    // 0, 0), no rotation. Normalizing makes up for rounded or hand-written numbers.
    q = glm::normalize(glm::quat(v[3], v[0], v[1], v[2]));
    return true;
}

json FieldCodec<glm::quat>::Write(const glm::quat& q, const SaveContext&) {
    return {q.x, q.y, q.z, q.w};
}

bool ReadStructFields(void* obj, const TypeInfo& t, const json& j, LoadContext& ctx,
                      std::string& err) {
    if (!j.is_object()) {
        err = "expected object, got " + JsonKind(j);
        return false;
    }
    // Nested fields report their own errors, under their whole path ("onClick[0].target").
    bool ok = true;
    // Kept so that the path can be put back after the loop; otherwise later errors of the caller
    // would carry the wrong prefix.
    const std::string outer = ctx.prefix;
    for (auto& [k, v] : j.items()) {
        const FieldInfo* f = t.FindField(k);
        // An unknown field does not end the loop: the known ones are still read, and the unknown
        // ones collect in `err`.
        if (!f) {
            err += fmt::format("unknown field \"{}\" of {}; ", k, t.name);
            ok = false;
            continue;
        }
        ctx.prefix = outer + ".";
        f->read(obj, v, ctx);
    }
    ctx.prefix = outer;
    // Cuts the "; " left after the last unknown field.
    if (!ok && err.size() > 2) err.resize(err.size() - 2);
    // True says only that every key was known; a field with a bad value has reported to `ctx`
    // itself.
    return ok;
}

json WriteStructFields(const void* obj, const TypeInfo& t, const SaveContext& ctx) {
    json out = json::object();
    for (const FieldInfo* f : t.AllFields()) out[f->name] = f->write(obj, ctx);
    return out;
}

namespace detail {
void ReservedFieldName(const char* name) {
    // A field with one of these names would share its key with the scene file's own entry, so the
    // process stops at once.
    if (std::string_view(name) == "type" || std::string_view(name) == "enabled") {
        std::fprintf(stderr, "reflected field \"%s\" uses a reserved scene-file key\n", name);
        std::abort();
    }
}
}  // namespace detail

// ---- types ----

const TypeInfo* TypeInfo::Base() const {
    // typeid(void) marks a type without a base. A base that is not registered gives nullptr as
    // well, and the walks over the bases end there.
    if (baseType == typeid(void)) return nullptr;
    return Registry::Get().Find(baseType);
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    // Starts at the type itself, so a field of a derived class hides one of the same name in a
    // base.
    for (const TypeInfo* t = this; t; t = t->Base())
        for (auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        for (auto& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    // Compares addresses, so both sides must be the registered records and not copies. A type
    // counts as its own kind.
    for (const TypeInfo* t = this; t; t = t->Base())
        if (t == &other) return true;
    return false;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->Base()) chain.push_back(t);
    std::vector<const FieldInfo*> out;
    // The chain was gathered from derived to base and is walked backwards, so the fields of the
    // base come first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& f : (*it)->fields) out.push_back(&f);
    return out;
}

// False means that nothing was called: the argument did not convert, or a routine was asked of an
// object that is no Behaviour.
bool MethodInfo::Invoke(Object* target, const Arg& arg) const {
    Arg converted;
    if (!Accept(arg, converted)) return false;
    if (returnsRoutine) {
        // A routine needs a Behaviour to belong to; this is checked before routine() is called, so
        // a refusal starts nothing.
        auto* b = dynamic_cast<Behaviour*>(target);
        if (!b) return false;
        World::current().StartRoutine(b, routine(target, converted), name);
    } else {
        call(target, converted);
    }
    return true;
}

bool MethodInfo::Accept(const Arg& arg, Arg& converted) const {
    // The value passed in only chooses the target type: as(int{}) tries to turn `arg` into an int.
    // On success `converted` holds exactly that type, which the call then relies on.
    auto as = [&](auto v) {
        if (!detail::ConvertArg(arg, v)) return false;
        converted = v;
        return true;
    };
    switch (argKind) {
        // A method without a parameter accepts whatever argument comes along.
        case ArgKind::None:
            converted = arg;
            return true;
        case ArgKind::Int:
            return as(int{});
        case ArgKind::Float:
            return as(float{});
        case ArgKind::Bool:
            return as(bool{});
        case ArgKind::Text:
            return as(std::string{});
    }
    return false;
}

Registry& Registry::Get() {
    static Registry* r = new Registry;  // outlives every object that asks for its type
    return *r;
}

TypeInfo* Registry::Find(std::string_view name) {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

TypeInfo* Registry::Find(std::type_index t) {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::TypeOf(const Object* o) {
    // typeid looks at the object's real class, not at Object. An unregistered class gives nullptr,
    // not its nearest registered base.
    return o ? Find(std::type_index(typeid(*o))) : nullptr;
}

TypeInfo& Registry::Add(std::unique_ptr<TypeInfo> t) {
    // Taken before the move, because byType_ owns the record while byName_ only points to it.
    TypeInfo* raw = t.get();
    byName_[raw->name] = raw;
    byType_[raw->type] = std::move(t);
    return *raw;
}

StaticInfo* Registry::FindStatic(std::string_view name) {
    auto it = statics_.find(name);
    return it == statics_.end() ? nullptr : &it->second;
}
void Registry::AddStatic(StaticInfo s) {
    std::string n = s.name;
    statics_[n] = std::move(s);
}

EnumInfo* Registry::FindEnum(std::type_index t) {
    auto it = enums_.find(t);
    return it == enums_.end() ? nullptr : &it->second;
}
void Registry::AddEnum(std::type_index t, EnumInfo e) {
    enums_[t] = std::move(e);
}

bool CallByName(GameObject* g, std::string_view method, const Arg& arg) {
    if (!g) return false;
    for (auto& c : g->components()) {
        const TypeInfo* t = c->type();
        if (!t) continue;
        // The first component that has the method decides the result: if its argument does not
        // fit, later components are not tried.
        if (const MethodInfo* m = t->FindMethod(method)) return m->Invoke(c.get(), arg);
    }
    // Handled by the game object itself, and only when no component has a method of this name.
    if (method == "SetActive") {
        bool v = true;
        if (!detail::ConvertArg(arg, v)) return false;
        g->SetActive(v);
        return true;
    }
    return false;
}

// ---- events ----

void Event::Invoke() const {
    // Copies: a call may destroy the event's owner or add listeners.
    const std::vector<PersistentCall> wired = calls;
    const std::vector<std::function<void()>> listeners = listeners_;
    for (const PersistentCall& c : wired) {
        // Resolved anew for each call, since an earlier one may have destroyed this target.
        GameObject* g = c.target.get();
        if (!g) {
            Debug::LogError(fmt::format("Event target for {} is missing", c.method));
            continue;
        }
        // False covers an unknown method as well as an argument that does not convert, which is
        // why the message shows both. This goes to the loud hook, while a missing target above is
        // an ordinary error.
        if (!CallByName(g, c.method, c.arg))
            Log::Loud(fmt::format("Event: no operation {}({}) on {}", c.method, ArgToString(c.arg),
                                  g->transform()->path()));
    }
    // Listeners run after all the wired calls.
    for (auto& f : listeners) f();
}

// The order of the tests matters: is_number also holds for integers, so the integer test comes
// before it. 3 is read as an int, 3.0 as a float.
bool FieldCodec<Arg>::Read(Arg& v, const json& j, LoadContext&, std::string& err) {
    if (j.is_null())
        v = std::monostate{};
    else if (j.is_boolean())
        v = j.get<bool>();
    else if (j.is_number_integer())
        v = j.get<int>();
    else if (j.is_number())
        v = j.get<float>();
    else if (j.is_string())
        v = j.get<std::string>();
    else
        return err = "expected an int, a number, a bool or a text", false;
    return true;
}

json FieldCodec<Arg>::Write(const Arg& v, const SaveContext&) {
    struct W {
        // JSON null, which Read turns back into the empty argument.
        json operator()(std::monostate) const { return nullptr; }
        json operator()(int i) const { return i; }
        json operator()(float f) const { return f; }
        json operator()(bool b) const { return b; }
        json operator()(const std::string& s) const { return s; }
    };
    return std::visit(W{}, v);
}

REFLECT_STRUCT(PersistentCall, fields(target, method, arg))
REFLECT(Behaviour)

namespace detail {

// Puts a range check in front of the field's reader. The field must be registered before, and on
// this very type: bases are not searched.
void LimitField(std::type_index t, std::string_view field, double lo, double hi) {
    TypeInfo* type = Registry::Get().Find(t);
    FieldInfo* f = nullptr;
    if (type)
        for (FieldInfo& candidate : type->fields)
            if (candidate.name == field) f = &candidate;
    if (!f) {
        Debug::LogError(fmt::format("REFLECT_RANGE: no field {} registered before it", field));
        return;
    }
    // The old reader is copied into the lambda before the assignment replaces it, so a second
    // limit on the same field wraps the first and both apply.
    f->read = [read = f->read, name = f->name, lo, hi](void* self, const json& j,
                                                       LoadContext& ctx) {
        // Values that are not numbers go on to the old reader to judge. Written as "not inside",
        // the test also refuses NaN, which fails both comparisons. With 0 to 1, 1 passes, while
        // 1.5 is an error and the field keeps its value.
        if (j.is_number() && !(j.get<double>() >= lo && j.get<double>() <= hi)) {
            ctx.Error(fmt::format("field \"{}\": {} is out of range {} to {}", name, JsonExcerpt(j),
                                  lo, hi));
            return;
        }
        read(self, j, ctx);
    };
}

}  // namespace detail

}  // namespace engine
