/*
 * Runs one arena gang fight: the level index picks a table row, which gives the text to show and
 * the number of kills that wins. Start zeroes the count and loads the row. After that each
 * Counter_enemy call raises the count and either reports success or switches on the next gangster
 * and aims the arrow at him. One number serves as both kill total and index into Enemyplayer, so
 * the list's order is the order of entry.
 */
#include "game/arena/ironman_controler.h"

#include <fmt/format.h>

#include <algorithm>

#include "frontend/global_scripts.h"
#include "game/mission/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "props/motion.h"

namespace game {

// Indexed from zero by CurrLevelIndex, so index 1 needs two kills. Faults falls back to the last
// row, so the largest fight has to stay last.
const std::array<Ironman_Controler::Fight, 3> Ironman_Controler::kFights{{
    {1, "Go Fight with Gangster."},
    {2, "Go Fight with two Gangsters."},
    {3, "Go Fight with three Gangsters."},
}};

namespace {

// An index out of range and an empty slot both give nullptr, so callers test for one case.
engine::GameObject* At(const std::vector<engine::Ref<engine::GameObject>>& list, int i) {
    if (i < 0 || i >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(i)].get();
}

bool InTable(int i) {
    return i >= 0 && i < static_cast<int>(Ironman_Controler::kFights.size());
}

}  // namespace

void Ironman_Controler::Start() {
    enemycount = 0;
    totalenemy = 0;
    set_totalenemy();
}

void Ironman_Controler::set_totalenemy() {
    // Done before the index check, so the arrow gets its first target even when the level has no
    // row.
    PointArrowAt(enemycount);
    const int i = frontend::GlobalScripts::CurrLevelIndex;
    if (!InTable(i)) return;
    const Fight& f = kFights[static_cast<size_t>(i)];
    totalenemy = f.totalenemy;
    if (engine::Text* text = missionstatement.get()) text->text = std::string(f.statement);
    // Said once, at the fight's start: a short or broken list leaves the fight unwinnable, and
    // the counter then brings in nobody where a gangster is missing.
    const std::vector<std::string> faults = Faults(i);
    if (!faults.empty()) {
        std::string all;
        for (const std::string& s : faults) all += (all.empty() ? "" : "; ") + s;
        engine::Debug::LogWarning(
            fmt::format("'{}': Ironman_Controler: {}", transform()->path(), all));
    }
}

void Ironman_Controler::Counter_enemy() {
    ++enemycount;
    const int i = frontend::GlobalScripts::CurrLevelIndex;
    // With index 1 the total is 2: the first kill makes the count 1 and brings in Enemyplayer[1],
    // the second makes it 2 and wins. The equality test keeps later kills from reporting success
    // again.
    if (InTable(i) && enemycount == totalenemy) {
        if (GameManager_LS3* gm = GameManager_LS3::instance.get()) gm->OnSuccess();
        return;
    }
    // Past the end of the list a further kill changes nothing.
    if (engine::GameObject* next = At(Enemyplayer, enemycount)) {
        next->SetActive(true);
        PointArrowAt(enemycount);
    }
}

void Ironman_Controler::PointArrowAt(int i) {
    engine::GameObject* arrow = Arrow.get();
    auto* pod = arrow ? arrow->GetComponent<props::TargetPod>() : nullptr;
    if (pod) pod->setarowtarget(At(Enemyplayer, i));
}

std::vector<std::string> Ironman_Controler::Faults(int fight) const {
    std::vector<std::string> out;
    if (!InTable(fight)) fight = static_cast<int>(kFights.size()) - 1;  // the largest fight
    const int needed = kFights[static_cast<size_t>(fight)].totalenemy;
    const int held = static_cast<int>(Enemyplayer.size());
    if (held < needed)
        out.push_back(fmt::format("Enemyplayer holds {} gangster{}; fight {} needs {}", held,
                                  held == 1 ? "" : "s", fight, needed));
    // With two held and three needed, slots 0 and 1 are checked; the shortage is already reported
    // above.
    for (int g = 0; g < std::min(held, needed); ++g)
        if (!Enemyplayer[static_cast<size_t>(g)])
            out.push_back(fmt::format("gangster {} of Enemyplayer is missing", g));
    return out;
}

REFLECT(Ironman_Controler, fields(Enemyplayer, enemycount, totalenemy, Arrow, missionstatement),
        methods(set_totalenemy, Counter_enemy))

}  // namespace game
