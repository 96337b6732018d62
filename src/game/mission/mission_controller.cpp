#include "game/mission/mission_controller.h"

#include <fmt/format.h>

#include "frontend/global_scripts.h"
#include "game/mission/game_dialogs.h"
#include "game/mission/game_manager.h"
#include "game/mission/side_calls.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace game {

using engine::GameObject;

// The statements are the game's text as it stands, the literal "&amp;" of index 4 and the
// trailing blank of index 11 included; the counts they name are not `totalenemy`.
const std::array<MissionController_LS3::Row, 12> MissionController_LS3::kMissions{{
    {1, Weapon::Hammer, false, 130, "大门是开着的，走出监狱，击倒警察，拿到逃跑的钥匙"},
    {2, Weapon::Knife, false, 100, "你得赶紧逃走！去击倒五个警察，找到逃离监狱的钥匙"},
    {3, Weapon::Hammer, false, 200,
     "在这个层次上，你希望一个想法一个接一个地击倒他们。击倒八名警察来安排逃跑。"},
    {3, Weapon::Knife, false, 250,
     "增援部队回来了，他们知道你在这里，所以要保护好，及时找到剩下的11名警察"},
    {4, Weapon::Hammer, true, 300,
     "自由终于临近了！现在快击倒剩下的七名警察，找到了大门的钥匙&amp;从这个监狱里出来！！！"},
    {3, Weapon::Knife, false, 250,
     "增援部队正在返回，他们认识到你在这里，因此要保持安全，及时找到剩下的11名警察。"},
    {3, Weapon::Hammer, true, 200,
     "在这个层次上，你希望得到一个灵感，一个接一个地击倒他们。击倒八名警察，为你的逃跑做准备。"},
    {4, Weapon::Knife, true, 300,
     "你的自由就要到了！现在快击倒剩下的七名警察，从这个监狱里出来！！！"},
    {1, Weapon::Hammer, false, 130, "监狱的大门是开着的，走出监狱，击倒警察，找到逃跑的钥匙"},
    {2, Weapon::Knife, false, 100, "你没有足够的时间！去击倒五个警察，拿到逃狱的钥匙"},
    {15, Weapon::Hammer, false, 250, "一波巨大的僵尸和外星人包围了小镇，方便池英雄！！"},
    {15, Weapon::Knife, false, 250, "一波巨大的僵尸和外星人包围了小镇，方便池英雄！！ "},
}};

namespace {

// Element i of a scene list, or nothing for an index the list does not reach.
template <class T>
T* At(const std::vector<engine::Ref<T>>& list, int i) {
    if (i < 0 || i >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(i)].get();
}

}  // namespace

void MissionController_LS3::Start() {
    enemycount = 0;
    totalenemy = 0;
    set_totalenemy();
}

void MissionController_LS3::set_totalenemy() {
    const int i = frontend::GlobalScripts::CurrLevelIndex;
    const std::string path = transform()->path();
    if (GameObject* group = At(Enemyplayer, i))
        group->SetActive(true);
    else
        engine::Debug::LogWarning(
            fmt::format("'{}': MissionController_LS3 has no enemy group for mission {}", path, i));
    engine::Transform* start = At(playerpos, i);
    if (!start)
        engine::Debug::LogWarning(
            fmt::format("'{}': MissionController_LS3 has no start point for mission {}", path, i));
    if (GameObject* hero = player.get(); hero && start) {
        hero->transform()->SetPosition(start->position());
        hero->transform()->SetEulerAngles(start->eulerAngles());
    }
    if (i < 0 || i >= static_cast<int>(kMissions.size())) return;

    const Row& row = kMissions[static_cast<size_t>(i)];
    totalenemy = row.totalenemy;
    SetShown(hammer, row.weapon == Weapon::Hammer);
    SetShown(knife, row.weapon == Weapon::Knife);
    if (row.clockShown) SetShown(timetext, true);
    if (engine::Text* text = missionstatement.get()) text->text = std::string(row.statement);
    GiveHeroHitPoints(row.hp);
}

// By the field's reflected name: the health component belongs to the combat layer above this
// folder, and "HP" is the name scene files give it already. Once, at setup.
void MissionController_LS3::GiveHeroHitPoints(int hp) {
    GameObject* hero = player.get();
    if (!hero) return;
    for (const auto& c : hero->components()) {
        const engine::TypeInfo* t = c->type();
        if (!t || t->name != "HealthManager") continue;
        const engine::FieldInfo* full = t->FindField("HP");
        const engine::FieldInfo* now = t->FindField("hp");
        if (!full) break;
        auto* self = static_cast<engine::Object*>(c.get());
        const engine::SaveContext save;
        const engine::json before = full->write(self, save);
        engine::LoadContext ctx;
        full->read(self, engine::json(hp), ctx);
        // A hero whose health started first took its full health from the scene's value.
        if (now && now->write(self, save) == before) now->read(self, engine::json(hp), ctx);
        return;
    }
    engine::Debug::LogWarning(fmt::format(
        "'{}': MissionController_LS3 finds no HealthManager on the hero", transform()->path()));
}

void MissionController_LS3::Counter_enemy() {
    ++enemycount;
    const int i = frontend::GlobalScripts::CurrLevelIndex;
    // Only the first eight missions are won by the count.
    if (i < 0 || i > 7 || enemycount != totalenemy) return;
    if (auto* gm = GameManager_LS3::instance.get()) gm->OnSuccessAfter();
}

void MissionController_LS3::onfailcondition() {
    GameManager_LS3* gm = GameManager_LS3::instance.get();
    if (frontend::GlobalScripts::CurrLevelIndex != kBurningBuilding) {
        if (gm) gm->OnFail();
        return;
    }
    // The fire, then the burnt building, then the failure dialog once both have been seen.
    Invoke("playeffectonbuild", 2.f);
    Invoke("changebuildmat", 2.6f);
    SetShown(smoothcamera, true);
    if (auto* dialogs = GameDialogs_LS3::instance.get()) dialogs->ClearUI();
    if (gm) gm->OnFailAfter(6.f);
}

void MissionController_LS3::playeffectonbuild() {
    SetShown(fire, true);
    AudioPlayOneShot(MainCamera(), firesound);
}

void MissionController_LS3::changebuildmat() {
    GameObject* b = building.get();
    auto* renderer = b ? b->GetComponent<engine::MeshRenderer>() : nullptr;
    if (!renderer) {
        engine::Debug::LogWarning(fmt::format(
            "'{}': MissionController_LS3 has no building renderer to burn", transform()->path()));
        return;
    }
    renderer->material = mat;
}

REFLECT(MissionController_LS3,
        fields(Enemyplayer, enemycount, totalenemy, player, timetext, missionstatement, playerpos,
               smoothcamera, building, fire, firesound, mat, hammer, knife),
        methods(set_totalenemy, Counter_enemy, onfailcondition, playeffectonbuild, changebuildmat))

}  // namespace game
