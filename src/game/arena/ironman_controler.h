#pragma once
// The gang fights of the arena: the fight's statement, the arrow at the current gangster, and
// each beaten gangster counted (`Counter_enemy`, called by the fallen gangster through the
// object tagged "GameController"); the next one comes in until the fight's number is reached,
// which wins the fight. The per-fight values are `Ironman_Controler::Fight`s of one table.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/ui/widgets.h"

namespace game {

class Ironman_Controler : public engine::Behaviour {
  public:
    std::vector<engine::Ref<engine::GameObject>> Enemyplayer;  // the gangsters, in fight order
    int enemycount = 0;  // beaten so far; also the index of the current gangster
    int totalenemy = 0;
    engine::Ref<engine::GameObject> Arrow;  // turned by its TargetPod
    engine::Ref<engine::Text> missionstatement;

    struct Fight {
        int totalenemy;
        std::string_view statement;
    };
    static const std::array<Fight, 3> kFights;

    void Start() override;

    void set_totalenemy();
    void Counter_enemy();

    // What the gangster list lacks for `fight` (any other index: the largest fight of the
    // table), one line each, for scenecheck and the log: "Enemyplayer holds 2 gangsters; fight 2
    // needs 3", "gangster 1 of Enemyplayer is missing".
    std::vector<std::string> Faults(int fight) const;

  private:
    void PointArrowAt(int i);
};

}  // namespace game
