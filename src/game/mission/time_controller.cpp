/*
 * Counts down the mission's limit and reports a loss to the game manager when it runs out. Start
 * picks the limit by mission index, and Update lowers it, checks it and refreshes the display. The
 * isTimeOver flag makes the loss fire once per countdown.
 */
#include "game/mission/time_controller.h"

#include <cmath>

#include "frontend/global_scripts.h"
#include "game/mission/game_manager.h"
#include "game/mission/side_calls.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace game {

bool TimeController_LS3::isTimeOver = false;

void TimeController_LS3::Start() {
    AudioSetLoop(gameObject(), true);
    const int i = frontend::GlobalScripts::CurrLevelIndex;
    // The flag is static and outlives a scene reload, so a lost run would otherwise keep the next
    // one from timing out.
    isTimeOver = false;
    if (i < 0 || i >= static_cast<int>(timeToCompleteLevels.size())) {
        // No limit to count: a clock that ran out at once would lose a mission never played.
        engine::Debug::LogError(
            fmt::format("TimeController_LS3: no time limit for mission {}; the clock stops", i));
        SetEnabled(false);
        return;
    }
    timeToCompleteLevel = static_cast<float>(timeToCompleteLevels[static_cast<size_t>(i)]);
}

// Fractions are cut off: 125.7 gives 2 minutes and 5 seconds, "02:05". The fixed leading zero
// suits times under ten minutes, such as 500, "08:20".
std::string TimeController_LS3::Display(float x) {
    const int minutes = static_cast<int>(std::fabs(x / 60.f));
    const int seconds = static_cast<int>(x) % 60;
    // Appended piece by piece: g++ 12 at -O3 takes "0" + std::to_string(...) for an overlapping
    // copy (-Wrestrict) in some builds of this file.
    std::string out = "0";
    out += std::to_string(minutes);
    out += ':';
    if (seconds < 10) out += '0';
    out += std::to_string(seconds);
    return out;
}

void TimeController_LS3::Update() {
    // The value before this frame's step is kept for the display, while the expiry test below uses
    // the lowered one. Once it is negative the countdown stops.
    const float x = timeToCompleteLevel;
    if (x >= 0.f) timeToCompleteLevel -= engine::Time::deltaTime();
    if (timeToCompleteLevel < 0.f && !isTimeOver) {
        if (TimeUptext) TimeUptext->text = "Time's Up";
        if (GameManager_LS3* gm = GameManager_LS3::instance.get()) gm->OnFail();
        isTimeOver = true;
    }
    if (timeTM) timeTM->text = Display(x);
}

// Grants ten seconds and clears the flag, so running out again reports a new loss.
void TimeController_LS3::starton_failtime() {
    timeToCompleteLevel = 10.f;
    isTimeOver = false;
}

void TimeController_LS3::Delay(float t) {
    StartCoroutine(FailAfter(t));
}

// Cancelling the manager's own OnFail timer does not stop this routine; a win during the wait is
// caught by the missionWon check in OnFail.
engine::Routine TimeController_LS3::FailAfter(float t) {
    co_await engine::WaitForSeconds(t);
    if (GameManager_LS3* gm = GameManager_LS3::instance.get()) gm->OnFail();
}

REFLECT(TimeController_LS3, fields(timeTM, TimeUptext, timeToCompleteLevels, timeToCompleteLevel),
        methods(starton_failtime, Delay))
REFLECT_STATIC(TimeController_LS3, isTimeOver)

}  // namespace game
