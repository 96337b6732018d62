// Prints, for every frame of a fight in Scene_LS3 (the hero and 30 street enemies, set up as the
// combat benchmark does), every transform of the world as its path and the bytes of its local
// position, rotation and scale in hex. Two builds that behave the same print the same text:
//   transform_dump [frames] > out.txt   (1200 frames by default)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/scene_list.h"
#include "frontend/global_scripts.h"
#include "game/combat/health.h"
#include "game/enemies/fighting_ped.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/widgets.h"

using namespace engine;

namespace {

void Hex(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) std::printf("%02x", b[i]);
}

void Dump(const Transform* t) {
    std::printf("%s ", t->path().c_str());
    Hex(&t->localPosition(), sizeof(glm::vec3));
    std::putchar(' ');
    Hex(&t->localRotation(), sizeof(glm::quat));
    std::putchar(' ');
    Hex(&t->localScale(), sizeof(glm::vec3));
    std::putchar('\n');
    for (const Transform* c : t->children()) Dump(c);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 1200;
    Log::SetEcho(false);
    World w;
    Application::SetAssetPath(BRAWLER_ASSET_DIR);
    app::RegisterSceneList(w);
    frontend::GlobalScripts::CurrLevelIndex = 0;
    if (!w.LoadScene("Scene_LS3", LoadSceneMode::Single)) {
        std::fprintf(stderr, "Scene_LS3 does not load\n");
        return 1;
    }
    for (int i = 0; i < 40; ++i) w.Step(1.f / 60.f);
    (void)GameObject::Find("/Canvas/PlayButton")->GetComponent<Button>()->Press();
    GameObject* hero = GameObject::Find("/Level/Hero");
    hero->GetComponent<game::HealthManager>()->hp = 1 << 30;
    GameObject* police = w.Template("Police");
    const int enemies = 30;
    for (int i = 0; i < enemies; ++i) {
        const float a = 6.2831853f * float(i) / float(enemies);
        const float r = i % 2 ? 9.f : 5.f;
        GameObject* e = Instantiate(police, {r * std::cos(a), 0.f, 20.f + r * std::sin(a)},
                                    glm::quat(1, 0, 0, 0));
        e->GetComponent<game::FightingPed>()->Target = hero->transform();
    }
    hero->transform()->SetPosition({0, 0, 20});
    for (int f = 0; f < frames; ++f) {
        w.Step(1.f / 60.f);
        std::printf("frame %d\n", f);
        w.ForEachRoot([](const GameObject* g) { Dump(g->transform()); });
    }
    return 0;
}
