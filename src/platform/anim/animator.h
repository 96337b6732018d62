#pragma once
// Animator state machines described as data. A controller file (assets/animators/<name>.json)
// holds parameters, layers, states and transitions; an Animator component runs one controller
// per object. There are no skeletons here: what a state shows is up to the renderer, which reads
// the current and next state, normalized times and cross-fade (platform/render/figures.h).
//
//   {"parameters": [{"name": "HitNumber", "type": "int", "default": 0},
//                   {"name": "HitTrigger", "type": "trigger"}],
//    "layers": [{"name": "Base Layer", "default": "Idle",
//      "states": [{"name": "Idle", "length": 1, "loop": true,
//                  "transitions": [{"to": "Punch", "duration": 0.1, "conditions": [
//                      {"parameter": "HitTrigger", "mode": "If"},
//                      {"parameter": "HitNumber", "mode": "Equals", "threshold": 1}]}]},
//                 {"name": "Punch", "tag": "HitTag", "length": 0.5,
//                  "transitions": [{"to": "Idle", "exitTime": 1}]}],
//      "anyState": [{"to": "Dead", "conditions": [{"parameter": "Dead", "mode": "If"}]}]}]}
//
// Parameter types: "float", "int", "bool", "trigger". Condition modes: "If", "IfNot" (bool and
// trigger), "Greater", "Less" (float and int), "Equals", "NotEqual" (int). A state has a name,
// a tag, a length in seconds, "loop", a "speed" and an optional float "speedParameter" that
// multiplies it. A transition needs conditions, an "exitTime" (normalized), or both; "duration"
// is the cross-fade in seconds (0: at once), "offset" the normalized time it enters at. Any-state
// transitions ("anyState") are tried before the current state's own, and lead back into the
// state they start from only with "toSelf": true. The first transition whose conditions hold
// fires, and the triggers it tests are consumed. During a cross-fade no other transition fires.
//
// Animators advance once per frame, at the start of the frame (before Start and Update), by the
// frame's game time times `speed`; at time scale 0 they stand still and nothing fires.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = 0;
    AnimatorParameterType type = AnimatorParameterType::Bool;  // the parameter's
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0;
    float duration = 0;  // seconds
    float offset = 0;
    bool toSelf = false;
};

struct AnimatorState {
    std::string name;
    std::string tag;
    std::string fullName;  // "Layer.State"
    float length = 1;
    float speed = 1;
    int speedParameter = -1;
    bool loop = false;
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
    std::string name;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyState;
    int Find(std::string_view state) const;
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
    int hash = 0;  // Animator::StringToHash(name)
};

class AnimatorController {
  public:
    std::string file;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    int FindParameter(std::string_view name) const;
    // Null and `error` = "<field path>: <problem>" when the document is not a valid controller.
    static std::shared_ptr<const AnimatorController> Parse(const nlohmann::json& doc,
                                                           std::string file, std::string& error);
    // A name resolves to <assets>/animators/<name>.json; text with a '/' or ending in ".json" is
    // taken as a path.
    static std::string PathOf(std::string_view nameOrPath);
};

// What a layer is playing.
struct AnimatorStateInfo {
    const AnimatorState* state = nullptr;
    float normalizedTime = 0;  // whole part: loops done
    float length = 0;          // seconds
    float speed = 0;
    bool loop = false;

    // The state's name, or "Layer.State".
    bool IsName(std::string_view name) const;
    bool IsTag(std::string_view tag) const;
    const std::string& name() const;
    const std::string& tag() const;
};

// The skeleton mapping a model's animations use; here only its name, for the renderer.
struct Avatar {
    std::string name;
    bool operator==(const Avatar&) const = default;
};

class AnimatorClock;

inline constexpr char kAnimatorFolder[] = "animators";
inline constexpr char kControllerSuffix[] = ".json";

class Animator : public Behaviour {
  public:
    ~Animator() override;

    // The controller file's name (in a scene file: inside the asset folder's animators/).
    AssetName<kAnimatorFolder, kControllerSuffix> controller;
    Avatar avatar;
    bool applyRootMotion = false;
    float speed = 1.f;

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetBool(std::string_view name, bool value);
    void SetInteger(std::string_view name, int value);
    void SetFloat(std::string_view name, float value);
    // Eases towards `value` over about `dampTime` seconds, `deltaTime` at a call.
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    bool GetBool(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    bool GetTrigger(std::string_view name) const;  // set and not yet consumed

    // The same by a parameter's id (its name hashed once, e.g. at creation).
    static int StringToHash(std::string_view name);
    void SetBool(int id, bool value);
    void SetInteger(int id, int value);
    void SetFloat(int id, float value);
    void SetFloat(int id, float value, float dampTime, float deltaTime);
    bool GetBool(int id) const;
    int GetInteger(int id) const;
    float GetFloat(int id) const;

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The state a cross-fade leads to (empty outside one).
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    // How far a cross-fade has come, 0 … 1 (0 outside one).
    float GetTransitionProgress(int layer) const;
    // Jumps to a state at once; layer -1 is the first layer that has it.
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0);
    int layerCount() const;
    // The controller in use (loaded on first use; null when it is missing or broken).
    const AnimatorController* runtimeController() const;

    // Advances by `dt` seconds of game time (before `speed`). The world's clock calls it.
    void Advance(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    struct Value {
        float f = 0;
        int i = 0;
        bool b = false;
        float velocity = 0;  // of damped floats
    };
    struct Run {
        int state = -1;
        float time = 0;  // normalized
        int next = -1;
        float nextTime = 0;
        float elapsed = 0;
        float duration = 0;
    };
    bool Ready() const;
    int Param(std::string_view name, AnimatorParameterType type) const;
    int Param(int id, AnimatorParameterType type) const;
    void Damp(int index, float target, float dampTime, float deltaTime);
    void Warn(std::string_view name, std::string_view problem) const;
    bool Holds(const AnimatorCondition& c) const;
    bool Eligible(const AnimatorTransition& t, const Run& r, float before, bool loop) const;
    void Fire(const AnimatorTransition& t, Run& r);
    float StateSpeed(const AnimatorState& s) const;
    AnimatorStateInfo Info(int layer, int state, float time) const;

    mutable std::shared_ptr<const AnimatorController> def_;
    mutable std::string loaded_;  // the `controller` value def_ was loaded for
    mutable bool loadTried_ = false;
    std::vector<Value> values_;
    std::vector<Run> runs_;
    mutable std::vector<std::string> warned_;
    AnimatorClock* clock_ = nullptr;
    friend class AnimatorClock;
};

// One per world: advances every enabled animator each frame and keeps the loaded controllers.
class AnimatorClock : public WorldExtension {
  public:
    explicit AnimatorClock(World& w);
    ~AnimatorClock() override;
    static AnimatorClock* Of(World& w) { return w.Extension<AnimatorClock>(); }

    void Advance(float dt);
    // Loads once per path; a missing or broken file logs one line naming the file and field.
    std::shared_ptr<const AnimatorController> Load(const std::string& path);
    size_t animatorCount() const { return animators_.size(); }

  private:
    friend class Animator;
    std::vector<Animator*> animators_;
    std::vector<std::pair<std::string, std::shared_ptr<const AnimatorController>>> cache_;
};

template <>
struct FieldCodec<Avatar> {
    static constexpr const char* kName = "avatar";
    [[nodiscard]] static bool Read(Avatar& v, const json& j, LoadContext&, std::string& err) {
        if (j.is_null()) return v = {}, true;
        if (!j.is_string()) return err = "expected avatar name, got " + JsonKind(j), false;
        v.name = j.get<std::string>();
        return true;
    }
    static json Write(const Avatar& v, const SaveContext&) {
        return v.name.empty() ? json(nullptr) : json(v.name);
    }
};

}  // namespace engine
