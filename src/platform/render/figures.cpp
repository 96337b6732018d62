/*
 * Turns JSON descriptions of figures and poses into world-space bone matrices, driven by an
 * object's animator and by the ground it covers. PoseFigure leads each posing: DriveOf reads
 * animator state, overlays and role, Walk turns movement since the last posing into speed and
 * stride phase, FigureLibrary samples and blends the clips, and PlaceBones chains the joints into
 * matrices. Walk must follow DriveOf, because the stride depends on the current state's clips, and
 * must precede sampling, because strided loops play by phase. Two stores outlive a call: the
 * library's caches, tied to one asset folder, and the per-object treads.
 */
#include "platform/render/figures.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/anim/animator.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_loader.h"
#include "platform/core/world.h"
#include "platform/render/components.h"

namespace engine {

namespace {

using json = nlohmann::json;

// Row i describes the bone whose enum value is i, so the table has to keep the order of Bone, with
// each parent above its children. Rest offsets add up along a chain: a foot joint stands at 0.95 -
// 0.05 - 0.43 - 0.42 = 0.05 m above the ground.
struct BoneRow {
    const char* name;
    Bone parent;
    glm::vec3 rest;
};
// A figure 1.8 m tall facing +z, its right side towards +x.
constexpr std::array<BoneRow, kBoneCount> kBones{{
    {"hips", Bone::Hips, {0.f, 0.95f, 0.f}},
    {"torso", Bone::Hips, {0.f, 0.08f, 0.f}},
    {"head", Bone::Torso, {0.f, 0.55f, 0.f}},
    {"upperArmL", Bone::Torso, {-0.21f, 0.48f, 0.f}},
    {"lowerArmL", Bone::UpperArmL, {0.f, -0.29f, 0.f}},
    {"handL", Bone::LowerArmL, {0.f, -0.27f, 0.f}},
    {"upperArmR", Bone::Torso, {0.21f, 0.48f, 0.f}},
    {"lowerArmR", Bone::UpperArmR, {0.f, -0.29f, 0.f}},
    {"handR", Bone::LowerArmR, {0.f, -0.27f, 0.f}},
    {"upperLegL", Bone::Hips, {-0.1f, -0.05f, 0.f}},
    {"lowerLegL", Bone::UpperLegL, {0.f, -0.43f, 0.f}},
    {"footL", Bone::LowerLegL, {0.f, -0.42f, 0.f}},
    {"upperLegR", Bone::Hips, {0.1f, -0.05f, 0.f}},
    {"lowerLegR", Bone::UpperLegR, {0.f, -0.43f, 0.f}},
    {"footR", Bone::LowerLegR, {0.f, -0.42f, 0.f}},
}};

size_t Ix(Bone b) {
    return static_cast<size_t>(b);
}

// The type test comes first because get<double>() throws on a string, an object or null.
bool Finite(const json& j) {
    return j.is_number() && std::isfinite(j.get<double>());
}

// A vector of `n` finite numbers at j, or an error naming `where`.
bool Vec(const json& j, int n, float* out, const std::string& where, std::string& error) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) {
        error = fmt::format("{}: expected {} numbers", where, n);
        return false;
    }
    // Numbers before a bad one are already written to `out` when this fails, so a caller has to
    // drop the whole target, as the parsers here do.
    for (int i = 0; i < n; ++i) {
        if (!Finite(j[static_cast<size_t>(i)])) {
            error = fmt::format("{}[{}]: not a finite number", where, i);
            return false;
        }
        out[i] = j[static_cast<size_t>(i)].get<float>();
    }
    return true;
}

bool Vec3(const json& j, glm::vec3& v, const std::string& where, std::string& error) {
    return Vec(j, 3, &v.x, where, error);
}

// glm wants radians and builds the turn so that x is applied first, then y, then z, about the
// parent's fixed axes.
glm::quat Euler(glm::vec3 degrees) {
    return glm::quat(glm::radians(degrees));
}

// Smoothstep for x in 0 to 1: 0.25 gives 0.0625 * 2.5 = 0.156 and 0.5 stays 0.5. The slope is zero
// at both ends, so an eased clip slows to a stop at each key.
float Ease(float x) {
    return x * x * (3.f - 2.f * x);
}

// A missing key counts as success and leaves `out` at the value the caller put there, which is how
// defaults survive. A required number needs its own contains() test first, as "t" has in
// ParseClip.
bool NumberAt(const json& j, const char* key, float& out, const std::string& where,
              std::string& error) {
    if (!j.contains(key)) return true;
    if (!Finite(j[key])) {
        error = fmt::format("{}.{}: not a finite number", where, key);
        return false;
    }
    out = j[key].get<float>();
    return true;
}

std::string Stem(const std::string& path) {
    // "a/b/thug.json" gives "thug". Without a slash, find_last_of returns npos, and npos + 1 wraps
    // to 0, so the whole string is kept.
    std::string s = path.substr(path.find_last_of('/') + 1);
    if (s.ends_with(".json")) s.resize(s.size() - 5);
    return s;
}

// The figure drawn when a role's file is missing or broken: a plain grey mannequin.
std::shared_ptr<const FigureDef> PlainFigure() {
    // Built once on the first call and held by this static for the rest of the run, so it outlives
    // a FigureLibrary::Clear.
    static const std::shared_ptr<const FigureDef> plain = [] {
        auto f = std::make_shared<FigureDef>();
        f->role = "plain";
        auto add = [&](Bone b, FigureShape s, glm::vec3 size, glm::vec3 offset) {
            FigurePart p;
            p.bone = b;
            p.shape = s;
            p.size = size;
            p.offset = offset;
            // Every part is tinted, so a renderer's own colour covers the whole mannequin.
            p.tinted = true;
            f->parts.push_back(p);
        };
        add(Bone::Hips, FigureShape::Box, {0.34f, 0.2f, 0.22f}, {0, 0, 0});
        add(Bone::Torso, FigureShape::Box, {0.4f, 0.5f, 0.24f}, {0, 0.27f, 0});
        add(Bone::Head, FigureShape::Sphere, {0.24f, 0.28f, 0.26f}, {0, 0.16f, 0});
        // Limb offsets are half the part's length down the bone, 0.14 for an arm of 0.28, so a
        // part centred there hangs from its joint and nearly reaches the next one, 0.29 further
        // down.
        for (Bone b : {Bone::UpperArmL, Bone::UpperArmR, Bone::LowerArmL, Bone::LowerArmR})
            add(b, FigureShape::Capsule, {0.1f, 0.28f, 0.1f}, {0, -0.14f, 0});
        for (Bone b : {Bone::UpperLegL, Bone::UpperLegR, Bone::LowerLegL, Bone::LowerLegR})
            add(b, FigureShape::Capsule, {0.14f, 0.42f, 0.14f}, {0, -0.21f, 0});
        for (Bone b : {Bone::HandL, Bone::HandR})
            add(b, FigureShape::Sphere, {0.1f, 0.1f, 0.1f}, {0, -0.05f, 0});
        for (Bone b : {Bone::FootL, Bone::FootR})
            add(b, FigureShape::Box, {0.12f, 0.08f, 0.26f}, {0, -0.01f, 0.06f});
        return f;
    }();
    return plain;
}

}  // namespace

std::string_view BoneName(Bone b) {
    return kBones[Ix(b)].name;
}

// The match is exact, case included. An empty name matches no row, so a JSON entry that leaves its
// bone out fails like one with a misspelt bone.
std::optional<Bone> FindBone(std::string_view name) {
    for (size_t i = 0; i < kBoneCount; ++i)
        if (name == kBones[i].name) return static_cast<Bone>(i);
    return std::nullopt;
}

// A walk up the chain must stop at Hips itself, since asking for its parent gives Hips again and
// the walk would not end.
Bone BoneParent(Bone b) {
    return kBones[Ix(b)].parent;
}

glm::vec3 BoneRestOffset(Bone b) {
    return kBones[Ix(b)].rest;
}

// Joints outside the mask keep `a`'s rotation. slerp takes the shorter arc between two rotations,
// so a blend doesn't swing a joint the long way round.
SkeletonPose Blend(const SkeletonPose& a, const SkeletonPose& b, float w,
                   const std::array<bool, kBoneCount>* mask) {
    w = std::clamp(w, 0.f, 1.f);
    SkeletonPose out = a;
    for (size_t i = 0; i < kBoneCount; ++i)
        if (!mask || (*mask)[i]) out.joints[i] = glm::slerp(a.joints[i], b.joints[i], w);
    // The lift has no mask entry of its own and follows the hips' one. ParseClip marks the hips as
    // named for any clip with a lift for this reason.
    if (!mask || (*mask)[Ix(Bone::Hips)]) out.lift = a.lift + (b.lift - a.lift) * w;
    return out;
}

// Relies on keys sorted by time within 0 to 1, which ParseClip enforces. `t` may lie outside that
// range: a loop wraps it, another clip holds its first or last pose. A clip without keys gives the
// rest pose.
SkeletonPose PoseClip::Sample(float t) const {
    if (keys.empty()) return {};
    if (loop) {
        // Keeps the fraction, for negative times too: 2.3 becomes 0.3 and -0.25 becomes 0.75.
        t -= std::floor(t);
    } else {
        t = std::clamp(t, 0.f, 1.f);
    }
    if (t <= keys.front().t) {
        // A loop wraps from its last key back to its first.
        if (!loop || keys.size() < 2) return keys.front().pose;
        const Key& last = keys.back();
        // The gap runs from the last key over the cycle's end to the first. With keys at 0.2 and
        // 0.7 it is 0.2 + 1 - 0.7 = 0.5 long, and t = 0.1 lies (0.1 + 1 - 0.7) / 0.5 = 0.8 of the
        // way. Keys at exactly 0 and 1 leave no gap, so the weight falls back to 0 instead of
        // dividing by zero.
        const float span = keys.front().t + 1.f - last.t;
        const float w = span > 0.f ? (t + 1.f - last.t) / span : 0.f;
        return Blend(last.pose, keys.front().pose, smooth ? Ease(w) : w);
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        // Stops at the first key at or after t. Two keys with the same time therefore make a jump:
        // up to that time the earlier one is the target, just after it the later one is the start.
        if (t > keys[i].t) continue;
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        const float w = b.t > a.t ? (t - a.t) / (b.t - a.t) : 1.f;
        return Blend(a.pose, b.pose, smooth ? Ease(w) : w);
    }
    if (!loop) return keys.back().pose;
    const Key& last = keys.back();
    // The near side of the same wrap: with keys at 0.2 and 0.7, t = 0.9 lies (0.9 - 0.7) / 0.5 =
    // 0.4 of the way back to the first key.
    const float span = keys.front().t + 1.f - last.t;
    const float w = span > 0.f ? (t - last.t) / span : 0.f;
    return Blend(last.pose, keys.front().pose, smooth ? Ease(w) : w);
}

// ---- parsing ----

std::shared_ptr<const FigureDef> ParseFigure(const json& doc, std::string role,
                                             std::string& error) {
    error.clear();
    // The comma returns used by the parsers assign `error` first and then yield the value after
    // the comma, so message and failure leave together.
    if (!doc.is_object()) return error = "expected an object", nullptr;
    auto f = std::make_shared<FigureDef>();
    f->role = std::move(role);
    if (doc.contains("scale") && !Vec3(doc["scale"], f->scale, "scale", error)) return nullptr;
    // Colours are read before the parts because a part's colour name is looked up in this map at
    // once.
    std::map<std::string, glm::vec4, std::less<>> colors;
    if (doc.contains("colors")) {
        if (!doc["colors"].is_object()) return error = "colors: expected an object", nullptr;
        for (const auto& [name, value] : doc["colors"].items()) {
            glm::vec4 c;
            if (!Vec(value, 4, &c.x, "colors." + name, error)) return nullptr;
            colors[name] = c;
        }
    }
    // A tint that names no listed colour is no error; it just leaves every part untinted.
    const std::string tint = doc.value("tint", std::string());
    if (!doc.contains("parts") || !doc["parts"].is_array() || doc["parts"].empty())
        return error = "parts: expected a list of parts", nullptr;
    for (size_t i = 0; i < doc["parts"].size(); ++i) {
        const json& j = doc["parts"][i];
        const std::string at = fmt::format("parts[{}]", i);
        if (!j.is_object()) return error = at + ": expected an object", nullptr;
        FigurePart p;
        const std::string bone = j.value("bone", std::string());
        const auto b = FindBone(bone);
        if (!b)
            return error = fmt::format("{}.bone: no bone '{}' in the skeleton", at, bone), nullptr;
        p.bone = *b;
        const std::string shape = j.value("shape", std::string("box"));
        if (shape == "box")
            p.shape = FigureShape::Box;
        else if (shape == "capsule")
            p.shape = FigureShape::Capsule;
        else if (shape == "sphere")
            p.shape = FigureShape::Sphere;
        else
            return error = fmt::format("{}.shape: unknown shape '{}'", at, shape), nullptr;
        // Size is the one measure a part must give. Offset, rotation and colour fall back to the
        // defaults in FigurePart.
        if (!j.contains("size")) return error = at + ".size: missing", nullptr;
        if (!Vec3(j["size"], p.size, at + ".size", error)) return nullptr;
        if (j.contains("offset") && !Vec3(j["offset"], p.offset, at + ".offset", error))
            return nullptr;
        if (j.contains("rotation")) {
            glm::vec3 r;
            if (!Vec3(j["rotation"], r, at + ".rotation", error)) return nullptr;
            p.rotation = Euler(r);
        }
        if (j.contains("color")) {
            const json& c = j["color"];
            if (c.is_string()) {
                const auto it = colors.find(c.get<std::string>());
                if (it == colors.end())
                    return error =
                               fmt::format("{}.color: no colour '{}'", at, c.get<std::string>()),
                           nullptr;
                p.color = it->second;
                // A part is tinted only by naming the tint colour. An inline [r, g, b, a] stays
                // fixed even if its numbers equal the tint's.
                p.tinted = !tint.empty() && it->first == tint;
            } else if (!Vec(c, 4, &p.color.x, at + ".color", error)) {
                return nullptr;
            }
        }
        f->parts.push_back(p);
    }
    return f;
}

namespace {

// Fills `clip` as it goes, so after a false return it is half read and must be thrown away. `at`
// prefixes each message, giving for example "walk.keys[2].t: missing".
bool ParseClip(const json& j, const std::string& at, PoseClip& clip, std::string& error) {
    if (!j.is_object()) return error = at + ": expected an object", false;
    clip.loop = j.value("loop", false);
    const std::string interp = j.value("interpolation", std::string("smooth"));
    if (interp != "smooth" && interp != "linear")
        return error = fmt::format("{}.interpolation: '{}' is not smooth or linear", at, interp),
               false;
    clip.smooth = interp == "smooth";
    if (!NumberAt(j, "stride", clip.stride, at, error)) return false;
    if (clip.stride < 0.f) return error = at + ".stride: below 0", false;
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty())
        return error = at + ".keys: no key poses", false;
    // Starts below any legal time, so the first key can't fail the order test. Equal times pass
    // it, which allows a sudden jump between two poses.
    float prev = -1.f;
    for (size_t k = 0; k < j["keys"].size(); ++k) {
        const json& key = j["keys"][k];
        const std::string kat = fmt::format("{}.keys[{}]", at, k);
        if (!key.is_object()) return error = kat + ": expected an object", false;
        PoseClip::Key out;
        if (!key.contains("t")) return error = kat + ".t: missing", false;
        if (!NumberAt(key, "t", out.t, kat, error)) return false;
        if (out.t < 0.f || out.t > 1.f || out.t < prev)
            return error = kat + ".t: times run from 0 to 1, rising", false;
        prev = out.t;
        if (key.contains("pose")) {
            if (!key["pose"].is_object()) return error = kat + ".pose: expected an object", false;
            for (const auto& [name, value] : key["pose"].items()) {
                const auto b = FindBone(name);
                if (!b)
                    return error = fmt::format("{}.pose: no bone '{}' in the skeleton", kat, name),
                           false;
                glm::vec3 r;
                if (!Vec3(value, r, kat + ".pose." + name, error)) return false;
                out.pose.joints[Ix(*b)] = Euler(r);
                // Collects the joints over all keys. A joint named in one key and left out of
                // another is at rest in the latter, and as an overlay the clip still sets it
                // there.
                clip.named[Ix(*b)] = true;
            }
        }
        if (key.contains("lift")) {
            if (!Vec3(key["lift"], out.pose.lift, kat + ".lift", error)) return false;
            clip.namesLift = true;
        }
        clip.keys.push_back(out);
    }
    // Without this, a "set" overlay that has a lift but never names the hips would lose the lift
    // in Blend's mask. The overlay then also sets the hips' rotation, to rest if no key turns
    // them.
    if (clip.namesLift) clip.named[Ix(Bone::Hips)] = true;
    if (j.contains("strike")) {
        const json& s = j["strike"];
        // value() throws on anything but an object, so a strike of another type is turned into a
        // missing bone and reported below.
        const std::string bone = s.is_object() ? s.value("bone", std::string()) : std::string();
        clip.strikeBone = FindBone(bone);
        if (!clip.strikeBone)
            return error = fmt::format("{}.strike.bone: no bone '{}' in the skeleton", at, bone),
                   false;
        if (!NumberAt(s, "at", clip.strikeAt, at + ".strike", error)) return false;
    }
    return true;
}

}  // namespace

// All or nothing: one bad clip empties the map, LoadClips then reports no clips, and every figure
// stands at rest.
bool ParseClips(const json& doc, std::map<std::string, PoseClip, std::less<>>& out,
                std::string& error) {
    error.clear();
    out.clear();
    if (!doc.is_object()) return error = "expected an object of clips", false;
    for (const auto& [name, j] : doc.items()) {
        PoseClip clip;
        if (!ParseClip(j, name, clip, error)) {
            out.clear();
            return false;
        }
        out.emplace(name, std::move(clip));
    }
    return true;
}

// Needs the clips parsed beforehand, because each clip name is checked against them here and a
// misspelt one is reported at load time instead of while posing.
std::shared_ptr<const ControllerPoses> ParseControllerPoses(
    const json& doc, std::string controller,
    const std::map<std::string, PoseClip, std::less<>>& clips, std::string& error) {
    error.clear();
    if (!doc.is_object()) return error = "expected an object", nullptr;
    auto c = std::make_shared<ControllerPoses>();
    c->controller = std::move(controller);
    c->figure = doc.value("figure", std::string());
    auto known = [&](const std::string& clip, const std::string& at) {
        if (clips.count(clip)) return true;
        error = fmt::format("{}: no clip '{}'", at, clip);
        return false;
    };
    if (!doc.contains("states") || !doc["states"].is_object())
        return error = "states: expected an object", nullptr;
    for (const auto& [state, j] : doc["states"].items()) {
        const std::string at = "states." + state;
        StatePoses s;
        if (j.is_string()) {
            // A plain clip name becomes a single step, so later code handles one shape only; Weigh
            // ignores the speed of a lone step.
            s.steps.push_back({j.get<std::string>(), 0.f});
        } else if (j.is_object() && j.contains("bySpeed") && j["bySpeed"].is_array()) {
            for (size_t i = 0; i < j["bySpeed"].size(); ++i) {
                const json& step = j["bySpeed"][i];
                const std::string sat = fmt::format("{}.bySpeed[{}]", at, i);
                if (!step.is_array() || step.size() != 2 || !step[0].is_string() ||
                    !Finite(step[1]))
                    return error = sat + ": expected [clip, metres per second]", nullptr;
                const float speed = step[1].get<float>();
                // Speeds must rise strictly, since Weigh divides by the difference between
                // neighbours.
                if (!s.steps.empty() && speed <= s.steps.back().speed)
                    return error = sat + ": speeds must rise", nullptr;
                s.steps.push_back({step[0].get<std::string>(), speed});
            }
        }
        // Also catches a state that is neither a string nor an object with a "bySpeed" list, as
        // none of those add a step.
        if (s.steps.empty()) return error = at + ": no poses for this state", nullptr;
        for (const StatePoses::Step& step : s.steps)
            if (!known(step.clip, at)) return nullptr;
        c->states.emplace(state, std::move(s));
    }
    if (doc.contains("parameters")) {
        if (!doc["parameters"].is_array()) return error = "parameters: expected a list", nullptr;
        for (size_t i = 0; i < doc["parameters"].size(); ++i) {
            const json& j = doc["parameters"][i];
            const std::string at = fmt::format("parameters[{}]", i);
            if (!j.is_object() || !j.contains("parameter") || !j["parameter"].is_string())
                return error = at + ".parameter: expected a bool parameter's name", nullptr;
            ParameterPose p;
            p.parameter = j["parameter"].get<std::string>();
            p.clip = j.value("clip", std::string());
            p.figure = j.value("figure", std::string());
            const std::string mode = j.value("mode", std::string("set"));
            if (mode != "set" && mode != "add")
                return error = fmt::format("{}.mode: '{}' is not set or add", at, mode), nullptr;
            p.add = mode == "add";
            if (!NumberAt(j, "scale", p.scale, at, error)) return nullptr;
            // DriveOf multiplies the scales of all active parameters, so a zero would wipe out the
            // others and a negative one would flip the sign.
            if (p.scale <= 0.f) return error = at + ".scale: must be above 0", nullptr;
            if (!p.clip.empty() && !known(p.clip, at + ".clip")) return nullptr;
            c->parameters.push_back(std::move(p));
        }
    }
    return c;
}

// ---- the library ----

FigureLibrary& FigureLibrary::Get() {
    static FigureLibrary library;
    return library;
}

// The maps own what Figure, Controller and Clip hand out, so pointers and references from before
// this call must not be used after it.
void FigureLibrary::Clear() {
    clipsRead_ = false;
    clips_.clear();
    figures_.clear();
    controllers_.clear();
}

bool FigureLibrary::LoadClips() {
    // Runs at the start of each lookup. A changed asset path fails this test and empties all the
    // caches, so figures and poses from two folders never mix.
    if (clipsRead_ && clipsFolder_ == Application::assetPath()) return !clips_.empty();
    Clear();
    // Set before the file is read, so a failed read isn't tried and logged again at every lookup
    // until the folder changes or Clear is called.
    clipsRead_ = true;
    clipsFolder_ = Application::assetPath();
    const std::string path = clipsFolder_ + "/poses/clips.json";
    json doc;
    std::string error;
    if (!ReadJsonFile(path, doc, error))
        Debug::LogError(fmt::format("Pose clips '{}' couldn't be read: {}", path, error));
    else if (!ParseClips(doc, clips_, error))
        Debug::LogError(fmt::format("Pose clips '{}': {}; figures stand at rest", path, error));
    return !clips_.empty();
}

const FigureDef& FigureLibrary::Figure(std::string_view role) {
    LoadClips();  // keeps the caches to one asset folder
    const auto it = figures_.find(role);
    if (it != figures_.end()) return *it->second;
    const std::string path = Application::assetPath() + "/figures/" + std::string(role) + ".json";
    json doc;
    std::string error;
    std::shared_ptr<const FigureDef> f;
    if (!ReadJsonFile(path, doc, error))
        Debug::LogError(fmt::format("Figure '{}' couldn't be read: {}", path, error));
    else if (!(f = ParseFigure(doc, std::string(role), error)))
        Debug::LogError(fmt::format("Figure '{}': {}; drawn as the plain figure", path, error));
    // The fallback is cached under the role like a real figure, which keeps a bad file to one read
    // and one log line. Map entries don't move, so the returned reference survives later
    // insertions.
    if (!f) f = PlainFigure();
    return *figures_.emplace(std::string(role), f).first->second;
}

const ControllerPoses* FigureLibrary::Controller(std::string_view controller) {
    if (!LoadClips()) return nullptr;
    const auto it = controllers_.find(controller);
    if (it != controllers_.end()) return it->second.get();
    const std::string path =
        Application::assetPath() + "/poses/" + std::string(controller) + ".json";
    json doc;
    std::string error;
    std::shared_ptr<const ControllerPoses> c;
    if (!ReadJsonFile(path, doc, error))
        Debug::LogError(fmt::format("Poses '{}' couldn't be read: {}", path, error));
    else if (!(c = ParseControllerPoses(doc, std::string(controller), clips_, error)))
        Debug::LogError(fmt::format("Poses '{}': {}; figures stand at rest", path, error));
    // A null result is stored as well, so a controller with missing or broken poses costs one
    // attempt only.
    return controllers_.emplace(std::string(controller), c).first->second.get();
}

const PoseClip* FigureLibrary::Clip(std::string_view name) {
    if (!LoadClips()) return nullptr;
    const auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

namespace {

// The weights of a state's clips at a ground speed: two neighbours share it.
struct StepWeights {
    size_t a = 0, b = 0;
    float w = 0.f;  // towards b
};
// When a equals b, a single clip plays. With speeds 0, 1 and 6, a speed of 3.5 gives the second
// and third steps at (3.5 - 1) / 5 = 0.5; at or below the first speed the first step plays alone.
StepWeights Weigh(const StatePoses& s, float speed) {
    StepWeights out;
    if (s.steps.size() < 2 || speed <= s.steps.front().speed) return out;
    for (size_t i = 1; i < s.steps.size(); ++i) {
        // The last pair also takes every speed beyond it, and the clamp below then gives its
        // faster clip full weight.
        if (speed > s.steps[i].speed && i + 1 < s.steps.size()) continue;
        out.a = i - 1;
        out.b = i;
        const float lo = s.steps[i - 1].speed, hi = s.steps[i].speed;
        out.w = std::clamp((speed - lo) / (hi - lo), 0.f, 1.f);
        return out;
    }
    return out;
}

}  // namespace

SkeletonPose FigureLibrary::StatePose(const ControllerPoses& poses, std::string_view state,
                                      float time, const FigureMotion& m) {
    const auto it = poses.states.find(state);
    if (it == poses.states.end()) return {};
    const StatePoses& s = it->second;
    auto sample = [&](size_t i) {
        const PoseClip* c = Clip(s.steps[i].clip);
        if (!c) return SkeletonPose{};
        // Both clips of a blend read the same phase when they have strides, so a walk and a run
        // stay in step while they mix. Clips without a stride, and those that don't loop, follow
        // the animator's time.
        return c->Sample(c->loop && c->stride > 0.f ? m.phase : time);
    };
    const StepWeights w = Weigh(s, m.groundSpeed);
    if (w.a == w.b) return sample(w.a);
    return Blend(sample(w.a), sample(w.b), w.w);
}

SkeletonPose FigureLibrary::Pose(const ControllerPoses* poses, const FigureMotion& m) {
    if (!poses || m.state.empty()) return {};
    SkeletonPose p = StatePose(*poses, m.state, m.time, m);
    // Each side of a cross-fade keeps its own normalized time, while strided loops on both sides
    // share the ground phase.
    if (!m.next.empty() && m.blend > 0.f)
        p = Blend(p, StatePose(*poses, m.next, m.nextTime, m), m.blend);
    return p;
}

void PlaceBones(const SkeletonPose& pose, const glm::mat4& root,
                std::array<glm::mat4, kBoneCount>& out) {
    // Parents come before their children in the bone order.
    for (size_t i = 0; i < kBoneCount; ++i) {
        const Bone b = static_cast<Bone>(i);
        // The hips are listed as their own parent, so they have to take the root here; their own
        // matrix isn't filled yet.
        const glm::mat4& parent = b == Bone::Hips ? root : out[Ix(BoneParent(b))];
        glm::vec3 at = kBones[i].rest;
        if (b == Bone::Hips) at += pose.lift;
        // Moving before turning makes a joint pivot about its own origin and carry its children
        // along. An upper arm turned -90 degrees about x takes the elbow from 0.29 m below the
        // shoulder to 0.29 m in front of it.
        out[i] = glm::translate(parent, at) * glm::mat4_cast(pose.joints[i]);
    }
}

// ---- posing an object ----

namespace {

// How far each posed figure has walked: its place last frame and its stride phase.
struct Tread {
    glm::vec3 last{0.f};
    uint64_t frame = 0;
    float phase = 0.f;
    float speed = 0.f;
};
// The address serves only as a key and is never followed, so an entry may outlive its object until
// Walk's sweep drops it.
std::unordered_map<const GameObject*, Tread>& Treads() {
    static std::unordered_map<const GameObject*, Tread> treads;
    return treads;
}

// Weighs strides exactly as StatePose weighs poses, so the phase advances at the pace of the blend
// on show. Strides of 1.4 and 2.6 at half weight give 2.0.
float StrideOf(FigureLibrary& lib, const ControllerPoses& poses, std::string_view state,
               float speed) {
    const auto it = poses.states.find(state);
    if (it == poses.states.end()) return 0.f;
    const StatePoses& s = it->second;
    const StepWeights w = Weigh(s, speed);
    auto stride = [&](size_t i) {
        const PoseClip* c = lib.Clip(s.steps[i].clip);
        return c && c->loop ? c->stride : 0.f;
    };
    const float a = stride(w.a), b = stride(w.b);
    // A clip without a stride, such as a standing one, is left out of the mix. Averaging it in as
    // 0 would halve the stride at half weight and make the feet run too fast.
    if (a <= 0.f) return b;
    if (b <= 0.f) return a;
    return a + (b - a) * w.w;
}

const Animator* AnimatorFor(const GameObject& g) {
    if (const auto* a = g.GetComponent<Animator>()) return a;
    return g.GetComponentInChildren<Animator>();
}

struct Drive {
    const ControllerPoses* poses = nullptr;
    FigureMotion motion;
    std::string role;
    float scale = 1.f;
    // Points into the parameters of `poses`, which the library owns, so a Drive is only good until
    // the caches are cleared.
    std::vector<const ParameterPose*> overlays;
};

// The role is settled in falling priority: the figure of an active parameter, the role passed in,
// the controller's own figure, then the object's tag. Without an animator controller the motion
// stays empty, which gives the rest pose.
Drive DriveOf(const GameObject& g, std::string_view role) {
    Drive d;
    FigureLibrary& lib = FigureLibrary::Get();
    const Animator* a = AnimatorFor(g);
    const AnimatorController* c = a ? a->runtimeController() : nullptr;
    if (c) {
        d.poses = lib.Controller(Stem(c->file));
        const AnimatorStateInfo now = a->GetCurrentAnimatorStateInfo(0);
        d.motion.state = now.name();
        d.motion.time = now.normalizedTime;
        if (a->IsInTransition(0)) {
            const AnimatorStateInfo next = a->GetNextAnimatorStateInfo(0);
            d.motion.next = next.name();
            d.motion.nextTime = next.normalizedTime;
            d.motion.blend = a->GetTransitionProgress(0);
        }
        // Parameters the controller lacks are skipped before GetBool is asked. Several can be
        // active at once: scales multiply, so 1.6 and 0.5 give 0.8, overlays keep the file's
        // order, and the last one with a figure decides the role.
        if (d.poses)
            for (const ParameterPose& p : d.poses->parameters)
                if (c->FindParameter(p.parameter) >= 0 && a->GetBool(p.parameter)) {
                    d.overlays.push_back(&p);
                    d.scale *= p.scale;
                    if (!p.figure.empty()) role = p.figure;
                }
    }
    if (role.empty() && d.poses && !d.poses->figure.empty()) role = d.poses->figure;
    if (role.empty()) role = g.CompareTag("Player") ? "hero1" : "police";
    d.role = std::string(role);
    return d;
}

void Walk(const GameObject& g, Drive& d) {
    auto& treads = Treads();
    World& w = World::current();
    const uint64_t frame = w.clock.frameCount;
    const glm::vec3 at = g.transform()->position();
    auto [it, fresh] = treads.try_emplace(&g);
    Tread& t = it->second;
    // Posing the same object again within a frame, as FigureGroundOf may do beside another caller,
    // skips this branch, so the step isn't counted twice. A first posing only notes the place and
    // reports speed 0.
    if (!fresh && frame > t.frame) {
        glm::vec3 step = at - t.last;
        step.y = 0.f;
        const float dist = glm::length(step);
        // Several frames may have passed since the last posing; their time is estimated with the
        // current frame's delta.
        const float dt = static_cast<float>(frame - t.frame) * std::max(w.clock.deltaTime, 0.f);
        if (dist > 5.f || !std::isfinite(dist)) {
            t.speed = 0.f;  // put somewhere else, not walked there
        } else if (dt > 0.f) {
            // Moves 35% of the way to the measured speed at each update, so uneven steps don't
            // make the clip weights flicker. From rest at a steady 6 m/s it reads 2.1, then 3.465.
            t.speed += (dist / dt - t.speed) * 0.35f;
            const float stride =
                d.poses ? StrideOf(FigureLibrary::Get(), *d.poses, d.motion.state, t.speed) : 0.f;
            // Uses the distance really covered, not the smoothed speed, so the feet match the
            // ground: 0.07 m at a stride of 1.4 m adds 0.05 of a cycle. With no stride the phase
            // stays where it was.
            if (stride > 0.f) t.phase = std::fmod(t.phase + dist / stride, 1.f);
        }
    } else if (!fresh && frame < t.frame) {
        t = {};  // another world
    }
    t.last = at;
    t.frame = frame;
    // Handed over before the sweep, which can't remove this entry because its frame was just set.
    // At frame 600 an object last posed at 597 is dropped and one from 598 stays; a dropped one
    // starts again at speed and phase 0.
    d.motion.groundSpeed = t.speed;
    d.motion.phase = t.phase;
    // Figures not posed for a while are gone or hidden; forget them now and then.
    if (frame % 600 == 0)
        std::erase_if(treads, [frame](const auto& e) { return e.second.frame + 2 < frame; });
}

}  // namespace

PosedFigure PoseFigure(const GameObject& g, std::string_view role) {
    FigureLibrary& lib = FigureLibrary::Get();
    Drive d = DriveOf(g, role);
    Walk(g, d);
    SkeletonPose pose = lib.Pose(d.poses, d.motion);
    // Overlays apply in list order on top of the finished state pose, so a later "set" replaces
    // what an earlier one did to the same joints.
    for (const ParameterPose* p : d.overlays) {
        const PoseClip* c = p->clip.empty() ? nullptr : lib.Clip(p->clip);
        if (!c) continue;
        // An overlay without a stride runs on the current state's time, not on a clock started
        // when its parameter was set.
        const SkeletonPose over =
            c->Sample(c->loop && c->stride > 0.f ? d.motion.phase : d.motion.time);
        if (!p->add) {
            pose = Blend(pose, over, 1.f, &c->named);
            continue;
        }
        // Multiplying on the right turns the joint about its already posed axes, so the extra turn
        // goes along with whatever the state's clip is doing.
        for (size_t i = 0; i < kBoneCount; ++i)
            if (c->named[i]) pose.joints[i] = pose.joints[i] * over.joints[i];
        pose.lift += over.lift;
    }
    PosedFigure out;
    // Borrowed from the library, so a PosedFigure must not be kept across a Clear.
    out.def = &lib.Figure(d.role);
    out.scale = std::clamp(d.scale, 0.1f, 10.f);
    // The scale goes in on the object's side of the matrix, along the figure's own axes, so bone
    // offsets and lifts grow with the parts.
    const glm::mat4 root =
        glm::scale(g.transform()->localToWorldMatrix(), out.def->scale * out.scale);
    PlaceBones(pose, root, out.bones);
    return out;
}

FigureGround FigureGroundOf(const GameObject& g) {
    const auto* c = g.GetComponent<CharacterRenderer>();
    const PosedFigure f = PoseFigure(g, c ? std::string_view(c->role) : std::string_view());
    FigureGround out;
    const glm::vec3 hips = f.bones[Ix(Bone::Hips)][3];
    const glm::vec3 head = f.bones[Ix(Bone::Head)][3];
    // The height comes from the object, not from the hips, so a lift or a crouch doesn't move the
    // shadow off the feet's level.
    out.position = {hips.x, g.transform()->position().y, hips.z};
    // Lying down, the shadow is as long as the body.
    glm::vec3 flat = head - hips;
    flat.y = 0.f;
    const float width = 0.35f * f.def->scale.x * f.scale;
    // At scale 1 a figure standing upright has no flat distance and gets 0.35. Stretched out, head
    // and hips are 0.08 + 0.55 = 0.63 m apart, which gives 0.315 + 0.2 = 0.515.
    out.radius = std::max(width, 0.5f * glm::length(flat) + 0.2f * f.scale);
    return out;
}

}  // namespace engine
