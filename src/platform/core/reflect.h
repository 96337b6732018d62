#pragma once
// Reflection: every behaviour class registers its type name, its fields (read from scene files)
// and its operations (called by name from timed calls, routines, buttons and the driver), once,
// next to the class:
//
//   REFLECT(GameManager_LS3, fields(PlayButton, Controls), methods(StartGame, OnTapPause))
//   REFLECT(Derived, base(GameManager_LS3), fields(extra))
//   REFLECT(BoxCollider, base(Collider), property(size, SetSize))     // getter and setter
//   REFLECT_STRUCT(Objective, fields(type, text, AssociatedObjects))   // plain nested data
//   REFLECT_ENUM(ObjectiveTypes, Kill, Secure, Rescue)
//   REFLECT_STATIC(GlobalScripts, CurrLevelIndex)                      //
//   "GlobalScripts.CurrLevelIndex"
//   REFLECT_AS(FlickeringLightBlink, "Flickering light Blink", fields(flickering))
//
// Put these in the class's .cpp file, in the class's namespace. Operations must not be
// overloaded; they take nothing or one int, float, bool or text, and may return a Routine.

#include <fmt/format.h>

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/core/arg.h"
#include "platform/core/game_object.h"

namespace engine {

using json = nlohmann::json;

// Resolves references while a tree of objects is built from JSON, and reports errors with the
// file and the object path they belong to.
class LoadContext {
  public:
    std::string file;
    // The object whose fields are being read: its path is worked out only for an error message,
    // so loading stays linear in the depth of the tree. `objectPath`, when set, names it instead.
    const GameObject* object = nullptr;
    std::string objectPath;
    std::string where;  // "Type.field"
    std::vector<std::string> errors;
    // Finds "/A/B" in the tree being built (and, for scenes, in the scene).
    std::function<GameObject*(std::string_view)> findPath;
    // Copied trees refer to their own objects by pre-order number.
    const std::vector<GameObject*>* nodes = nullptr;
    bool copying = false;  // node numbers and handles belong to copies, never to files
    std::string prefix;    // the field path being read, e.g. "onClick[0]"

    void Error(std::string_view msg);
    GameObject* ResolveObject(const json& j, bool& ok);
};

// Writes references of a tree being copied: inside the tree by node number, outside by handle.
class SaveContext {
  public:
    std::vector<const GameObject*> nodes;
    json WriteObject(const GameObject* g) const;
};

// How a field type reads from and writes to JSON. Specialised below for the kinds scenes use.
template <class T, class = void>
struct FieldCodec;

struct FieldInfo {
    std::string name;
    std::string typeName;
    // `self` is the Object* of a component, or the struct itself for plain data.
    std::function<void(void*, const json&, LoadContext&)> read;
    std::function<json(const void*, const SaveContext&)> write;
};

struct MethodInfo {
    std::string name;
    enum class ArgKind { None, Int, Float, Bool, Text } argKind = ArgKind::None;
    bool returnsRoutine = false;
    std::function<void(Object*, const Arg&)> call;        // plain operations
    std::function<Routine(Object*, const Arg&)> routine;  // routine operations
    // Calls (or, for routines, starts) the operation on a behaviour; false when the argument
    // cannot be converted.
    [[nodiscard]] bool Invoke(Object* target, const Arg& arg) const;
    // The argument converted to the kind the operation takes; false when it cannot be.
    [[nodiscard]] bool Accept(const Arg& in, Arg& out) const;
};

struct TypeInfo {
    std::string name;
    std::type_index baseType = typeid(void);  // resolved late: registration order is not fixed
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // null for plain structs
    std::function<bool(const Object*)> isInstance;
    uint32_t callbacks = 0;
    uint32_t classId = 0;  // component_class number of a component type
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
    bool IsA(const TypeInfo& other) const;
    const TypeInfo* Base() const;
    // Fields of this type and its bases, bases first.
    std::vector<const FieldInfo*> AllFields() const;
};

struct StaticInfo {
    std::string name;
    std::function<Arg()> get;
    std::function<bool(const Arg&)> set;
};

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> values;
};

class Registry {
  public:
    static Registry& Get();
    TypeInfo* Find(std::string_view name);
    TypeInfo* Find(std::type_index t);
    const TypeInfo* TypeOf(const Object* o);
    const std::map<std::string, TypeInfo*, std::less<>>& types() const { return byName_; }
    TypeInfo& Add(std::unique_ptr<TypeInfo> t);

    StaticInfo* FindStatic(std::string_view name);
    void AddStatic(StaticInfo s);
    const std::map<std::string, StaticInfo, std::less<>>& statics() const { return statics_; }

    EnumInfo* FindEnum(std::type_index t);
    void AddEnum(std::type_index t, EnumInfo e);

  private:
    std::map<std::string, TypeInfo*, std::less<>> byName_;
    std::map<std::type_index, std::unique_ptr<TypeInfo>> byType_;
    std::map<std::string, StaticInfo, std::less<>> statics_;
    std::map<std::type_index, EnumInfo> enums_;
};

// Calls an operation by name on the first behaviour of the object that has it.
[[nodiscard]] bool CallByName(GameObject* g, std::string_view method, const Arg& arg = {});

std::string JsonKind(const json& j);

// A value of an untrusted file as it reads in a message: compact JSON, cut after about `limit`
// characters ("..." marks the cut), printed without recursion however deep it nests.
std::string JsonExcerpt(const json& j, size_t limit = 80);
// At most about `limit` bytes of a text, "..." marking a cut (never inside a UTF-8 sequence).
std::string TextExcerpt(std::string_view s, size_t limit);
// An object's path for a message: long names and deep paths are shortened in the middle.
std::string PathExcerpt(const GameObject* g);

// The file of an asset that scene data names, kept inside its folder of the asset folder:
// "Hero" in "animators" with ".json" is <assets>/animators/Hero.json (the suffix may be given,
// subfolders are fine). False, with `why`, for a name that is empty, absolute, has a ".." or
// empty part, a backslash or a control character.
[[nodiscard]] bool AssetFile(std::string_view folder, std::string_view name,
                             std::string_view suffix, std::string& file, std::string& why);

// An asset's name in a component field (an animator controller): read from a scene or template
// file it becomes the asset's file inside its folder (see AssetFile), so a scene cannot point
// outside the asset folder; code and copies may set any path.
template <const char* Folder, const char* Suffix>
struct AssetName : std::string {
    using std::string::string;
    AssetName(std::string s) : std::string(std::move(s)) {}
    AssetName& operator=(std::string s) {
        std::string::operator=(std::move(s));
        return *this;
    }
    AssetName& operator=(const char* s) {
        std::string::operator=(s);
        return *this;
    }
};

// ---- field codecs ----

template <>
struct FieldCodec<bool> {
    static constexpr const char* kName = "bool";
    [[nodiscard]] static bool Read(bool& v, const json& j, LoadContext&, std::string& err) {
        if (!j.is_boolean()) return err = "expected bool, got " + JsonKind(j), false;
        v = j.get<bool>();
        return true;
    }
    static json Write(const bool& v, const SaveContext&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr const char* kName = "int";
    [[nodiscard]] static bool Read(T& v, const json& j, LoadContext&, std::string& err) {
        if (!j.is_number_integer()) return err = "expected int, got " + JsonKind(j), false;
        v = j.get<T>();
        return true;
    }
    static json Write(const T& v, const SaveContext&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr const char* kName = "float";
    [[nodiscard]] static bool Read(T& v, const json& j, LoadContext&, std::string& err) {
        if (!j.is_number()) return err = "expected number, got " + JsonKind(j), false;
        v = j.get<T>();
        return true;
    }
    static json Write(const T& v, const SaveContext&) { return v; }
};

template <>
struct FieldCodec<std::string> {
    static constexpr const char* kName = "text";
    [[nodiscard]] static bool Read(std::string& v, const json& j, LoadContext&, std::string& err) {
        if (!j.is_string()) return err = "expected text, got " + JsonKind(j), false;
        v = j.get<std::string>();
        return true;
    }
    static json Write(const std::string& v, const SaveContext&) { return v; }
};

[[nodiscard]] bool ReadFloats(float* out, int n, const json& j, std::string& err);

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    static constexpr const char* kName = "vector";
    [[nodiscard]] static bool Read(glm::vec<N, float, glm::defaultp>& v, const json& j,
                                   LoadContext&, std::string& err) {
        return ReadFloats(&v[0], N, j, err);
    }
    static json Write(const glm::vec<N, float, glm::defaultp>& v, const SaveContext&) {
        json a = json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
};

// Rotations read as Euler degrees [x, y, z] or a quaternion [x, y, z, w].
template <>
struct FieldCodec<glm::quat> {
    static constexpr const char* kName = "rotation";
    [[nodiscard]] static bool Read(glm::quat& q, const json& j, LoadContext&, std::string& err);
    static json Write(const glm::quat& q, const SaveContext&);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr const char* kName = "enum";
    [[nodiscard]] static bool Read(E& v, const json& j, LoadContext&, std::string& err) {
        if (j.is_number_integer()) {
            EnumInfo* e = Registry::Get().FindEnum(typeid(E));
            bool known = !e;  // an unregistered enum takes any number
            if (e)
                for (auto& [n, val] : e->values) known = known || val == j.get<int>();
            if (!known) return err = "no value " + JsonExcerpt(j), false;
            v = static_cast<E>(j.get<int>());
            return true;
        }
        if (j.is_string()) {
            if (EnumInfo* e = Registry::Get().FindEnum(typeid(E)))
                for (auto& [n, val] : e->values)
                    if (n == j.get<std::string>()) return v = static_cast<E>(val), true;
            return err = "unknown value \"" + j.get<std::string>() + "\"", false;
        }
        return err = "expected enum name or int, got " + JsonKind(j), false;
    }
    static json Write(const E& v, const SaveContext&) {
        if (EnumInfo* e = Registry::Get().FindEnum(typeid(E)))
            for (auto& [n, val] : e->values)
                if (val == static_cast<int>(v)) return n;
        return static_cast<int>(v);
    }
};

// References: "/Path/From/Root", null, {"template": "Name"}; for a component type, the first
// component of that type on the object.
template <class T>
struct FieldCodec<Ref<T>> {
    static constexpr const char* kName = "reference";
    [[nodiscard]] static bool Read(Ref<T>& v, const json& j, LoadContext& ctx, std::string& err) {
        bool ok = true;
        GameObject* g = ctx.ResolveObject(j, ok);
        if (!ok) return err = "broken reference " + JsonExcerpt(j), false;
        if (!g) return v = nullptr, true;
        if constexpr (std::is_same_v<T, GameObject>) {
            v = g;
        } else if constexpr (std::is_same_v<T, Transform>) {
            v = g->transform();
        } else {
            T* c = g->template GetComponent<T>();
            if (!c) return err = "no component of the field's type on " + JsonExcerpt(j), false;
            v = c;
        }
        return true;
    }
    static json Write(const Ref<T>& v, const SaveContext& ctx) {
        T* p = v.get();
        if (!p) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>)
            return ctx.WriteObject(p);
        else
            return ctx.WriteObject(p->gameObject());
    }
};

template <const char* Folder, const char* Suffix>
struct FieldCodec<AssetName<Folder, Suffix>> {
    static constexpr const char* kName = "asset name";
    [[nodiscard]] static bool Read(AssetName<Folder, Suffix>& v, const json& j, LoadContext& ctx,
                                   std::string& err) {
        if (!j.is_string()) return err = "expected text, got " + JsonKind(j), false;
        const std::string& name = j.get_ref<const std::string&>();
        if (ctx.copying || name.empty()) return v = name, true;
        std::string file;
        if (!AssetFile(Folder, name, Suffix, file, err)) return false;
        v = std::move(file);
        return true;
    }
    static json Write(const AssetName<Folder, Suffix>& v, const SaveContext&) {
        return static_cast<const std::string&>(v);
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static constexpr const char* kName = "array";
    [[nodiscard]] static bool Read(std::vector<T>& v, const json& j, LoadContext& ctx,
                                   std::string& err) {
        if (!j.is_array()) return err = "expected array, got " + JsonKind(j), false;
        v.clear();
        v.resize(j.size());
        bool ok = true;
        const std::string outer = ctx.prefix;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.prefix = fmt::format("{}[{}]", outer, i);
            std::string e;
            if constexpr (std::is_same_v<T, bool>) {
                bool b = false;
                if (!FieldCodec<bool>::Read(b, j[i], ctx, e))
                    ok = false, err += fmt::format("[{}]: {}; ", i, e);
                v[i] = b;
            } else {
                if (!FieldCodec<T>::Read(v[i], j[i], ctx, e))
                    ok = false, err += fmt::format("[{}]: {}; ", i, e);
            }
        }
        ctx.prefix = outer;
        if (!ok && err.size() > 2) err.resize(err.size() - 2);
        return ok;
    }
    static json Write(const std::vector<T>& v, const SaveContext& ctx) {
        json a = json::array();
        for (size_t i = 0; i < v.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>)
                a.push_back(static_cast<bool>(v[i]));
            else
                a.push_back(FieldCodec<T>::Write(v[i], ctx));
        }
        return a;
    }
};

// Plain nested data registered with REFLECT_STRUCT.
template <class T>
struct StructCodec {
    static TypeInfo*& Info() {
        static TypeInfo* info = nullptr;
        return info;
    }
};

[[nodiscard]] bool ReadStructFields(void* obj, const TypeInfo& t, const json& j, LoadContext& ctx,
                                    std::string& err);
json WriteStructFields(const void* obj, const TypeInfo& t, const SaveContext& ctx);

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<Object, T> &&
                                      std::is_same_v<typename T::ReflectedStruct, T>>> {
    static constexpr const char* kName = "object";
    [[nodiscard]] static bool Read(T& v, const json& j, LoadContext& ctx, std::string& err) {
        return ReadStructFields(&v, *StructCodec<T>::Info(), j, ctx, err);
    }
    static json Write(const T& v, const SaveContext& ctx) {
        return WriteStructFields(&v, *StructCodec<T>::Info(), ctx);
    }
};

// ---- registration builders ----

namespace detail {

// Wraps the registered read of `field` of type `t` with the range check of REFLECT_RANGE.
void LimitField(std::type_index t, std::string_view field, double lo, double hi);

// "type" and "enabled" are keys of every component entry in a scene file; a component field of
// that name could never be set and would break copies, so registering one stops the program at
// start-up. Plain nested data has no such keys and may use the names.
void ReservedFieldName(const char* name);

template <class A>
[[nodiscard]] bool ConvertArg(const Arg& in, A& out) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, int>) {
        if (auto p = std::get_if<int>(&in)) return out = *p, true;
        if (auto p = std::get_if<bool>(&in)) return out = *p ? 1 : 0, true;
    } else if constexpr (std::is_same_v<D, float>) {
        if (auto p = std::get_if<float>(&in)) return out = *p, true;
        if (auto p = std::get_if<int>(&in)) return out = static_cast<float>(*p), true;
    } else if constexpr (std::is_same_v<D, bool>) {
        if (auto p = std::get_if<bool>(&in)) return out = *p, true;
        if (auto p = std::get_if<int>(&in)) return out = *p != 0, true;
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto p = std::get_if<std::string>(&in)) return out = *p, true;
    }
    return false;
}

template <class A>
constexpr MethodInfo::ArgKind KindOf() {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, int>)
        return MethodInfo::ArgKind::Int;
    else if constexpr (std::is_same_v<D, float>)
        return MethodInfo::ArgKind::Float;
    else if constexpr (std::is_same_v<D, bool>)
        return MethodInfo::ArgKind::Bool;
    else {
        static_assert(std::is_same_v<D, std::string>, "operations take int, float, bool or text");
        return MethodInfo::ArgKind::Text;
    }
}

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& t) : t_(t) {}

    static T* Self(void* p) {
        if constexpr (std::is_base_of_v<Object, T>)
            return static_cast<T*>(static_cast<Object*>(p));
        else
            return static_cast<T*>(p);
    }
    static const T* Self(const void* p) { return Self(const_cast<void*>(p)); }

    template <class F, class C>
    void field(const char* name, F C::*member) {
        if constexpr (std::is_base_of_v<Object, T>) ReservedFieldName(name);
        FieldInfo f;
        f.name = name;
        f.typeName = FieldCodec<F>::kName;
        f.read = [member, name](void* o, const json& j, LoadContext& ctx) {
            std::string err;
            const std::string outer = ctx.prefix;
            ctx.prefix += name;
            if (!FieldCodec<F>::Read(Self(o)->*member, j, ctx, err))
                ctx.Error(fmt::format("field \"{}\": {}", ctx.prefix, err));
            ctx.prefix = outer;
        };
        f.write = [member](const void* o, const SaveContext& ctx) {
            return FieldCodec<F>::Write(Self(o)->*member, ctx);
        };
        t_.fields.push_back(std::move(f));
    }

    // A field behind a getter and a setter: read from a scene file through the setter.
    template <class G, class S>
    void property(const char* name, G get, S set) {
        using F = std::decay_t<std::invoke_result_t<G, const T&>>;
        if constexpr (std::is_base_of_v<Object, T>) ReservedFieldName(name);
        FieldInfo f;
        f.name = name;
        f.typeName = FieldCodec<F>::kName;
        f.read = [get, set, name](void* o, const json& j, LoadContext& ctx) {
            std::string err;
            const std::string outer = ctx.prefix;
            ctx.prefix += name;
            F v = (Self(o)->*get)();
            if (!FieldCodec<F>::Read(v, j, ctx, err))
                ctx.Error(fmt::format("field \"{}\": {}", ctx.prefix, err));
            (Self(o)->*set)(v);
            ctx.prefix = outer;
        };
        f.write = [get](const void* o, const SaveContext& ctx) {
            return FieldCodec<F>::Write((Self(o)->*get)(), ctx);
        };
        t_.fields.push_back(std::move(f));
    }

    template <class R, class C>
    void method(const char* name, R (C::*fn)()) {
        MethodInfo m;
        m.name = name;
        if constexpr (std::is_same_v<R, Routine>) {
            m.returnsRoutine = true;
            m.routine = [fn](Object* o, const Arg&) { return (static_cast<T*>(o)->*fn)(); };
        } else {
            m.call = [fn](Object* o, const Arg&) { (static_cast<T*>(o)->*fn)(); };
        }
        t_.methods.push_back(std::move(m));
    }
    template <class R, class C>
    void method(const char* name, R (C::*fn)() const) {
        MethodInfo m;
        m.name = name;
        m.call = [fn](Object* o, const Arg&) { (static_cast<T*>(o)->*fn)(); };
        t_.methods.push_back(std::move(m));
    }
    template <class R, class C, class A>
    void method(const char* name, R (C::*fn)(A)) {
        MethodInfo m;
        m.name = name;
        m.argKind = KindOf<A>();
        if constexpr (std::is_same_v<R, Routine>) {
            m.returnsRoutine = true;
            m.routine = [fn](Object* o, const Arg& a) {
                std::decay_t<A> v{};
                // Callers pass what Accept converted to this kind: it cannot fail here.
                (void)ConvertArg(a, v);
                return (static_cast<T*>(o)->*fn)(v);
            };
        } else {
            m.call = [fn](Object* o, const Arg& a) {
                std::decay_t<A> v{};
                // Callers pass what Accept converted to this kind: it cannot fail here.
                (void)ConvertArg(a, v);
                (static_cast<T*>(o)->*fn)(v);
            };
        }
        t_.methods.push_back(std::move(m));
    }
    template <class B>
    void base() {
        t_.baseType = typeid(B);
    }

  private:
    TypeInfo& t_;
};

template <class T>
TypeInfo& RegisterType(const char* name) {
    auto t = std::make_unique<TypeInfo>();
    t->name = name;
    t->type = typeid(T);
    if constexpr (std::is_base_of_v<Component, T>) {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            t->create = [] { return std::unique_ptr<Component>(new T()); };
        t->isInstance = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
        t->callbacks = GameObject::CallbackMaskOf<T>();
        t->classId = component_class::Of<T>();
        if constexpr (std::is_base_of_v<Behaviour, T> && !std::is_same_v<T, Behaviour>)
            t->baseType = typeid(Behaviour);
    }
    return Registry::Get().Add(std::move(t));
}

template <class T>
void RegisterStatic(const char* name, T* ptr) {
    StaticInfo s;
    s.name = name;
    s.get = [ptr]() -> Arg {
        if constexpr (std::is_same_v<T, bool>)
            return *ptr;
        else if constexpr (std::is_integral_v<T>)
            return static_cast<int>(*ptr);
        else if constexpr (std::is_floating_point_v<T>)
            return static_cast<float>(*ptr);
        else
            return std::string(*ptr);
    };
    s.set = [ptr](const Arg& a) {
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> ||
                      std::is_same_v<T, float> || std::is_same_v<T, std::string>) {
            return ConvertArg(a, *ptr);
        } else {
            static_assert(std::is_same_v<T, bool>, "statics are int, float, bool or text");
            return false;
        }
    };
    Registry::Get().AddStatic(std::move(s));
}

}  // namespace detail

// ---- macros ----

#define BRAWLER_PARENS ()
#define BRAWLER_EXPAND_A(...) BRAWLER_EXPAND_A3(BRAWLER_EXPAND_A3(BRAWLER_EXPAND_A3(__VA_ARGS__)))
#define BRAWLER_EXPAND_A3(...) BRAWLER_EXPAND_A2(BRAWLER_EXPAND_A2(BRAWLER_EXPAND_A2(__VA_ARGS__)))
#define BRAWLER_EXPAND_A2(...) BRAWLER_EXPAND_A1(BRAWLER_EXPAND_A1(BRAWLER_EXPAND_A1(__VA_ARGS__)))
#define BRAWLER_EXPAND_A1(...) __VA_ARGS__
#define BRAWLER_FOR_EACH_A(m, ...) __VA_OPT__(BRAWLER_EXPAND_A(BRAWLER_FE_A_HELPER(m, __VA_ARGS__)))
#define BRAWLER_FE_A_HELPER(m, a1, ...) \
    m(a1) __VA_OPT__(BRAWLER_FE_A_AGAIN BRAWLER_PARENS(m, __VA_ARGS__))
#define BRAWLER_FE_A_AGAIN() BRAWLER_FE_A_HELPER

#define BRAWLER_EXPAND_B(...) \
    BRAWLER_EXPAND_B4(BRAWLER_EXPAND_B4(BRAWLER_EXPAND_B4(BRAWLER_EXPAND_B4(__VA_ARGS__))))
#define BRAWLER_EXPAND_B4(...) \
    BRAWLER_EXPAND_B3(BRAWLER_EXPAND_B3(BRAWLER_EXPAND_B3(BRAWLER_EXPAND_B3(__VA_ARGS__))))
#define BRAWLER_EXPAND_B3(...) \
    BRAWLER_EXPAND_B2(BRAWLER_EXPAND_B2(BRAWLER_EXPAND_B2(BRAWLER_EXPAND_B2(__VA_ARGS__))))
#define BRAWLER_EXPAND_B2(...) __VA_ARGS__
#define BRAWLER_FOR_EACH_B(m, ...) __VA_OPT__(BRAWLER_EXPAND_B(BRAWLER_FE_B_HELPER(m, __VA_ARGS__)))
#define BRAWLER_FE_B_HELPER(m, a1, ...) \
    m(a1) __VA_OPT__(BRAWLER_FE_B_AGAIN BRAWLER_PARENS(m, __VA_ARGS__))
#define BRAWLER_FE_B_AGAIN() BRAWLER_FE_B_HELPER

#define BRAWLER_CAT_(a, b) a##b
#define BRAWLER_CAT(a, b) BRAWLER_CAT_(a, b)

#define BRAWLER_CLAUSE(c) BRAWLER_CAT(BRAWLER_CLAUSE_, c)
#define BRAWLER_CLAUSE_fields(...) BRAWLER_FOR_EACH_B(BRAWLER_ONE_FIELD, __VA_ARGS__)
#define BRAWLER_CLAUSE_methods(...) BRAWLER_FOR_EACH_B(BRAWLER_ONE_METHOD, __VA_ARGS__)
#define BRAWLER_CLAUSE_base(B) b_.template base<B>();
#define BRAWLER_CLAUSE_property(get, set) b_.property(#get, &Self_::get, &Self_::set);
#define BRAWLER_ONE_FIELD(f) b_.field(#f, &Self_::f);
#define BRAWLER_ONE_METHOD(m) b_.method(#m, &Self_::m);

#define REFLECT(T, ...) REFLECT_AS(T, #T __VA_OPT__(, ) __VA_ARGS__)

// The same under a scene type name that is no C++ name (one with blanks).
#define REFLECT_AS(T, Name, ...)                                          \
    namespace {                                                           \
    [[maybe_unused]] const bool BRAWLER_CAT(brawler_reflect_, T) = [] {   \
        using Self_ [[maybe_unused]] = T;                                 \
        ::engine::TypeInfo& t_ = ::engine::detail::RegisterType<T>(Name); \
        [[maybe_unused]] ::engine::detail::TypeBuilder<T> b_(t_);         \
        BRAWLER_FOR_EACH_A(BRAWLER_CLAUSE, __VA_ARGS__)                   \
        return true;                                                      \
    }();                                                                  \
    }

// A plain data class used as a field type; it declares `using ReflectedStruct = T;` inside.
#define REFLECT_STRUCT(T, ...)                                                 \
    namespace {                                                                \
    [[maybe_unused]] const bool BRAWLER_CAT(brawler_reflect_struct_, T) = [] { \
        using Self_ [[maybe_unused]] = T;                                      \
        ::engine::TypeInfo& t_ = ::engine::detail::RegisterType<T>(#T);        \
        ::engine::StructCodec<T>::Info() = &t_;                                \
        [[maybe_unused]] ::engine::detail::TypeBuilder<T> b_(t_);              \
        BRAWLER_FOR_EACH_A(BRAWLER_CLAUSE, __VA_ARGS__)                        \
        return true;                                                           \
    }();                                                                       \
    }

#define BRAWLER_ENUM_VALUE(v) e_.values.push_back({#v, static_cast<int>(Enum_::v)});
#define REFLECT_ENUM(E, ...)                                                 \
    namespace {                                                              \
    [[maybe_unused]] const bool BRAWLER_CAT(brawler_reflect_enum_, E) = [] { \
        using Enum_ = E;                                                     \
        ::engine::EnumInfo e_;                                               \
        e_.name = #E;                                                        \
        BRAWLER_FOR_EACH_B(BRAWLER_ENUM_VALUE, __VA_ARGS__)                  \
        ::engine::Registry::Get().AddEnum(typeid(E), std::move(e_));         \
        return true;                                                         \
    }();                                                                     \
    }

// A number field whose scene value must lie in lo … hi (hit points, damage): a value outside is
// a load error naming the field (scenecheck reports it) and the field keeps its default.
//   REFLECT_RANGE(HealthManager, HP, 0, 1000000)   // after the class's REFLECT, in its file
#define REFLECT_RANGE(T, field, lo, hi)                                     \
    namespace {                                                             \
    [[maybe_unused]] const bool BRAWLER_CAT(BRAWLER_CAT(brawler_range_, T), \
                                            BRAWLER_CAT(_, field)) = [] {   \
        ::engine::detail::LimitField(typeid(T), #field, lo, hi);            \
        return true;                                                        \
    }();                                                                    \
    }

#define REFLECT_STATIC(Class, member)                                            \
    namespace {                                                                  \
    [[maybe_unused]] const bool BRAWLER_CAT(BRAWLER_CAT(brawler_static_, Class), \
                                            BRAWLER_CAT(_, member)) = [] {       \
        ::engine::detail::RegisterStatic(#Class "." #member, &Class::member);    \
        return true;                                                             \
    }();                                                                         \
    }

}  // namespace engine
