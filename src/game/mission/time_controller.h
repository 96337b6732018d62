#pragma once
// The mission clock: counts the mission's time limit down in game time, shows minutes and
// seconds, and ends the mission with a loss once when the time runs out.

#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/ui/widgets.h"

namespace game {

class TimeController_LS3 : public engine::Behaviour {
  public:
    engine::Ref<engine::Text> timeTM;
    engine::Ref<engine::Text> TimeUptext;
    // Seconds per mission index; the last entry belongs to no selectable mission.
    std::vector<int32_t> timeToCompleteLevels{300, 310, 400, 450, 500, 310, 320,
                                              315, 325, 330, 210, 220, 25};
    float timeToCompleteLevel = 0.f;
    static bool isTimeOver;

    void Start() override;
    void Update() override;

    void starton_failtime();
    void Delay(float t);

    // "0" + minutes + ":" + seconds with a leading zero below 10, from the remaining seconds.
    static std::string Display(float remaining);

  private:
    engine::Routine FailAfter(float t);
};

}  // namespace game
