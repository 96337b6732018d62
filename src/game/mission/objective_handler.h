#pragma once
// The objective tracker: walks the player through the running mission's ordered objectives,
// brings each objective's objects into play, fades a banner between objectives, shows hint
// texts, and reports the win when the last objective is done.

#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/ui/widgets.h"

namespace game {

enum class ObjectiveTypes : int32_t { Secure = 0, Kill = 1, Rescue = 2 };

struct AssociatedObject {
    using ReflectedStruct = AssociatedObject;
    bool DisableOnNext = false;
    engine::Ref<engine::GameObject> AObject;
};

struct Objective {
    using ReflectedStruct = Objective;
    ObjectiveTypes type = ObjectiveTypes::Secure;
    std::vector<AssociatedObject> AsociatedObjects;
};

struct Level {
    using ReflectedStruct = Level;
    std::vector<Objective> All;
};

class ObjectiveHandler_LS3 : public engine::Behaviour {
  public:
    static engine::Ref<ObjectiveHandler_LS3> instance;

    std::vector<Level> AllObjectives;  // one entry per mission index
    engine::Ref<engine::Image> toFade;
    engine::Ref<engine::Text> enemytext;
    engine::Ref<engine::Text> lastcheckpointtext;  // its parent is the hint box
    engine::Ref<engine::Text> objectivetext;       // optional: the current objective, in words

    int currentLevel = 0;
    bool Started = false;
    int Progress = 0;
    int Enemies = 0;
    bool fading = false, fadeIn = false, fadeOut = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    void InitObjeiveMech();
    void Progressed();
    void EnemyKilled();
    void settextontext(std::string settext);
    void on_highlightedtext();
    void off_highlightedtext();
    // A result is up: no hint is left or still to come, and the objective line is empty.
    void ClearHints();
    // The objective line off under the pause panel, back after it.
    void SetObjectiveShown(bool shown);
    // "Objective 2/4: Reach the yellow marker", or "" outside a mission's objectives.
    std::string ObjectiveLine();

  private:
    // The running mission's objectives; nullptr (after a log line) when the scene has none.
    std::vector<Objective>* Objectives();
    void TakeMission();
    void Activate(const Objective& o);
    void SetEnemies(const Objective& o);
    void Complete();
    void HandOver();
    void SetHintBox(bool shown);
    void ShowObjective();
    bool missionTaken_ = false;
};

}  // namespace game
