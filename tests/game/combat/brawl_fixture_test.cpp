/*
 * Builds small fight scenes as JSON text from pieces of the shipped gameplay scene and loads them
 * through the world fixture. Load puts a floor, a camera, the trimmed hero, an optional part of
 * the interface and one entry per enemy into a single document, then runs two frames. The
 * measuring helpers look objects up in the loaded world, so they and Punch need a Load first.
 */
#include "game/combat/brawl_fixture.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/physics/physics.h"

namespace combat_test {

using nlohmann::json;

namespace {

// A file that cannot be opened gives the parser empty input, which makes it throw, so a missing
// asset ends the test here.
json ReadAsset(const std::string& file) {
    std::ifstream in(std::string(BRAWLER_ASSET_DIR) + "/" + file);
    return json::parse(in);
}

const json* FindChild(const json& o, const std::string& name) {
    // On a const json, operator[] with an absent key is undefined, so childless objects must leave
    // before the loop.
    if (!o.contains("children")) return nullptr;
    for (const json& c : o["children"])
        if (c.value("name", "") == name) return &c;
    return nullptr;
}

// Walks the path from a root object down through FindChild. The result points into `scene`, which
// must outlive it; callers copy it before editing.
const json& SceneObject(const json& scene, const std::vector<std::string>& path) {
    const json* at = nullptr;
    for (const json& o : scene["objects"])
        if (o.value("name", "") == path.front()) at = &o;
    for (size_t i = 1; at && i < path.size(); ++i) at = FindChild(*at, path[i]);
    if (!at) throw std::runtime_error("no " + path.back() + " in the gameplay scene");
    return *at;
}

// Replaces every "from" in the text by "to".
std::string Rewrite(std::string s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, or the loop would never end.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

}  // namespace

BrawlTest::BrawlTest() {
    engine::Settings::Set("strikeAssist", true);
}

BrawlTest::~BrawlTest() {
    // The setting outlives the fixture object, and a test may have left it false, so the override
    // is taken back here.
    engine::Settings::Set("strikeAssist", nullptr);
}

std::string BrawlTest::HeroJson() {
    const json scene = ReadAsset("scenes/Scene_LS3.json");
    json hero = SceneObject(scene, {"Level", "Hero"});
    // The parts of the hero a fight needs; the interface, camera and power forms stay out.
    static const std::set<std::string> kKept = {
        "CapsuleCollider", "Rigidbody",     "Animator",         "HealthManager",
        "BasicBehaviour",  "MoveBehaviour", "LowHealthWarning", "FallReset"};
    json kept = json::array();
    // Each component is copied, so erasing keys does not disturb the array being walked.
    for (json c : hero["components"]) {
        if (!kKept.count(c.value("type", ""))) continue;
        if (c["type"] == "BasicBehaviour")
            for (const char* k : {"playerCamera", "joystick", "touchPanels"}) c.erase(k);
        kept.push_back(c);
    }
    hero["components"] = kept;
    hero["position"] = {0, 0, 0};
    // The opening quote in the pattern limits the change to strings that start with the path:
    // "/Level/Hero/Punch 1" becomes "/Hero/Punch 1".
    return Rewrite(hero.dump(), "\"/Level/Hero", "\"/Hero");
}

void BrawlTest::Load(const std::vector<EnemyAt>& enemies, bool canvas) {
    json objects = json::array();
    // The box is 1 high and centred at -0.5, so its top lies at y = 0, where the hero is placed.
    objects.push_back(json::parse(R"({"name": "Ground", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "size": [60, 1, 60]},
        {"type": "NavMeshSurface", "size": [60, 1, 60]}]})"));
    objects.push_back(json::parse(R"({"name": "Main Camera", "tag": "MainCamera",
        "position": [0, 2, -4], "components": [{"type": "Camera"}]})"));
    json hero = json::parse(HeroJson());
    if (!canvas) {
        json kept = json::array();
        for (const json& c : hero["components"])
            if (c["type"] != "LowHealthWarning") kept.push_back(c);
        hero["components"] = kept;
    }
    objects.push_back(hero);
    if (canvas) {
        const json scene = ReadAsset("scenes/Scene_LS3.json");
        json hud = SceneObject(scene, {"Canvas", "HUD"});
        json keep = json::array();
        for (const json& c : hud["children"])
            if (c["name"] == "Health" || c["name"] == "LowHealth") keep.push_back(c);
        // Canvas and HUD stay nested under their own names, so paths such as
        // "/Canvas/HUD/Health/Fill" still resolve.
        hud["children"] = keep;
        json cv = SceneObject(scene, {"Canvas"});
        cv["children"] = json::array({hud});
        objects.push_back(cv);
    }
    for (const EnemyAt& e : enemies) {
        json o = {{"name", e.name},
                  {"template", e.kind},
                  {"position", {e.position.x, e.position.y, e.position.z}},
                  {"rotation", {0, e.yaw, 0}}};
        if (e.kind != "ShooterPolice")
            o["components"] =
                json::array({{{"type", "FightingPed"}, {"Target", "/Hero"}, {"enabled", e.moves}}});
        objects.push_back(o);
    }
    const json doc = {{"name", "Brawl"}, {"objects", objects}};
    ASSERT_NE(LoadSceneJson("Brawl", doc.dump()), nullptr);
    Frames(2);
}

float BrawlTest::LimbReach(const std::string& path, const std::vector<std::string>& limbs) {
    engine::GameObject* root = Obj(path);
    std::vector<engine::GameObject*> parts;
    for (const std::string& l : limbs) parts.push_back(Obj(path + "/" + l));
    if (limbs.empty())
        for (engine::Transform* c : root->transform()->children())
            if (c->gameObject()->CompareTag("Hit")) parts.push_back(c->gameObject());
    float reach = 0.f;
    for (engine::GameObject* g : parts) {
        const auto* s = g->GetComponent<engine::SphereCollider>();
        if (!s) continue;
        const glm::vec3 local = g->transform()->localPosition();
        // A limb at local z 0.5 with radius 0.2 reaches 0.7. Local positions make the result
        // independent of where the root stands or faces, provided the limbs are its direct
        // children.
        reach = std::max(reach, local.z + s->radius());
    }
    return reach;
}

float BrawlTest::HitBoxHalfDepth(const std::string& path) {
    const auto* box = Obj(path + "/HitBox")->GetComponent<engine::BoxCollider>();
    return box ? box->size().z * 0.5f : 0.f;
}

void BrawlTest::Punch() {
    Basic()->onpunchbtn();
    Seconds(0.8f);
}

}  // namespace combat_test
