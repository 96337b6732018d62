/*
 * Checks the game's own animator, pose and figure files against each other, and then the code that
 * turns them into placed bones. The first tests walk the real asset folder and collect the names
 * that scenes, templates and poses use, so a missing file or state fails here. The middle ones
 * place bones from clips and measure them: strikes against hit boxes, feet against the ground, a
 * whole character through its animator. The last two feed in broken documents and check the
 * message and the fallback. FigureLibrary is shared by the process and caches what it loads, so it
 * must be cleared whenever the asset path changes.
 */
#include "platform/render/figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <set>

#include "platform/anim/animator.h"
#include "platform/core/scene.h"
#include "platform/core/scene_loader.h"
#include "platform/render/components.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine::Bone;
using engine::FigureLibrary;
using json = nlohmann::json;

// A file that cannot be read fails the test but does not stop it: the caller gets whatever doc
// then holds and carries on.
json Read(const std::string& path) {
    json doc;
    std::string error;
    EXPECT_TRUE(engine::ReadJsonFile(path, doc, error)) << path << ": " << error;
    return doc;
}

std::string Assets() {
    return engine::Application::assetPath();
}

// Every object of every scene and template, with the file it is in.
void EachObject(const std::function<void(const json&, const std::string&)>& f) {
    // A std::function captured by reference, because a lambda cannot call itself by name. Parents
    // are visited before their children.
    std::function<void(const json&, const std::string&)> walk = [&](const json& o,
                                                                    const std::string& file) {
        f(o, file);
        if (o.contains("children"))
            for (const json& c : o["children"]) walk(c, file);
    };
    for (const char* folder : {"/scenes", "/templates"})
        for (const auto& e : fs::directory_iterator(Assets() + folder)) {
            if (e.path().extension() != ".json") continue;
            const json doc = Read(e.path().string());
            // A scene keeps its objects in a list, whereas a template file is itself a single
            // object.
            if (doc.contains("objects"))
                for (const json& o : doc["objects"]) walk(o, e.path().string());
            else
                walk(doc, e.path().string());
        }
}

// Returns the first component of that type as a pointer into o, or null. EachObject drops its
// document after each file, so callbacks must copy what they want to keep.
const json* Component(const json& o, std::string_view type) {
    if (!o.contains("components")) return nullptr;
    for (const json& c : o["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

// The w of 1 makes the matrix's translation count. Without a local point the result is the bone's
// own origin.
glm::vec3 At(const glm::mat4& m, glm::vec3 local = {0, 0, 0}) {
    return glm::vec3(m * glm::vec4(local, 1.f));
}

// The middle of a figure's parts on a bone, in the world.
glm::vec3 PartCentre(const engine::FigureDef& f, const std::array<glm::mat4, engine::kBoneCount>& b,
                     Bone bone) {
    // The average of the offsets of all parts on the bone. With no such part it falls back to the
    // bone's origin, which also avoids dividing by zero.
    glm::vec3 sum{0.f};
    int n = 0;
    for (const engine::FigurePart& p : f.parts)
        if (p.bone == bone) sum += At(b[static_cast<size_t>(bone)], p.offset), ++n;
    return n ? sum / static_cast<float>(n) : At(b[static_cast<size_t>(bone)]);
}

class FiguresTest : public testing_support::WorldTest {
  protected:
    // Cleared on both sides of each test, because figures and poses cached from another asset
    // folder, or a remembered failure, would otherwise leak from one test into the next.
    FiguresTest() { FigureLibrary::Get().Clear(); }
    ~FiguresTest() override { FigureLibrary::Get().Clear(); }
};

// Every state of every controller a figure plays has its poses; only the interface's controllers
// (animators on objects with a rectangle) have none.
TEST_F(FiguresTest, EveryAnimatorStateHasKeyPoses) {
    std::set<std::string> interfaceOnly;
    EachObject([&](const json& o, const std::string&) {
        // One object with a RectTransform is enough to exempt a controller from the check below,
        // wherever else it may be used.
        if (const json* a = Component(o, "Animator"); a && Component(o, "RectTransform"))
            interfaceOnly.insert(a->value("controller", ""));
    });
    // Guards against a run that finds no controllers or states and would pass without having
    // checked anything.
    int checked = 0;
    for (const auto& e : fs::directory_iterator(Assets() + "/animators")) {
        const std::string stem = e.path().stem().string();
        if (e.path().extension() != ".json" || interfaceOnly.count(stem)) continue;
        SCOPED_TRACE(stem);
        std::string error;
        const auto controller =
            engine::AnimatorController::Parse(Read(e.path().string()), stem, error);
        ASSERT_TRUE(controller) << error;
        // The states come from the controller's file and the poses from the library, so this
        // compares two separate files that must use the same state names.
        const engine::ControllerPoses* poses = FigureLibrary::Get().Controller(stem);
        ASSERT_TRUE(poses) << "no poses for the controller";
        for (const engine::AnimatorLayer& l : controller->layers)
            for (const engine::AnimatorState& s : l.states) {
                EXPECT_TRUE(poses->states.count(s.name)) << "state '" << s.name << "' has no poses";
                ++checked;
            }
        // The other direction: a pose that depends on a parameter must name one the controller
        // has, or it could never take effect.
        for (const engine::ParameterPose& p : poses->parameters)
            EXPECT_GE(controller->FindParameter(p.parameter), 0) << p.parameter;
    }
    EXPECT_GT(checked, 0);
    // The message after << is evaluated only when the check fails, so front() is called only if
    // there is a line.
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
}

// Every figure file loads, and every role the scenes, templates and poses name has one.
TEST_F(FiguresTest, EveryRoleHasAFigureThatLoads) {
    // Roles come from four places: a CharacterRenderer's role, the list in ChosenHeroColours, a
    // pose file's own figure and the figures its parameters switch to.
    std::set<std::string> named;
    EachObject([&](const json& o, const std::string&) {
        if (const json* c = Component(o, "CharacterRenderer"); c && c->contains("role"))
            named.insert((*c)["role"].get<std::string>());
        if (const json* c = Component(o, "ChosenHeroColours"))
            for (const json& r : c->value("roles", json::array()))
                named.insert(r.get<std::string>());
    });
    for (const auto& e : fs::directory_iterator(Assets() + "/poses")) {
        // clips.json holds the clips that the pose files refer to by name; it does not belong to a
        // controller and names no figure.
        if (e.path().stem() == "clips") continue;
        const json doc = Read(e.path().string());
        if (doc.contains("figure")) named.insert(doc["figure"].get<std::string>());
        for (const json& p : doc.value("parameters", json::array()))
            if (p.contains("figure")) named.insert(p["figure"].get<std::string>());
    }
    // Three roles known to be in use show that the collecting worked. With an empty set the loop
    // at the end would pass without checking anything.
    EXPECT_TRUE(named.count("bigform") && named.count("officer") && named.count("hero4"));
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(Assets() + "/figures")) {
        // A figure's role is the name of its file without the extension, which is how the roles in
        // use are matched to files.
        const std::string role = e.path().stem().string();
        files.insert(role);
        std::string error;
        const auto f = engine::ParseFigure(Read(e.path().string()), role, error);
        ASSERT_TRUE(f) << role << ": " << error;
        std::set<Bone> bones;
        for (const engine::FigurePart& p : f->parts) bones.insert(p.bone);
        // A figure with a bone left bare would show a gap where a limb moves.
        EXPECT_EQ(bones.size(), engine::kBoneCount) << role << " leaves a bone without a part";
    }
    for (const std::string& role : named)
        EXPECT_TRUE(files.count(role)) << "no figure for " << role;
}

// A strike's bone lands in one of the hit boxes its state opens, within a few frames of the
// opening (the windows open at the press), and not already at the start of the swing.
TEST_F(FiguresTest, StrikesReachTheirHitBoxesAsTheWindowOpens) {
    struct Case {
        const char* file;     // where the striker and its hit boxes are
        const char* striker;  // the object with the animator
        const char* state;
        const char* boxPrefix;  // the children whose spheres the strike opens
        const char* role;
    };
    const Case cases[] = {
        {"/scenes/Scene_LS3.json", "Hero", "Punch 1", "Punch", "hero1"},
        {"/scenes/Scene_LS3.json", "Hero", "Punch 2", "Punch", "hero1"},
        {"/scenes/Scene_LS3.json", "Hero", "Kick 1", "Kick", "hero1"},
        {"/scenes/Scene_LS3.json", "Hero", "KB_p_MidKickStraight_R", "Kick", "hero1"},
        {"/templates/Police.json", "Police", "Punch 1", "Fist", "police"},
        {"/templates/Police.json", "Police", "Punch 2", "Fist", "police"},
        {"/templates/Police.json", "Police", "Punch 3", "Fist", "police"},
    };
    FigureLibrary& lib = FigureLibrary::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.striker) + " " + c.state);
        std::vector<std::pair<glm::vec3, float>> boxes;
        std::string controller;
        float length = 0.f;
        EachObject([&](const json& o, const std::string& file) {
            if (!file.ends_with(c.file) || o.value("name", "") != c.striker) return;
            controller = Component(o, "Animator")->value("controller", "");
            for (const json& child : o["children"]) {
                const json* s = Component(child, "SphereCollider");
                if (!s || !child.value("name", "").starts_with(c.boxPrefix)) continue;
                const json p = child["position"];
                // The child's position is taken in the striker's own space. That matches the bones
                // below, which are placed from a root at the origin with nothing but the figure's
                // scale.
                boxes.push_back({{p[0].get<float>(), p[1].get<float>(), p[2].get<float>()},
                                 s->value("radius", 0.5f)});
            }
        });
        // Fails if the file, the striker's name or the box prefix of a case no longer matches the
        // assets.
        ASSERT_FALSE(boxes.empty());
        std::string error;
        const auto anim = engine::AnimatorController::Parse(
            Read(Assets() + "/animators/" + controller + ".json"), controller, error);
        ASSERT_TRUE(anim) << error;
        for (const engine::AnimatorState& s : anim->layers[0].states)
            if (s.name == c.state) length = s.length / s.speed;
        const engine::ControllerPoses* poses = lib.Controller(controller);
        ASSERT_TRUE(poses && poses->states.count(c.state));
        const engine::PoseClip* clip = lib.Clip(poses->states.at(c.state).steps[0].clip);
        ASSERT_TRUE(clip && clip->strikeBone) << "the strike names no bone";
        // strikeAt is a fraction of the clip. A strike at 0.25 of a state lasting 0.4 lands after
        // 0.1, within the limit of 0.2.
        EXPECT_LE(clip->strikeAt * length, 0.2f) << "lands too long after the window opens";
        const engine::FigureDef& figure = lib.Figure(c.role);
        // Distance from the middle of the striking part to the surface of the nearest sphere, at
        // time t of the clip. At 0.6 from the centre of a sphere with radius 0.5 it gives 0.1;
        // zero or less means the part's middle is inside.
        auto gap = [&](float t) {
            std::array<glm::mat4, engine::kBoneCount> bones;
            engine::PlaceBones(clip->Sample(t), glm::scale(glm::mat4(1.f), figure.scale), bones);
            const glm::vec3 hit = PartCentre(figure, bones, *clip->strikeBone);
            float best = 1e9f;
            for (auto [centre, radius] : boxes)
                best = std::min(best, glm::length(hit - centre) - radius);
            return best;
        };
        EXPECT_LE(gap(clip->strikeAt), 0.f) << "the blow falls short of the hit box";
        // Without this a fist that rests inside the box would pass although the swing does
        // nothing.
        EXPECT_GT(gap(0.f), 0.f) << "already in the hit box before the swing";
    }
}

// Over a cycle the foot on the ground stays where it was put while the body moves on by the
// clip's stride: the cycles fit the ground speed they are played at.
TEST_F(FiguresTest, LocomotionFeetDoNotSlide) {
    for (const char* name : {"walk", "run", "sprint"}) {
        SCOPED_TRACE(name);
        const engine::PoseClip* clip = FigureLibrary::Get().Clip(name);
        ASSERT_TRUE(clip && clip->stride > 0.f);
        const int steps = 200;
        float worst = 0.f;
        // Where each foot, left then right, came down in its current step; empty while the foot is
        // in the air.
        std::optional<glm::vec3> planted[2];
        int plantedFrames = 0;
        for (int i = 0; i <= steps; ++i) {
            const float phase = static_cast<float>(i) / steps;
            std::array<glm::mat4, engine::kBoneCount> bones;
            // The body moves ahead evenly by one stride per cycle: with a stride of 1.5, phase 0.5
            // puts it at 0.75. A planted foot stays still only if the clip moves it back at the
            // same rate.
            const glm::mat4 root = glm::translate(glm::mat4(1.f), {0, 0, phase * clip->stride});
            engine::PlaceBones(clip->Sample(phase), root, bones);
            for (int side = 0; side < 2; ++side) {
                // A point a little below and in front of the foot bone's origin stands for the
                // sole.
                const glm::vec3 foot =
                    At(bones[static_cast<size_t>(side ? Bone::FootR : Bone::FootL)],
                       {0, -0.05f, 0.06f});
                const glm::vec3 other =
                    At(bones[static_cast<size_t>(side ? Bone::FootL : Bone::FootR)],
                       {0, -0.05f, 0.06f});
                // Bearing the weight: the lower sole, on the ground.
                if (foot.y < 0.025f && foot.y <= other.y) {
                    if (!planted[side]) planted[side] = foot;
                    // Measured from the spot where the foot first came down, not from the frame
                    // before, so a slow creep adds up and is caught.
                    worst = std::max(worst, std::abs(foot.z - planted[side]->z));
                    ++plantedFrames;
                } else {
                    // A lifted foot forgets its spot, so the next step is measured from where it
                    // lands and the step itself does not count as sliding.
                    planted[side].reset();
                }
            }
        }
        // More than 20 contacts over the 201 samples are needed. Feet that never touch the ground
        // would leave worst at 0 and pass the next check.
        EXPECT_GT(plantedFrames, steps / 10) << "the feet never touch the ground";
        EXPECT_LT(worst, 0.08f) << "a planted foot slides";
    }
}

// The animator drives the figure: a punch reaches out, a death lies down, the big form is the
// big figure and larger; a cross-fade passes through the poses between.
TEST_F(FiguresTest, TheAnimatorPosesTheFigure) {
    engine::GameObject* hero = engine::GameObject::Create("Hero");
    hero->tag = "Player";
    auto* anim = hero->AddComponent<engine::Animator>();
    anim->controller = "Hero";
    auto* look = hero->AddComponent<engine::CharacterRenderer>();
    look->role = "hero2";
    Frames(1);
    // Both helpers pose the figure anew on each call, so they show the animator's state at that
    // moment, with no frame needed after Play.
    auto hand = [&] {
        const engine::PosedFigure f = engine::PoseFigure(*hero, look->role);
        return At(f.bones[static_cast<size_t>(Bone::HandR)]);
    };
    auto head = [&] {
        return At(engine::PoseFigure(*hero, look->role).bones[static_cast<size_t>(Bone::Head)]);
    };
    const glm::vec3 restHand = hand();
    EXPECT_EQ(engine::PoseFigure(*hero, look->role).def->role, "hero2");
    // The last argument is the point in the state at which to start, so the pose can be read there
    // without running frames up to it. Below, 1 puts "Dead" at its end.
    anim->Play("Punch 1", -1, 0.15f);
    EXPECT_GT(hand().z, restHand.z + 0.4f) << "the punch reaches forward";
    anim->Play("Idle");
    anim->SetInteger("Punch", 1);  // into the punch by its cross-fade
    Frames(2);
    // The blend must still be under way after two frames, or the reading below would show the
    // finished punch instead of a pose in between.
    ASSERT_TRUE(anim->IsInTransition(0));
    const float midway = hand().z;
    // Only a lower bound: while blending, the hand may be anywhere on its way forward but must not
    // swing back behind its rest position by more than 0.05.
    EXPECT_GT(midway, restHand.z - 0.05f);
    anim->SetInteger("Punch", 0);
    anim->Play("Dead", -1, 1.f);
    EXPECT_LT(head().y, 0.5f) << "lying down";
    anim->Play("Idle");
    anim->SetBool("Hulk", true);
    const engine::PosedFigure big = engine::PoseFigure(*hero, look->role);
    // The renderer's role is still "hero2"; the animator's parameter alone switches the figure and
    // its scale.
    EXPECT_EQ(big.def->role, "bigform");
    EXPECT_FLOAT_EQ(big.scale, 1.6f);
    EXPECT_GT(At(big.bones[static_cast<size_t>(Bone::Head)]).y, 2.3f);
    EXPECT_TRUE(ErrorLines().empty());
}

// Broken files: one line each, naming the file and field; the figure is the plain one in its rest
// pose, posing goes on.
TEST_F(FiguresTest, BrokenFilesLeaveFiguresAtRest) {
    testing_support::TempDir dir;
    const std::string saved = Assets();
    fs::create_directories(dir.path() + "/figures");
    fs::create_directories(dir.path() + "/poses");
    fs::create_directories(dir.path() + "/animators");
    // The controller is the real one, so the only faults are in the pose and figure files written
    // below.
    fs::copy_file(saved + "/animators/Hero.json", dir.path() + "/animators/Hero.json");
    // Both clips are valid and visibly turn a bone. If one were played in spite of the faults, the
    // figure would not be in its rest pose.
    const char* clips = R"({"idle": {"keys": [{"t": 0, "pose": {"torso": [5, 0, 0]}}]},
                           "swing": {"keys": [{"t": 0, "pose": {"upperArmR": [-90, 0, 0]}}]}})";
    testing_support::WriteFile(dir.path() + "/poses/clips.json", clips);
    // The hero's poses leave out most states.
    testing_support::WriteFile(dir.path() + "/poses/Hero.json",
                               R"({"states": {"Idle": "idle", "Punch 1": "swing", "Dead": []}})");
    // No role is given further down, and for an object tagged "Player" that leads to this file,
    // whose bone does not exist.
    testing_support::WriteFile(dir.path() + "/figures/hero1.json",
                               R"({"parts": [{"bone": "tail", "size": [1, 1, 1]}]})");
    engine::Application::SetAssetPath(dir.path());
    // Must follow the change of path: the library would otherwise go on serving what it loaded
    // from the real assets.
    FigureLibrary::Get().Clear();

    engine::GameObject* hero = engine::GameObject::Create("Hero");
    hero->tag = "Player";
    auto* anim = hero->AddComponent<engine::Animator>();
    anim->controller = "Hero";
    Frames(1);
    anim->Play("Punch 1", -1, 0.5f);
    const engine::PosedFigure a = engine::PoseFigure(*hero, "");
    // Posed twice on purpose. The count of two errors at the end holds only if a failed load is
    // remembered instead of being tried and logged again on every call.
    const engine::PosedFigure b = engine::PoseFigure(*hero, "");
    // Restored before the assertions, because a fatal one leaves the test at once and later tests
    // would look for their assets in the deleted folder.
    engine::Application::SetAssetPath(saved);

    EXPECT_EQ(a.def->role, "plain");
    // Compares addresses, not text: both calls must share one fallback figure.
    EXPECT_EQ(&a.def->role, &b.def->role);
    std::array<glm::mat4, engine::kBoneCount> rest;
    // An empty pose placed at the hero's transform is the reference. "Punch 1" has a valid clip
    // that turns the right arm, so a match shows that one bad state, "Dead", makes the whole pose
    // file be refused.
    engine::PlaceBones({}, hero->transform()->localToWorldMatrix(), rest);
    EXPECT_NEAR(glm::length(At(a.bones[static_cast<size_t>(Bone::HandR)]) -
                            At(rest[static_cast<size_t>(Bone::HandR)])),
                0.f, 1e-4f)
        << "the rest pose";
    const auto errors = ErrorLines();
    ASSERT_EQ(errors.size(), 2u) << "one line per broken file";
    EXPECT_NE(errors[0].find("states.Dead: no poses for this state"), std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("parts[0].bone: no bone 'tail'"), std::string::npos) << errors[1];
}

// What each reader refuses, with the field it names.
TEST(FigureFilesTest, BadDocumentsNameTheirFault) {
    struct Case {
        const char* kind;  // figure, clips or controller
        const char* doc;
        const char* error;
    };
    // Indexes in the messages count from 0 and point at the entry that breaks the rule: key times
    // 0.5 then 0.2 are reported at keys[1], and speeds 2 then 1 at bySpeed[1].
    const Case cases[] = {
        {"figure", R"({"parts": []})", "parts: expected a list of parts"},
        {"figure", R"({"parts": [{"bone": "wing", "size": [1, 1, 1]}]})",
         "parts[0].bone: no bone 'wing'"},
        {"figure", R"({"parts": [{"bone": "head", "size": [1, "NaN", 1]}]})",
         "parts[0].size[1]: not a finite number"},
        {"figure", R"({"parts": [{"bone": "head", "size": [1, 1, 1], "color": "teal"}]})",
         "parts[0].color: no colour 'teal'"},
        {"figure", R"({"parts": [{"bone": "head", "shape": "cone", "size": [1, 1, 1]}]})",
         "parts[0].shape: unknown shape 'cone'"},
        {"clips", R"({"a": {"keys": []}})", "a.keys: no key poses"},
        {"clips", R"({"a": {"keys": [{"t": 0, "pose": {"fin": [0, 0, 0]}}]}})",
         "a.keys[0].pose: no bone 'fin'"},
        {"clips", R"({"a": {"keys": [{"t": 0, "pose": {"head": [0, "NaN", 0]}}]}})",
         "a.keys[0].pose.head[1]: not a finite number"},
        {"clips", R"({"a": {"keys": [{"t": 0.5}, {"t": 0.2}]}})",
         "a.keys[1].t: times run from 0 to 1, rising"},
        {"clips", R"({"a": {"keys": [{"t": 0}], "strike": {"bone": "claw"}}})",
         "a.strike.bone: no bone 'claw'"},
        {"controller", R"({"states": {"Idle": "nope"}})", "states.Idle: no clip 'nope'"},
        {"controller", R"({"states": {"Idle": {"bySpeed": []}}})",
         "states.Idle: no poses for this state"},
        {"controller", R"({"states": {"Run": {"bySpeed": [["a", 2], ["a", 1]]}}})",
         "states.Run.bySpeed[1]: speeds must rise"},
        {"controller", R"({"states": {}, "parameters": [{"parameter": "Big", "scale": 0}]})",
         "parameters[0].scale: must be above 0"},
    };
    std::map<std::string, engine::PoseClip, std::less<>> known;
    // Clip "a" must exist so that the case with falling speeds fails on the speeds and not on an
    // unknown clip. "nope" is left out on purpose.
    known["a"] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        json doc = json::parse(c.doc);
        // JSON text has no NaN; a reader of parsed documents can still be handed one.
        std::function<void(json&)> nan = [&](json& j) {
            // Turns each string "NaN" into a real NaN, in place and at any depth. A replaced value
            // is a number, so the walk does not go into it.
            if (j == "NaN") j = std::nan("");
            if (j.is_structured())
                for (json& e : j) nan(e);
        };
        nan(doc);
        std::string error;
        bool ok = false;
        if (std::string_view(c.kind) == "figure") {
            ok = engine::ParseFigure(doc, "x", error) != nullptr;
        } else if (std::string_view(c.kind) == "clips") {
            std::map<std::string, engine::PoseClip, std::less<>> out;
            ok = engine::ParseClips(doc, out, error);
            // A refused document must leave no clips behind in the caller's map.
            EXPECT_TRUE(out.empty());
        } else {
            ok = engine::ParseControllerPoses(doc, "x", known, error) != nullptr;
        }
        EXPECT_FALSE(ok);
        // Searched for as part of the message, so a reader may put more around it, such as the
        // name of the file.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
