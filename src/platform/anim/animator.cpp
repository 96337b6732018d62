/*
 * Loads animator controllers from JSON and runs their state machines: each animator keeps its
 * parameter values and, per layer, a current state with its time. Parse checks the whole document
 * first, so the running code can use the state and parameter indices without range checks. The
 * world's clock caches controllers by path and advances the enabled animators at the start of a
 * frame; setters only store values, which the next advance tests against the transitions. Queries
 * and setters go through Ready, which loads on first need and starts afresh when the controller
 * name changes.
 */
#include "platform/anim/animator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_loader.h"

namespace engine {

REFLECT(Animator, fields(controller, avatar, applyRootMotion, speed),
        methods(SetTrigger, ResetTrigger))

namespace {

// The constant exists for its initialiser, which hands World the factory for the clock during
// static initialisation.
const bool registered = World::RegisterExtension<AnimatorClock>(
    [](World& w) { return std::make_unique<AnimatorClock>(w); });

// A field path for error messages, e.g. "layers[0].states[2].length".
struct Reader {
    // Refers to the caller's string, so nested readers given the same Reader report into one
    // place.
    std::string& error;
    // Keeps the first message only, so a later failure can't cover the cause. Returning false lets
    // a caller report and leave in one expression; Parse adds ", nullptr" to turn that into its
    // own failure result.
    bool Fail(const std::string& where, const std::string& what) {
        if (error.empty()) error = fmt::format("{}: {}", where, what);
        return false;
    }
    // An absent optional key succeeds and leaves `out` alone, so the value the caller put there
    // beforehand serves as the default. Number and Flag work the same way, but have no required
    // form.
    bool Text(const json& o, const std::string& where, const char* key, std::string& out,
              bool required) {
        auto it = o.find(key);
        if (it == o.end()) return !required || Fail(where + "." + key, "missing");
        if (!it->is_string()) return Fail(where + "." + key, "expected text, got " + JsonKind(*it));
        out = it->get<std::string>();
        return true;
    }
    bool Number(const json& o, const std::string& where, const char* key, float& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_number() || !std::isfinite(it->get<double>()))
            return Fail(where + "." + key, "expected number, got " + JsonKind(*it));
        out = it->get<float>();
        return true;
    }
    bool Flag(const json& o, const std::string& where, const char* key, bool& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_boolean())
            return Fail(where + "." + key, "expected bool, got " + JsonKind(*it));
        out = it->get<bool>();
        return true;
    }
    bool Array(const json& o, const std::string& where, const char* key, const json*& out,
               bool required) {
        // Static because `out` keeps pointing at it after the call. An absent optional array thus
        // reads as an empty one, and callers loop over the result without a null check.
        static const json empty = json::array();
        out = &empty;
        auto it = o.find(key);
        if (it == o.end()) return !required || Fail(where + "." + key, "missing");
        if (!it->is_array()) return Fail(where + "." + key, "expected array, got " + JsonKind(*it));
        out = &*it;
        return true;
    }
};

// The spellings a controller file may use. They are matched exactly, including case, and TypeName
// reads the same table backwards for messages.
constexpr std::pair<const char*, AnimatorParameterType> kTypes[] = {
    {"float", AnimatorParameterType::Float},
    {"int", AnimatorParameterType::Int},
    {"bool", AnimatorParameterType::Bool},
    {"trigger", AnimatorParameterType::Trigger}};
constexpr std::pair<const char*, AnimatorConditionMode> kModes[] = {
    {"If", AnimatorConditionMode::If},           {"IfNot", AnimatorConditionMode::IfNot},
    {"Greater", AnimatorConditionMode::Greater}, {"Less", AnimatorConditionMode::Less},
    {"Equals", AnimatorConditionMode::Equals},   {"NotEqual", AnimatorConditionMode::NotEqual}};

const char* TypeName(AnimatorParameterType t) {
    for (auto& [n, v] : kTypes)
        if (v == t) return n;
    return "?";
}

// Needs the controller's parameters and the names of all the layer's states to be read already,
// since both are looked up here. The states themselves may still be incomplete. On failure `t` may
// be half filled, and the callers drop it.
bool ReadTransition(Reader& r, const json& j, const std::string& where, const AnimatorController& c,
                    const AnimatorLayer& layer, const std::vector<std::string>& stateNames,
                    AnimatorTransition& t) {
    if (!j.is_object()) return r.Fail(where, "expected object, got " + JsonKind(j));
    std::string to;
    if (!r.Text(j, where, "to", to, true)) return false;
    auto found = std::find(stateNames.begin(), stateNames.end(), to);
    if (found == stateNames.end())
        return r.Fail(where + ".to",
                      fmt::format("no state \"{}\" in layer \"{}\"", to, layer.name));
    // The names stand in the order of the layer's states, so the position found here is also the
    // state's index.
    t.to = static_cast<int>(found - stateNames.begin());
    // Presence of the key is what counts: "exitTime": 0 is an exit time, while a missing key means
    // that the conditions alone decide.
    t.hasExitTime = j.contains("exitTime");
    if (!r.Number(j, where, "exitTime", t.exitTime) ||
        !r.Number(j, where, "duration", t.duration) || !r.Number(j, where, "offset", t.offset) ||
        !r.Flag(j, where, "toSelf", t.toSelf))
        return false;
    if (t.duration < 0) return r.Fail(where + ".duration", "must not be negative");
    const json* conds = nullptr;
    if (!r.Array(j, where, "conditions", conds, false)) return false;
    for (size_t k = 0; k < conds->size(); ++k) {
        const json& cj = (*conds)[k];
        const std::string cw = fmt::format("{}.conditions[{}]", where, k);
        if (!cj.is_object()) return r.Fail(cw, "expected object, got " + JsonKind(cj));
        AnimatorCondition cond;
        std::string param, mode;
        if (!r.Text(cj, cw, "parameter", param, true) || !r.Text(cj, cw, "mode", mode, true) ||
            !r.Number(cj, cw, "threshold", cond.threshold))
            return false;
        cond.parameter = c.FindParameter(param);
        if (cond.parameter < 0)
            return r.Fail(cw + ".parameter", fmt::format("no parameter \"{}\"", param));
        auto m = std::find_if(std::begin(kModes), std::end(kModes),
                              [&](auto& p) { return mode == p.first; });
        if (m == std::end(kModes))
            return r.Fail(cw + ".mode", fmt::format("unknown mode \"{}\"", mode));
        cond.mode = m->second;
        const AnimatorParameterType type = c.parameters[static_cast<size_t>(cond.parameter)].type;
        // The type is copied into the condition so that Holds and Fire can choose the value field
        // and spot triggers without looking the parameter up again.
        cond.type = type;
        const bool flag =
            type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
        // If and IfNot go with bools and triggers, Greater and Less with floats and ints, Equals
        // and NotEqual with ints alone. "Equals" on a float is refused here, so Holds can compare
        // the int field without checking the type.
        const bool ok =
            (cond.mode == AnimatorConditionMode::If || cond.mode == AnimatorConditionMode::IfNot)
                ? flag
            : (cond.mode == AnimatorConditionMode::Greater ||
               cond.mode == AnimatorConditionMode::Less)
                ? !flag
                : type == AnimatorParameterType::Int;
        if (!ok)
            return r.Fail(cw + ".mode",
                          fmt::format("\"{}\" does not apply to the {} parameter \"{}\"", mode,
                                      TypeName(type), param));
        t.conditions.push_back(cond);
    }
    // With neither, nothing would hold the transition back and it would fire on the first frame
    // its state is current.
    if (t.conditions.empty() && !t.hasExitTime)
        return r.Fail(where, "a transition needs conditions or an exit time");
    return true;
}

}  // namespace

// ---- controller ----

int AnimatorLayer::Find(std::string_view state) const {
    // Returns the first match or -1. Parse refuses duplicate state names within a layer, so there
    // is at most one match in a parsed controller.
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == state) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// A name with a slash or a .json ending is taken as a path as it stands. A bare "hero" becomes
// "<asset path>/animators/hero.json".
std::string AnimatorController::PathOf(std::string_view n) {
    if (n.find('/') != std::string_view::npos || n.ends_with(".json")) return std::string(n);
    return Application::assetPath() + "/animators/" + std::string(n) + ".json";
}

// Builds the controller in the order its references need: parameters, then for each layer the
// state names, the states, and the transitions. The first problem ends the parse with null and a
// text in `error`, so a partly read controller never reaches an animator.
std::shared_ptr<const AnimatorController> AnimatorController::Parse(const json& doc,
                                                                    std::string file,
                                                                    std::string& error) {
    error.clear();
    Reader r{error};
    auto c = std::make_shared<AnimatorController>();
    c->file = std::move(file);
    if (!doc.is_object())
        return r.Fail("(document)", "expected object, got " + JsonKind(doc)), nullptr;
    const json* params = nullptr;
    if (!r.Array(doc, "", "parameters", params, false)) return nullptr;
    for (size_t i = 0; i < params->size(); ++i) {
        const json& pj = (*params)[i];
        const std::string w = fmt::format("parameters[{}]", i);
        if (!pj.is_object()) return r.Fail(w, "expected object, got " + JsonKind(pj)), nullptr;
        AnimatorParameter p;
        std::string type;
        if (!r.Text(pj, w, "name", p.name, true) || !r.Text(pj, w, "type", type, true))
            return nullptr;
        if (p.name.empty()) return r.Fail(w + ".name", "empty"), nullptr;
        // Lookups stop at the first match, so a second parameter of the same name could never be
        // reached.
        if (c->FindParameter(p.name) >= 0)
            return r.Fail(w + ".name", fmt::format("\"{}\" is declared twice", p.name)), nullptr;
        auto t = std::find_if(std::begin(kTypes), std::end(kTypes),
                              [&](auto& k) { return type == k.first; });
        if (t == std::end(kTypes))
            return r.Fail(w + ".type", fmt::format("unknown type \"{}\"", type)), nullptr;
        p.type = t->second;
        if (auto d = pj.find("default"); d != pj.end()) {
            // A float takes any JSON number, so 1 is fine, but an int needs one written as an
            // integer: 2.0 is refused. Triggers take a bool like bools do, and may therefore start
            // out set.
            const bool ok = p.type == AnimatorParameterType::Float ? d->is_number()
                            : p.type == AnimatorParameterType::Int ? d->is_number_integer()
                                                                   : d->is_boolean();
            if (!ok)
                return r.Fail(w + ".default",
                              fmt::format("expected a {} value, got {}", type, JsonKind(*d))),
                       nullptr;
            if (p.type == AnimatorParameterType::Float) p.defaultFloat = d->get<float>();
            if (p.type == AnimatorParameterType::Int) p.defaultInt = d->get<int>();
            if (p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger)
                p.defaultBool = d->get<bool>();
        }
        // Stored once here so that the calls taking an id compare integers instead of hashing
        // every name again.
        p.hash = Animator::StringToHash(p.name);
        c->parameters.push_back(std::move(p));
    }
    const json* layers = nullptr;
    if (!r.Array(doc, "(document)", "layers", layers, true)) return nullptr;
    if (layers->empty()) return r.Fail("layers", "no layer"), nullptr;
    for (size_t li = 0; li < layers->size(); ++li) {
        const json& lj = (*layers)[li];
        const std::string lw = fmt::format("layers[{}]", li);
        if (!lj.is_object()) return r.Fail(lw, "expected object, got " + JsonKind(lj)), nullptr;
        AnimatorLayer layer;
        // A stand-by name for layers without one: "Base Layer" for the first, then "Layer 1",
        // "Layer 2". It has to be settled before the states are read, because their full names
        // start with it.
        layer.name = li == 0 ? "Base Layer" : fmt::format("Layer {}", li);
        if (!r.Text(lj, lw, "name", layer.name, false)) return nullptr;
        const json* states = nullptr;
        if (!r.Array(lj, lw, "states", states, true)) return nullptr;
        if (states->empty()) return r.Fail(lw + ".states", "no state"), nullptr;
        // Names first: transitions may lead to states listed after them.
        std::vector<std::string> names;
        for (size_t si = 0; si < states->size(); ++si) {
            const json& sj = (*states)[si];
            const std::string sw = fmt::format("{}.states[{}]", lw, si);
            if (!sj.is_object()) return r.Fail(sw, "expected object, got " + JsonKind(sj)), nullptr;
            std::string n;
            if (!r.Text(sj, sw, "name", n, true)) return nullptr;
            if (std::find(names.begin(), names.end(), n) != names.end())
                return r.Fail(sw + ".name", fmt::format("\"{}\" is declared twice", n)), nullptr;
            names.push_back(n);
        }
        for (size_t si = 0; si < states->size(); ++si) {
            const json& sj = (*states)[si];
            const std::string sw = fmt::format("{}.states[{}]", lw, si);
            AnimatorState s;
            s.name = names[si];
            s.fullName = layer.name + "." + s.name;
            std::string speedParam;
            if (!r.Text(sj, sw, "tag", s.tag, false) || !r.Number(sj, sw, "length", s.length) ||
                !r.Number(sj, sw, "speed", s.speed) || !r.Flag(sj, sw, "loop", s.loop) ||
                !r.Text(sj, sw, "speedParameter", speedParam, false))
                return nullptr;
            // Advance divides by the length to get normalized time, so zero can't be let through.
            if (s.length <= 0) return r.Fail(sw + ".length", "must be above 0"), nullptr;
            // Only a float parameter can scale the speed, because StateSpeed reads the float field
            // without checking the type.
            if (!speedParam.empty()) {
                s.speedParameter = c->FindParameter(speedParam);
                if (s.speedParameter < 0 ||
                    c->parameters[static_cast<size_t>(s.speedParameter)].type !=
                        AnimatorParameterType::Float)
                    return r.Fail(sw + ".speedParameter",
                                  fmt::format("no float parameter \"{}\"", speedParam)),
                           nullptr;
            }
            layer.states.push_back(std::move(s));
        }
        // A separate pass over the states, filling in transitions by index. Their order in the
        // file is kept and matters, since Advance takes the first one that is eligible.
        for (size_t si = 0; si < states->size(); ++si) {
            const std::string sw = fmt::format("{}.states[{}]", lw, si);
            const json* ts = nullptr;
            if (!r.Array((*states)[si], sw, "transitions", ts, false)) return nullptr;
            for (size_t ti = 0; ti < ts->size(); ++ti) {
                AnimatorTransition t;
                if (!ReadTransition(r, (*ts)[ti], fmt::format("{}.transitions[{}]", sw, ti), *c,
                                    layer, names, t))
                    return nullptr;
                layer.states[si].transitions.push_back(std::move(t));
            }
        }
        const json* any = nullptr;
        if (!r.Array(lj, lw, "anyState", any, false)) return nullptr;
        for (size_t ti = 0; ti < any->size(); ++ti) {
            AnimatorTransition t;
            if (!ReadTransition(r, (*any)[ti], fmt::format("{}.anyState[{}]", lw, ti), *c, layer,
                                names, t))
                return nullptr;
            layer.anyState.push_back(std::move(t));
        }
        std::string def;
        if (!r.Text(lj, lw, "default", def, false)) return nullptr;
        // Without a default the first state is the start. A name that isn't found gives -1, which
        // the next check refuses, so a parsed layer always has a valid state to begin in.
        layer.defaultState = def.empty() ? 0 : layer.Find(def);
        if (layer.defaultState < 0)
            return r.Fail(lw + ".default", fmt::format("no state \"{}\"", def)), nullptr;
        c->layers.push_back(std::move(layer));
    }
    return c;
}

// ---- state info ----

bool AnimatorStateInfo::IsName(std::string_view n) const {
    // Matches the bare name or the one with its layer, so "Run" and "Base Layer.Run" both fit the
    // same state. An info without a state matches nothing.
    return state && (state->name == n || state->fullName == n);
}
bool AnimatorStateInfo::IsTag(std::string_view t) const {
    // An empty tag never matches, otherwise asking for it would hit the states that have no tag.
    return state && !t.empty() && state->tag == t;
}
const std::string& AnimatorStateInfo::name() const {
    // Gives the returned reference something lasting to refer to when there is no state.
    static const std::string none;
    return state ? state->name : none;
}
const std::string& AnimatorStateInfo::tag() const {
    static const std::string none;
    return state ? state->tag : none;
}

// ---- clock ----

AnimatorClock::AnimatorClock(World& w) {
    Keep(w.AddFrameBeginHook([this, &w] { Advance(w.clock.deltaTime); }));
}

AnimatorClock::~AnimatorClock() {
    // Animators may outlive the clock. Clearing their pointer keeps ~Animator and OnDisable from
    // reaching into a list that is gone.
    for (Animator* a : animators_) a->clock_ = nullptr;
}

void AnimatorClock::Advance(float dt) {
    if (dt <= 0) return;
    for (Animator* a : animators_) a->Advance(dt);
}

// Animators with the same path share one read-only controller. A failed load is cached as null
// too, so a broken file is read and logged once, not again for each animator that names it.
std::shared_ptr<const AnimatorController> AnimatorClock::Load(const std::string& path) {
    for (auto& [p, c] : cache_)
        if (p == path) return c;
    json doc;
    std::string error;
    std::shared_ptr<const AnimatorController> c;
    if (!ReadJsonFile(path, doc, error))
        Debug::LogError(fmt::format("Animator controller '{}' couldn't be read: {}", path, error));
    else if (!(c = AnimatorController::Parse(doc, path, error)))
        Debug::LogError(fmt::format("Animator controller '{}': {}", path, error));
    cache_.emplace_back(path, c);
    return c;
}

// ---- animator ----

Animator::~Animator() {
    // Covers an animator destroyed while still in the clock's list, which would otherwise keep a
    // dangling pointer and advance it next frame.
    if (clock_) std::erase(clock_->animators_, this);
}

void Animator::Awake() {
    Ready();
}

// Being in the clock's list is what makes an animator run. While disabled it keeps its values and
// states, and it goes on from there when enabled again.
void Animator::OnEnable() {
    if (AnimatorClock* c = AnimatorClock::Of(World::current())) {
        clock_ = c;
        c->animators_.push_back(this);
    }
}

void Animator::OnDisable() {
    if (clock_) std::erase(clock_->animators_, this);
    clock_ = nullptr;
}

// Loads the controller when first asked and again whenever the name differs from the one last
// tried. The same name isn't retried after a failure, which keeps repeated calls cheap. A change
// of name throws away parameter values and running states, so values set earlier don't carry over
// to the new controller.
bool Animator::Ready() const {
    if (loadTried_ && loaded_ == controller) return def_ != nullptr;
    // The const getters may be the first to trigger the load, so the values and runs are rebuilt
    // through a non-const pointer.
    auto* self = const_cast<Animator*>(this);
    loadTried_ = true;
    loaded_ = controller;
    def_ = nullptr;
    if (!controller.empty()) {
        AnimatorClock* clock = AnimatorClock::Of(World::current());
        def_ = clock ? clock->Load(AnimatorController::PathOf(controller)) : nullptr;
    }
    self->values_.clear();
    self->runs_.clear();
    if (!def_) return false;
    // One value per parameter and one run per layer, in the controller's order: the indices found
    // in the controller are used directly on these two lists.
    for (const AnimatorParameter& p : def_->parameters)
        self->values_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool, 0.f});
    for (const AnimatorLayer& l : def_->layers) self->runs_.push_back({l.defaultState, 0.f});
    return true;
}

const AnimatorController* Animator::runtimeController() const {
    return Ready() ? def_.get() : nullptr;
}

int Animator::layerCount() const {
    return Ready() ? static_cast<int>(def_->layers.size()) : 0;
}

// Says each problem once per animator, since a wrong name is typically used every frame. The name
// is part of the key, so the same problem with two parameters is reported for both.
void Animator::Warn(std::string_view name, std::string_view problem) const {
    const std::string key = fmt::format("{}\n{}", name, problem);
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    Debug::LogWarning(fmt::format("Animator on '{}': {}", transform()->path(), problem));
}

int Animator::StringToHash(std::string_view name) {
    // The unsigned char matters: bytes above 127 would otherwise be sign-extended and change the
    // hash. The multiplication wraps at 32 bits by design, and the result may be negative as an
    // int.
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return static_cast<int>(h);
}

// Turns the id back into a name and leaves the type check and warnings to the name form. An id
// that fits no parameter goes on as "#<id>", so the warning shows the number.
int Animator::Param(int id, AnimatorParameterType type) const {
    if (Ready())
        for (const AnimatorParameter& p : def_->parameters)
            if (p.hash == id) return Param(p.name, type);
    return Param(fmt::format("#{}", id), type);
}

// The gate for the setters and getters: returns an index valid for values_, or -1 after a warning.
// On -1 setters do nothing and getters give false or 0.
int Animator::Param(std::string_view name, AnimatorParameterType type) const {
    if (!Ready()) {
        Warn("", controller.empty() ? "no controller"
                                    : fmt::format("controller '{}' is not usable", controller));
        return -1;
    }
    const int i = def_->FindParameter(name);
    if (i < 0) {
        Warn(name, fmt::format("parameter '{}' does not exist", name));
        return -1;
    }
    const AnimatorParameterType actual = def_->parameters[static_cast<size_t>(i)].type;
    const bool flag = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
    const bool actualFlag =
        actual == AnimatorParameterType::Bool || actual == AnimatorParameterType::Trigger;
    // Bools and triggers read alike; anything else must match.
    if (actual != type && !(flag && actualFlag)) {
        Warn(name, fmt::format("parameter '{}' is a {}, not a {}", name, TypeName(actual),
                               TypeName(type)));
        return -1;
    }
    return i;
}

void Animator::SetTrigger(const std::string& name) {
    // The flag stays set until a transition that tests it fires or ResetTrigger clears it, so a
    // trigger set too early waits for its chance.
    if (int i = Param(name, AnimatorParameterType::Trigger); i >= 0) values_[size_t(i)].b = true;
}
void Animator::ResetTrigger(const std::string& name) {
    if (int i = Param(name, AnimatorParameterType::Trigger); i >= 0) values_[size_t(i)].b = false;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (int i = Param(name, AnimatorParameterType::Bool); i >= 0) values_[size_t(i)].b = value;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (int i = Param(name, AnimatorParameterType::Int); i >= 0) values_[size_t(i)].i = value;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (int i = Param(name, AnimatorParameterType::Float); i >= 0) {
        values_[size_t(i)].f = value;
        // Drops the speed left from damped calls, so that a later one starts from rest at the new
        // value.
        values_[size_t(i)].velocity = 0;
    }
}
void Animator::SetFloat(std::string_view name, float target, float dampTime, float deltaTime) {
    Damp(Param(name, AnimatorParameterType::Float), target, dampTime, deltaTime);
}
void Animator::SetFloat(int id, float target, float dampTime, float deltaTime) {
    Damp(Param(id, AnimatorParameterType::Float), target, dampTime, deltaTime);
}
void Animator::SetBool(int id, bool value) {
    if (int i = Param(id, AnimatorParameterType::Bool); i >= 0) values_[size_t(i)].b = value;
}
void Animator::SetInteger(int id, int value) {
    if (int i = Param(id, AnimatorParameterType::Int); i >= 0) values_[size_t(i)].i = value;
}
void Animator::SetFloat(int id, float value) {
    if (int i = Param(id, AnimatorParameterType::Float); i >= 0) {
        values_[size_t(i)].f = value;
        values_[size_t(i)].velocity = 0;
    }
}
bool Animator::GetBool(int id) const {
    const int i = Param(id, AnimatorParameterType::Bool);
    return i >= 0 && values_[size_t(i)].b;
}
int Animator::GetInteger(int id) const {
    const int i = Param(id, AnimatorParameterType::Int);
    return i >= 0 ? values_[size_t(i)].i : 0;
}
float Animator::GetFloat(int id) const {
    const int i = Param(id, AnimatorParameterType::Float);
    return i >= 0 ? values_[size_t(i)].f : 0.f;
}

// The velocity is kept between calls, so the easing works only when it is called every frame with
// that frame's time. A damp time of 0 or less sets the target at once.
void Animator::Damp(int i, float target, float dampTime, float deltaTime) {
    if (i < 0) return;
    Value& v = values_[size_t(i)];
    if (dampTime <= 0) {
        v.f = target;
        v.velocity = 0;
        return;
    }
    // Critically damped spring (the usual smooth-damp): no overshoot, settles in ~dampTime.
    const float omega = 2.f / dampTime;
    const float x = omega * std::max(deltaTime, 0.f);
    const float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = v.f - target;
    const float temp = (v.velocity + omega * change) * deltaTime;
    v.velocity = (v.velocity - omega * temp) * decay;
    v.f = target + (change + temp) * decay;
}
bool Animator::GetBool(std::string_view name) const {
    const int i = Param(name, AnimatorParameterType::Bool);
    return i >= 0 && values_[size_t(i)].b;
}
bool Animator::GetTrigger(std::string_view name) const {
    const int i = Param(name, AnimatorParameterType::Trigger);
    return i >= 0 && values_[size_t(i)].b;
}
int Animator::GetInteger(std::string_view name) const {
    const int i = Param(name, AnimatorParameterType::Int);
    return i >= 0 ? values_[size_t(i)].i : 0;
}
float Animator::GetFloat(std::string_view name) const {
    const int i = Param(name, AnimatorParameterType::Float);
    return i >= 0 ? values_[size_t(i)].f : 0.f;
}

// The layer must be valid. The info points into the controller's state rather than copying it, so
// it shouldn't be kept beyond a change of controller.
AnimatorStateInfo Animator::Info(int layer, int state, float time) const {
    AnimatorStateInfo info;
    if (state < 0) return info;
    const AnimatorState& s = def_->layers[size_t(layer)].states[size_t(state)];
    info.state = &s;
    info.normalizedTime = time;
    info.length = s.length;
    info.speed = StateSpeed(s);
    info.loop = s.loop;
    return info;
}

// During a transition this still reports the state being left; GetNextAnimatorStateInfo reports
// the one being entered. The switch comes when the transition's duration has passed.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (!Ready() || layer < 0 || layer >= layerCount()) {
        if (Ready()) Warn("", fmt::format("no layer {}", layer));
        return {};
    }
    const Run& r = runs_[size_t(layer)];
    return Info(layer, r.state, r.time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (!Ready() || layer < 0 || layer >= layerCount()) return {};
    const Run& r = runs_[size_t(layer)];
    return Info(layer, r.next, r.nextTime);
}

bool Animator::IsInTransition(int layer) const {
    return Ready() && layer >= 0 && layer < layerCount() && runs_[size_t(layer)].next >= 0;
}

float Animator::GetTransitionProgress(int layer) const {
    if (!IsInTransition(layer)) return 0.f;
    const Run& r = runs_[size_t(layer)];
    // Elapsed and duration are both in seconds of animator time, so 0.1 of 0.4 gives 0.25.
    return r.duration > 0.f ? std::clamp(r.elapsed / r.duration, 0.f, 1.f) : 1.f;
}

// A negative layer means the first layer that has the state; the others are left alone. A layer
// number past the end matches nothing and ends in the warning.
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (!Ready()) {
        Warn("", "Play without a usable controller");
        return;
    }
    for (int l = 0; l < layerCount(); ++l) {
        if (layer >= 0 && l != layer) continue;
        const int s = def_->layers[size_t(l)].Find(state);
        if (s < 0) continue;
        // Replaces the whole run, which also drops a transition in progress. No conditions are
        // tested and no triggers are used up.
        runs_[size_t(l)] = Run{s, normalizedTime};
        return;
    }
    Warn(state, fmt::format("no state '{}' to play", state));
}

// The parameter multiplies the state's own speed: 1.5 with a parameter of 2 runs at 3, and a
// parameter of 0 holds the state where it is.
float Animator::StateSpeed(const AnimatorState& s) const {
    return s.speedParameter >= 0 ? s.speed * values_[size_t(s.speedParameter)].f : s.speed;
}

bool Animator::Holds(const AnimatorCondition& c) const {
    const Value& v = values_[size_t(c.parameter)];
    const float n = c.type == AnimatorParameterType::Int ? static_cast<float>(v.i) : v.f;
    switch (c.mode) {
        case AnimatorConditionMode::If:
            return v.b;
        case AnimatorConditionMode::IfNot:
            return !v.b;
        case AnimatorConditionMode::Greater:
            return n > c.threshold;
        case AnimatorConditionMode::Less:
            return n < c.threshold;
        case AnimatorConditionMode::Equals:
            // The threshold is stored as a float and loses its fraction here, so 2.9 compares as
            // 2.
            return v.i == static_cast<int>(c.threshold);
        case AnimatorConditionMode::NotEqual:
            return v.i != static_cast<int>(c.threshold);
    }
    return false;
}

// `before` is the state's time ahead of this frame's step. The exit time is tested first, then all
// conditions must hold; a transition without conditions needs the exit time alone.
bool Animator::Eligible(const AnimatorTransition& t, const Run& r, float before, bool loop) const {
    if (t.hasExitTime) {
        if (loop && t.exitTime < 1.f) {
            // Once per loop, when the time passes the exit point.
            auto passes = [&](float x) {
                // Numbers the passes of the exit point: -1 before the first, then 0, 1 and so on.
                // With exit time 0.75, going from 1.70 to 1.80 changes 0 to 1 and counts as a
                // pass, while 1.80 to 1.90 stays at 1. If a condition fails on the passing frame,
                // the transition waits for the next loop.
                return x < t.exitTime ? -1.f : std::floor(x - t.exitTime);
            };
            if (passes(r.time) <= passes(before)) return false;
        } else if (r.time < t.exitTime) {
            return false;
        }
    }
    for (const AnimatorCondition& c : t.conditions)
        if (!Holds(c)) return false;
    return true;
}

void Animator::Fire(const AnimatorTransition& t, Run& r) {
    // Uses up the triggers the transition tested. Values are shared by the layers, which advance
    // in order, so a later layer no longer sees a trigger that an earlier one used this frame.
    for (const AnimatorCondition& c : t.conditions)
        if (c.type == AnimatorParameterType::Trigger) values_[size_t(c.parameter)].b = false;
    if (t.duration <= 0) {
        // Without a duration the new state is current at once, and IsInTransition never reports
        // the change.
        r = Run{t.to, t.offset};
    } else {
        r.next = t.to;
        r.nextTime = t.offset;
        r.elapsed = 0;
        r.duration = t.duration;
    }
}

// Moves each layer one step: time first, then either the running transition or the search for a
// new one. A layer fires at most one transition per call, so a chain of instant transitions takes
// one frame for each link.
void Animator::Advance(float dt) {
    if (!Ready()) return;
    // Scales states and transitions alike. A speed of 0 or less stops the animator entirely,
    // including its search for transitions.
    dt *= speed;
    if (dt <= 0) return;
    for (size_t l = 0; l < runs_.size(); ++l) {
        Run& r = runs_[l];
        const AnimatorLayer& layer = def_->layers[l];
        if (r.state < 0) continue;
        const AnimatorState& s = layer.states[size_t(r.state)];
        const float before = r.time;
        // Time counts in lengths of the state, not seconds: 0.5 s in a state of length 2 at speed
        // 1 adds 0.25. It isn't wrapped, so 2.25 means a quarter into the third loop, which
        // Eligible relies on to tell loops apart.
        r.time += dt * StateSpeed(s) / s.length;
        if (r.next >= 0) {
            const AnimatorState& n = layer.states[size_t(r.next)];
            // Both states run on during a transition, each at its own speed and length, so the new
            // one takes over at nextTime without a jump.
            r.nextTime += dt * StateSpeed(n) / n.length;
            r.elapsed += dt;
            if (r.elapsed >= r.duration) r = Run{r.next, r.nextTime};
            // A transition can't be interrupted by another. Triggers set meanwhile stay set and
            // are tested from the frame after it ends.
            continue;
        }
        const AnimatorTransition* chosen = nullptr;
        // These go before the state's own transitions, and within either list the earlier entry
        // wins.
        for (const AnimatorTransition& t : layer.anyState) {
            // Without this a condition that stays true would restart the state it has just led to,
            // again and again.
            if (t.to == r.state && !t.toSelf) continue;
            if (Eligible(t, r, before, s.loop)) {
                chosen = &t;
                break;
            }
        }
        if (!chosen)
            for (const AnimatorTransition& t : s.transitions)
                if (Eligible(t, r, before, s.loop)) {
                    chosen = &t;
                    break;
                }
        if (chosen) Fire(*chosen, r);
    }
}

}  // namespace engine
