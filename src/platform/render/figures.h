#pragma once
// Articulated figures as data, free of GL (headless runs and tests pose them too).
//
// One skeleton for everyone (`Bone`). A figure is a file per role, assets/figures/<role>.json:
//
//   {"scale": [1, 1, 1], "tint": "shirt",
//    "colors": {"shirt": [0.2, 0.4, 0.9, 1], "skin": [0.9, 0.7, 0.55, 1]},
//    "parts": [{"bone": "torso", "shape": "box", "size": [0.4, 0.5, 0.24],
//               "offset": [0, 0.27, 0], "rotation": [0, 0, 0], "color": "shirt"}]}
//
// Shapes: "box" (rounded), "capsule" (along the bone), "sphere"; size and offset in metres in
// the bone's frame, rotation in degrees. A colour is a name from "colors" or an [r, g, b, a];
// a CharacterRenderer's own colour replaces the "tint" entry.
//
// Poses are data too. assets/poses/clips.json holds the clips: key poses of joint rotations
// (degrees about x, y, z in the parent's frame; a joint a key leaves out stands at rest) at
// normalized times, and "lift", the hips moved in metres:
//
//   {"punch_jab": {"keys": [{"t": 0, "pose": {"upperArmR": [-30, 0, 0]}},
//                           {"t": 0.12, "pose": {"upperArmR": [-90, 0, 0]}, "lift": [0, 0, 0.1]}],
//                  "strike": {"bone": "handR", "at": 0.12}},
//    "walk": {"loop": true, "stride": 1.4, "interpolation": "linear", "keys": [...]}}
//
// A looping clip with a "stride" (metres a whole cycle covers) plays by the ground the figure
// covers, not by the clock, so its feet keep to the ground. "strike" says which bone lands the
// blow at which time. assets/poses/<controller>.json gives each state of that animator
// controller its clip, or for locomotion a clip by ground speed, and clips laid over the pose
// while a bool parameter is set (the big form, carrying):
//
//   {"figure": "gangster",
//    "states": {"Idle": "idle", "Locomotion": {"bySpeed": [["idle", 0], ["walk", 1], ["run", 6]]}},
//    "parameters": [{"parameter": "Hulk", "clip": "bigform", "mode": "add", "scale": 1.6,
//                    "figure": "bigform"}]}
//
// A parameter's clip sets the joints it names ("mode": "set", the default) or turns them further
// ("add": a hunch over any strike).
//
// "figure" names the role of figures that name none. A file with a bone the skeleton lacks, a
// number that is not finite, or a state with no clip is logged once and left out: its figures
// stand in their rest pose.

#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class GameObject;

enum class Bone : uint8_t {
    Hips,
    Torso,
    Head,
    UpperArmL,
    LowerArmL,
    HandL,
    UpperArmR,
    LowerArmR,
    HandR,
    UpperLegL,
    LowerLegL,
    FootL,
    UpperLegR,
    LowerLegR,
    FootR,
};
inline constexpr size_t kBoneCount = 15;
std::string_view BoneName(Bone b);
std::optional<Bone> FindBone(std::string_view name);
Bone BoneParent(Bone b);  // the hips are their own parent
// Where a bone's joint sits in its parent's frame at rest (the hips: above the feet).
glm::vec3 BoneRestOffset(Bone b);

enum class FigureShape : uint8_t { Box, Capsule, Sphere };

struct FigurePart {
    Bone bone = Bone::Torso;
    FigureShape shape = FigureShape::Box;
    glm::vec3 size{0.1f};
    glm::vec3 offset{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    glm::vec4 color{0.6f, 0.6f, 0.6f, 1.f};
    bool tinted = false;  // takes the renderer's colour when it has one
};

struct FigureDef {
    std::string role;
    glm::vec3 scale{1.f};
    std::vector<FigurePart> parts;
};

struct SkeletonPose {
    std::array<glm::quat, kBoneCount> joints;
    glm::vec3 lift{0.f};  // the hips' move from rest, metres
    SkeletonPose() { joints.fill(glm::quat(1.f, 0.f, 0.f, 0.f)); }
};
// `a` towards `b` by `w` (0 … 1), joint by joint; `mask` limits it to some joints.
SkeletonPose Blend(const SkeletonPose& a, const SkeletonPose& b, float w,
                   const std::array<bool, kBoneCount>* mask = nullptr);

struct PoseClip {
    struct Key {
        float t = 0.f;
        SkeletonPose pose;
    };
    std::vector<Key> keys;                 // by time
    std::array<bool, kBoneCount> named{};  // the joints some key names
    bool namesLift = false;
    bool loop = false;
    bool smooth = true;  // eased between keys; "linear" for cycles
    float stride = 0.f;  // metres per cycle; 0: played by the clock
    std::optional<Bone> strikeBone;
    float strikeAt = 0.f;
    SkeletonPose Sample(float t) const;
};

struct StatePoses {
    struct Step {
        std::string clip;
        float speed = 0.f;  // metres per second
    };
    std::vector<Step> steps;  // one: a clip; more: by ground speed, speeds rising
};

struct ParameterPose {
    std::string parameter;
    std::string clip;  // may be empty: only scale or figure
    bool add = false;  // turns the joints it names further ("mode": "add"), else sets them
    float scale = 1.f;
    std::string figure;
};

struct ControllerPoses {
    std::string controller;
    std::string figure;  // role of figures that name none
    std::map<std::string, StatePoses, std::less<>> states;
    std::vector<ParameterPose> parameters;
};

// Each parse: null and `error` = "<field path>: <problem>" when the document does not hold.
std::shared_ptr<const FigureDef> ParseFigure(const nlohmann::json& doc, std::string role,
                                             std::string& error);
bool ParseClips(const nlohmann::json& doc, std::map<std::string, PoseClip, std::less<>>& out,
                std::string& error);
std::shared_ptr<const ControllerPoses> ParseControllerPoses(
    const nlohmann::json& doc, std::string controller,
    const std::map<std::string, PoseClip, std::less<>>& clips, std::string& error);

// What a figure's animator says this frame, as the posing needs it.
struct FigureMotion {
    std::string_view state;  // empty: no animator; the rest pose
    float time = 0.f;        // normalized
    std::string_view next;   // the state a cross-fade leads to, or empty
    float nextTime = 0.f;
    float blend = 0.f;        // 0 … 1 through the cross-fade
    float groundSpeed = 0.f;  // metres per second over the ground
    float phase = 0.f;        // cycles covered over the ground (fraction used)
};

// The figures and poses read from the asset folder: each file once, a broken one logged once.
class FigureLibrary {
  public:
    static FigureLibrary& Get();
    // The role's figure; a missing or broken file gives the plain figure (one log line).
    const FigureDef& Figure(std::string_view role);
    // The poses of an animator controller (by file stem); null when it has none or they are broken.
    const ControllerPoses* Controller(std::string_view controller);
    const PoseClip* Clip(std::string_view name);
    // The pose of a figure for `motion` (rest when the poses are missing).
    SkeletonPose Pose(const ControllerPoses* poses, const FigureMotion& motion);
    // Forgets everything read (a test changing the asset folder).
    void Clear();

  private:
    bool LoadClips();
    SkeletonPose StatePose(const ControllerPoses& poses, std::string_view state, float time,
                           const FigureMotion& m);
    std::string clipsFolder_;  // the asset folder the clips were read from
    bool clipsRead_ = false;
    std::map<std::string, PoseClip, std::less<>> clips_;
    std::map<std::string, std::shared_ptr<const FigureDef>, std::less<>> figures_;
    std::map<std::string, std::shared_ptr<const ControllerPoses>, std::less<>> controllers_;
};

// A figure as the renderer draws it this frame: its parts' bones in the world.
struct PosedFigure {
    const FigureDef* def = nullptr;
    std::array<glm::mat4, kBoneCount> bones;  // bone frames in the world
    float scale = 1.f;                        // of the whole figure (the big form's)
};
// Each bone's frame under `root` (the figure's feet, its scale in it).
void PlaceBones(const SkeletonPose& pose, const glm::mat4& root,
                std::array<glm::mat4, kBoneCount>& out);

// Poses the object's figure as its animator plays: role from the renderer (or the tag, or the
// controller's poses), state and cross-fade, ground speed from how far the object moved since
// the last frame it was posed in.
PosedFigure PoseFigure(const GameObject& g, std::string_view role);

// Where a figure meets the ground: below its hips, at its feet's height, and how wide a shadow
// it casts there (metres); for blob shadows.
struct FigureGround {
    glm::vec3 position{0.f};
    float radius = 0.f;
};
FigureGround FigureGroundOf(const GameObject& g);

}  // namespace engine
