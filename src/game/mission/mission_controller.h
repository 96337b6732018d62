#pragma once
// The story mission's setup from the mission index: its enemy group, the hero's start point,
// weapon and hit points, the clock where the mission is timed, and the statement. Also the
// enemy counter and the fail condition the scene wires, with the burning building of mission
// index 4. The per-mission values are `MissionController_LS3::Row`s of one table.

#include <array>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/game_object.h"
#include "platform/render/components.h"
#include "platform/ui/widgets.h"

namespace game {

class MissionController_LS3 : public engine::Behaviour {
  public:
    std::vector<engine::Ref<engine::GameObject>> Enemyplayer;  // one group per mission index
    int enemycount = 0;
    int totalenemy = 0;
    engine::Ref<engine::GameObject> player;  // carries the HealthManager
    engine::Ref<engine::GameObject> timetext;
    engine::Ref<engine::Text> missionstatement;
    std::vector<engine::Ref<engine::Transform>> playerpos;  // start point per mission index
    engine::Ref<engine::GameObject> smoothcamera;
    engine::Ref<engine::GameObject> building;  // its MeshRenderer takes `mat` when burnt
    engine::Ref<engine::GameObject> fire;
    engine::AudioClipRef firesound;
    engine::Material mat;
    engine::Ref<engine::GameObject> hammer;
    engine::Ref<engine::GameObject> knife;

    enum class Weapon { Hammer, Knife };
    struct Row {
        int totalenemy;
        Weapon weapon;
        bool clockShown;  // else the clock keeps its state in the scene
        int hp;
        std::string_view statement;
    };
    static const std::array<Row, 12> kMissions;
    // The mission that burns down when it is lost.
    static constexpr int kBurningBuilding = 4;

    void Start() override;

    void set_totalenemy();
    void Counter_enemy();
    void onfailcondition();
    void playeffectonbuild();
    void changebuildmat();

  private:
    void GiveHeroHitPoints(int hp);
};

}  // namespace game
