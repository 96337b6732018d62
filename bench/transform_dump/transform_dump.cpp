// Writes the world position and rotation of every transform, as the bytes of its floats in hex,
// after each of 1200 frames of the hero fighting 30 street enemies in the shipped gameplay scene:
// two builds that must behave alike write the same file.
//   transform_dump <out-file> [frames]
#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/scene_list.h"
#include "frontend/global_scripts.h"
#include "game/combat/health.h"
#include "game/enemies/fighting_ped.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/police_ring.h"

using namespace engine;

namespace {

// Each float becomes eight hex digits of its bit pattern, so 1.0f is written as 3f800000. A
// difference in the last bit, or between 0 and -0, shows up here where rounded decimals could hide
// it.
void Hex(std::string& out, const float* v, int n) {
    for (int i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &v[i], sizeof bits);
        out += fmt::format("{:08x}", bits);
    }
}

// Writes a parent before its children, in child order, so a reordered sibling changes the file
// even when no transform moved. The quaternion goes out as x, y, z, w without normalising its
// sign: q and -q are the same rotation but give different lines.
void DumpTree(std::string& out, const Transform* t) {
    const glm::vec3 p = t->position();
    const glm::quat q = t->rotation();
    const float v[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
    out += t->gameObject()->name;
    out += ' ';
    Hex(out, v, 7);
    out += '\n';
    for (const Transform* c : t->children()) DumpTree(out, c);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: transform_dump <out-file> [frames]\n");
        return 2;
    }
    const int frames = argc > 2 ? std::atoi(argv[2]) : 1200;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "transform_dump: cannot write %s\n", argv[1]);
        return 1;
    }
    Log::SetEcho(false);
    // A fixed seed makes the draws from Random repeat from run to run.
    Random::InitState(1);
    PrefStore prefs = PrefStore::InMemory();
    PlayerPrefs::Use(&prefs);
    Application::SetAssetPath(BRAWLER_ASSET_DIR);
    int rc = 0;
    {
        // The inner block destroys the world while the preference store is still installed.
        World w;
        app::RegisterSceneList(w);
        Input::SetScreenSize({1920.f, 1080.f});
        frontend::GlobalScripts::CurrLevelIndex = 0;
        if (!w.LoadScene("Scene_LS3", LoadSceneMode::Single)) {
            std::fprintf(stderr, "transform_dump: the scene did not load\n");
            // No early return, so the store is still detached and the file closed, with nothing
            // written to it.
            rc = 1;
        } else {
            // These 40 steps, about 0.67 s of game time, are not written; frame 0 is the first
            // step after the enemies are placed.
            for (int i = 0; i < 40; ++i) w.Step(1.f / 60.f);
            (void)GameObject::Find("/Canvas/PlayButton")->GetComponent<Button>()->Press();
            testing_support::RingHeroWithPolice(w, 30);
            std::string text;
            for (int f = 0; f < frames; ++f) {
                w.Step(1.f / 60.f);
                text.clear();
                text += fmt::format("frame {}\n", f);
                for (auto& s : w.scenes())
                    for (GameObject* g : s->roots()) DumpTree(text, g->transform());
                std::fwrite(text.data(), 1, text.size(), out);
            }
        }
    }
    // Detached before prefs, a local of main, goes out of scope.
    PlayerPrefs::Use(nullptr);
    std::fclose(out);
    return rc;
}
