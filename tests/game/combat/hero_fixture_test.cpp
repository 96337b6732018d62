/*
 * Composes the hero's scene as JSON text and lends the global preferences an in-memory store for
 * the life of a test. LoadHero builds four fragments in loops, then splices them into one template
 * by name, so a generated object name has to match the path by which a component refers to it.
 * Tests call LoadHero before the lookups, LimbOn among them, because those search the loaded
 * scene.
 */
#include "game/combat/hero_fixture.h"

#include <fmt/format.h>

namespace combat_test {

HeroTest::HeroTest() {
    engine::PlayerPrefs::Use(&prefs);
}

HeroTest::~HeroTest() {
    // Members are destroyed after this body runs, so the global pointer is cleared while prefs
    // still exists and is not left dangling.
    engine::PlayerPrefs::Use(nullptr);
}

void HeroTest::LoadHero(bool touch, bool wall, int selectedHorse) {
    // Written before the load, so that whatever reads the choice as the scene starts finds this
    // one.
    prefs.SetInt("SelectedHorse", selectedHorse);
    std::string limbs, limbRefs;
    for (int i = 0; i < 10; ++i) {
        // Doubled braces print as single ones. The first {} takes the separator: nothing for i =
        // 0, a comma from i = 1 on, which keeps the JSON array valid.
        limbs += fmt::format(
            R"({}{{"name": "Limb{}", "tag": "Hit", "position": [0, 1, 0.5], "components": [
                 {{"type": "SphereCollider", "isTrigger": true, "radius": 0.1, "enabled": false}}]}})",
            i ? "," : "", i);
        limbRefs += fmt::format(R"({}"/Hero/Limb{}")", i ? "," : "", i);
    }
    std::string forms;
    // Forms follow the limbs in the same children array, so even the first brings its own leading
    // comma.
    for (const char* f : {"Normal", "BigHulk", "BigPanther", "BigAnt", "BigHulk123", "Fire"})
        forms += fmt::format(R"(,{{"name": "{}", "active": {}}})", f,
                             std::string(f) == "Normal" ? "true" : "false");
    std::string buttons;
    for (const char* b : {"BtnHulk", "BtnPanther", "BtnAnt", "BtnHulk123", "StaminaText"})
        buttons +=
            fmt::format(R"(,{{"name": "{}", "active": {}}})", b, std::string(b) != "StaminaText");
    const std::string scene = fmt::format(
        R"({{"name": "Hero", "objects": [
  {{"name": "Ground", "position": [0, -0.5, 0],
    "components": [{{"type": "BoxCollider", "size": [400, 1, 400]}}]}},
  {{"name": "Wall", "active": {wall}, "position": [0, 1.5, -2.5],
    "components": [{{"type": "BoxCollider", "size": [10, 3, 0.4]}}]}},
  {{"name": "Main Camera", "tag": "MainCamera", "components": [
    {{"type": "Camera", "fieldOfView": 60}},
    {{"type": "ThirdPersonOrbitCam", "player": "/Hero"}}]}},
  {{"name": "Canvas", "children": [
    {{"name": "Power", "components": [{{"type": "Image"}}]}},
    {{"name": "Stamina", "components": [{{"type": "Image"}}]}}{buttons}]}},
  {{"name": "Hero", "tag": "Player", "components": [
    {{"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}},
    {{"type": "Rigidbody", "constraints": 112}},
    {{"type": "Animator", "controller": "Hero"}},
    {{"type": "BasicBehaviour", "playerCamera": "/Main Camera", "touch": {touch},
      "p_hitcol": [{limbRefs}]}},
    {{"type": "MoveBehaviour", "jumpHeight": 0.5}},
    {{"type": "FlyBehaviour"}},
    {{"type": "Stamina_Controls", "player_stamina": "/Canvas/Stamina",
      "staminatext": "/Canvas/StaminaText"}},
    {{"type": "EffectEvent", "effect": "/Hero/Fire"}},
    {{"type": "HulkTransformManager", "player_transformbar": "/Canvas/Power",
      "simplehulk": "/Hero/Normal", "bighulk": "/Hero/BigHulk", "bigpanther": "/Hero/BigPanther",
      "bigantman": "/Hero/BigAnt", "bighulk123": "/Hero/BigHulk123",
      "transformbtn": "/Canvas/BtnHulk", "transformbtnpan": "/Canvas/BtnPanther",
      "transformbtnant": "/Canvas/BtnAnt", "transformbtnhulk": "/Canvas/BtnHulk123",
      "smipleavatar": "hero", "bigavatar": "hulk", "bigavatarpanther": "panther",
      "bigavatarantman": "ant", "bigavatarhulk": "hulk123"}}],
   "children": [{limbs}{forms}]}}]}})",
        fmt::arg("wall", wall), fmt::arg("touch", touch), fmt::arg("buttons", buttons),
        fmt::arg("limbRefs", limbRefs), fmt::arg("limbs", limbs), fmt::arg("forms", forms));
    ASSERT_NE(LoadSceneJson("Hero", scene), nullptr);
    // A scene can load and still log errors, so the log has to be empty too.
    ASSERT_EQ(ErrorLines(), std::vector<std::string>{});
}

bool HeroTest::LimbOn(int i) {
    return Obj(fmt::format("/Hero/Limb{}", i))->GetComponent<engine::Collider>()->enabled();
}

}  // namespace combat_test
