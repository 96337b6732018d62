/*
 * Checks the data behind drawing without drawing anything: looks read from scene JSON, the choice
 * of the main camera, role colours and the placement of interface widgets. A test loads a scene
 * into the fixture's world, finds objects by path with Obj and reads their component fields.
 * ErrorLines gives the errors logged on the way, so a clean load is told from one that only half
 * worked.
 */
#include "platform/render/components.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "platform/core/log.h"
#include "platform/input/joystick.h"
#include "platform/ui/widgets.h"
#include "support/files.h"
#include "support/world_fixture.h"

namespace engine {
namespace {

class RenderDataTest : public testing_support::WorldTest {};

// Scene files set every look the renderer reads, and copies keep them.
TEST_F(RenderDataTest, SceneFilesSetLooksAndCopiesKeepThem) {
    LoadSceneJson("Looks", R"({"name": "Looks", "objects": [
      {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 75,
         "nearClipPlane": 0.1, "farClipPlane": 300, "backgroundColor": [0.1, 0.2, 0.3, 1],
         "groundGrid": false}]},
      {"name": "Lamp", "components": [{"type": "Light", "lightType": "Point",
         "color": [1, 0.5, 0, 1], "intensity": 2, "range": 4}]},
      {"name": "Crate", "components": [{"type": "MeshRenderer", "mesh": "Capsule",
         "material": {"color": [0, 1, 0, 1], "texture": "textures/crate.png",
                      "mainTextureOffset": [0.5, 0], "mainTextureScale": [2, 2]}}]},
      {"name": "Sign", "components": [{"type": "SpriteRenderer", "sprite": "sign.png"}]},
      {"name": "Guard", "tag": "Enemy", "components": [{"type": "CharacterRenderer",
         "role": "police"}]}
    ]})");
    // Compared with an empty list instead of testing empty(), so that a failure prints the logged
    // lines.
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
    auto* cam = Obj("/Cam")->GetComponent<Camera>();
    EXPECT_EQ(cam->fieldOfView, 75.f);
    EXPECT_EQ(cam->farClipPlane, 300.f);
    EXPECT_FALSE(cam->groundGrid);
    auto* lamp = Obj("/Lamp")->GetComponent<Light>();
    EXPECT_EQ(lamp->lightType, LightType::Point);
    EXPECT_EQ(lamp->range, 4.f);

    GameObject* copy = Instantiate(Obj("/Crate"));
    auto* r = copy->GetComponent<MeshRenderer>();
    EXPECT_EQ(r->mesh, MeshKind::Capsule);
    EXPECT_EQ(r->material.texture, "textures/crate.png");
    // Reading by the name "_MainTex" gives the same values as the mainTextureOffset and
    // mainTextureScale fields of the scene file.
    EXPECT_EQ(r->material.GetTextureOffset("_MainTex"), glm::vec2(0.5f, 0.f));
    EXPECT_EQ(r->material.GetTextureScale("_MainTex"), glm::vec2(2.f, 2.f));
    r->material.SetTextureOffset("_BumpMap", {9.f, 9.f});  // no such texture: no change
    r->material.SetTextureOffset("_MainTex", {0.25f, 0.75f});
    EXPECT_EQ(r->material.mainTextureOffset, glm::vec2(0.25f, 0.75f));
    EXPECT_EQ(Obj("/Crate")->GetComponent<MeshRenderer>()->material.mainTextureOffset,
              glm::vec2(0.5f, 0.f))
        << "the copy has its own material";
    EXPECT_EQ(Instantiate(Obj("/Guard"))->GetComponent<CharacterRenderer>()->role, "police");
}

TEST_F(RenderDataTest, UnknownMeshIsAnErrorNamingIt) {
    LoadSceneJson("Bad", R"({"name": "Bad", "objects": [
      {"name": "Thing", "components": [{"type": "MeshRenderer", "mesh": "Teapot"}]}]})");
    const auto errors = ErrorLines();
    // Fatal because the next line reads errors[0], which must exist.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Teapot"), std::string::npos) << errors[0];
}

TEST_F(RenderDataTest, MainCameraIsTheEnabledTaggedOne) {
    // Only "Main" has the tag and an enabled camera. "Off" is tagged too and comes earlier, so
    // picking the first tagged camera would fail here.
    LoadSceneJson("Cams", R"({"name": "Cams", "objects": [
      {"name": "Free", "components": [{"type": "Camera"}]},
      {"name": "Off", "tag": "MainCamera", "components": [{"type": "Camera", "enabled": false}]},
      {"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})");
    EXPECT_EQ(Camera::main(), Obj("/Main")->GetComponent<Camera>());
    Obj("/Main")->SetActive(false);
    // No fallback: neither the untagged camera nor the disabled one takes over when the main one's
    // object is inactive.
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST(RoleColourTest, RolesDiffer) {
    std::map<std::string, int> seen;
    for (const char* role : {"hero", "enemy", "police", "gangster", "monster", "civilian"}) {
        const Color c = CharacterRenderer::RoleColor(role);
        std::ostringstream key;
        key << c.r << "," << c.g << "," << c.b;
        // The ++ returns the count from before, and a new key starts at 0. The first role with a
        // colour therefore gives 0, and a second with the same red, green and blue gives 1 and
        // fails.
        EXPECT_EQ(seen[key.str()]++, 0) << role << " shares its colour";
    }
}

// The same interface on a small and a large window: every widget stays inside, and widgets
// anchored to a corner or an edge keep their distance from it.
TEST_F(RenderDataTest, AnchoredInterfaceFitsEveryWindow) {
    LoadSceneJson("Hud",
                  testing_support::ReadFile(std::string(TEST_FIXTURES) + "/render/hud.json"));
    ASSERT_EQ(ErrorLines(), std::vector<std::string>{});
    for (const glm::vec2 screen : {glm::vec2(800, 600), glm::vec2(1920, 1080)}) {
        SCOPED_TRACE(std::to_string(screen.x) + " x " + std::to_string(screen.y));
        std::map<std::string, Rect> rects;
        ForEachInDrawOrder(screen, [&](GameObject* g, const Rect* r) {
            // Objects without a rectangle arrive with a null r and are left out of the map.
            if (!r) return;
            rects[g->name] = *r;
            // Every rectangle is recorded, but only those with something to show or touch must lie
            // inside the window; a plain container may reach beyond it.
            const bool drawn = g->GetComponent<Image>() || g->GetComponent<Text>() ||
                               g->GetComponent<Button>() || g->GetComponent<Joystick>();
            if (!drawn) return;
            EXPECT_GE(r->x, 0.f) << g->name;
            EXPECT_GE(r->y, 0.f) << g->name;
            EXPECT_LE(r->x + r->width, screen.x) << g->name;
            EXPECT_LE(r->y + r->height, screen.y) << g->name;
        });
        // The map is keyed by name, so two widgets with the same name would count once and also
        // fail here.
        ASSERT_EQ(rects.size(), 11u);
        // The distance is measured from the far edge, so it must not change with the window: the
        // right edge of "Pause" lies at 784 on a width of 800 and at 1904 on 1920.
        EXPECT_EQ(screen.x - rects["Pause"].max().x, 16.f);
        EXPECT_EQ(screen.y - rects["Pause"].max().y, 16.f);
        EXPECT_EQ(rects["Health"].x, 20.f);
        EXPECT_EQ(screen.y - rects["Health"].max().y, 20.f);
        EXPECT_EQ(screen.x - rects["Punch"].max().x, 20.f);
        EXPECT_EQ(rects["Punch"].y, 20.f);
        EXPECT_EQ(rects["Kick"].max().y, 280.f);
        EXPECT_EQ(rects["Stick"].center(), glm::vec2(130.f, 130.f));
        EXPECT_EQ(rects["Timer"].center().x, screen.x / 2);
        EXPECT_EQ(rects["Ok"].center().x, screen.x / 2);
        // A fifth of the height plus 24: 144 on 600 and 240 on 1080. Compared loosely because 0.2f
        // is not exact.
        EXPECT_FLOAT_EQ(rects["Ok"].y, screen.y * 0.2f + 24.f);
    }
}

}  // namespace
}  // namespace engine
