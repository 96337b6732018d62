#pragma once
// The built-in pilot (`brawler --autoplay`): plays the game as a person would, through the
// hero's controls value and by clicking the buttons it sees, never by calling the game's
// operations or moving its objects. It looks at what a player sees to plan: the current
// objective's objects, the way there over the navigation mesh, the nearest enemy, the hero's
// hit points and the offered big form. Between two frames it looks and decides; the next frame
// takes its controls and clicks like anyone else's.
//
// With a mission (0-based, as the store's index) it starts that mission's scene as the mission
// selection would and plays it to its result dialog; without one it walks the road of a run
// from the first scene (consent, splash, menu, hero, the first unlocked mission) to the
// mission's result. It writes a transcript to `out`, one line an event ("pilot: ..."), and a
// last line with the result and the game time taken.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "game/combat/controls.h"
#include "platform/core/object.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace app {

class Pilot : public game::ControlsSource {
  public:
    enum class Outcome { Playing, Won, Lost, TimedOut };

    // `mission` < 0: the road from the first scene. `timeLimit`: seconds of unscaled game time
    // for the whole run (the mission's clock plus a margin when < 0).
    Pilot(engine::World& world, std::ostream& out, int mission, double timeLimit = -1.0);
    ~Pilot() override;
    Pilot(const Pilot&) = delete;
    Pilot& operator=(const Pilot&) = delete;

    // Plays gang fight `fight` (0-based) in the arena instead of a mission; before Begin.
    void PlayArena(int fight) { arena_ = fight; }

    // The first scene: the mission's, or build index 0 for the road. False when it cannot load.
    [[nodiscard]] bool Begin();
    // Looks at the game after a frame and decides the next frame's controls and clicks.
    void Think();
    void Fill(game::ControlsValue& out) override;

    // Over once the result is shown and its button pressed, or at the time-out.
    bool done() const { return done_; }
    // Seconds of unscaled game time the whole run may take.
    double timeLimit() const { return timeLimit_ < 0 ? 900.0 : timeLimit_; }
    Outcome outcome() const { return outcome_; }
    // 0 after a win, 1 after a loss or the time-out.
    int exitCode() const { return outcome_ == Outcome::Won ? 0 : 1; }
    // "pilot: result: won mission 3 in 81.5 s of game time (wall ...)".
    std::string ResultLine(double wallSeconds) const;

  private:
    void Road();
    void Mission();
    void Play();
    void Fight(engine::GameObject* enemy, glm::vec3 hero);
    void Walk(glm::vec3 goal, glm::vec3 hero, bool hurry);
    void Steer(glm::vec3 direction, bool run, bool sprint);
    void Face(glm::vec3 direction);
    void SeeBeams();
    // The next place to head for on the way to `toward` that keeps off the beams.
    glm::vec3 AroundBeams(glm::vec3 hero, glm::vec3 toward) const;
    void Look();
    void Report();
    void Finish(Outcome o);
    [[nodiscard]] bool Click(engine::GameObject* button);
    // The first button of `paths` a person could press now, pressed; false when there is none.
    bool ClickFirst(const std::vector<const char*>& paths);
    void Say(const std::string& line);
    double GameTime() const;

    // The gang fights (pilot_arena.cpp): the arena's dialogs and play button, then the fight.
    void Arena();
    void ArenaReport();
    void ArenaFight(engine::GameObject* fighter);
    void ArenaSteer(engine::GameObject* fighter, glm::vec3 direction, float amount);

    engine::World& world_;
    std::ostream& out_;
    const int mission_;
    double timeLimit_;
    game::ControlsValue next_;

    bool begun_ = false;
    bool done_ = false;
    bool pressedPlay_ = false;
    bool playing_ = false;  // the mission runs after the play button
    int playedMission_ = -1;
    Outcome outcome_ = Outcome::Playing;
    double playStart_ = 0;     // game time at the play press
    double lastClick_ = -1e9;  // unscaled
    double finishedAt_ = -1;   // unscaled, when the result line was written
    double resultTime_ = 0;    // game seconds from play to the result

    // What the transcript has said so far.
    int reportedProgress_ = 0;
    int reportedHp_ = -1;
    double nextClockLine_ = 0;
    // Enemies seen standing, by their handle's index and generation, with their names.
    std::map<std::pair<uint32_t, uint32_t>, std::pair<engine::Handle, std::string>> living_;

    // The way to the current goal over the mesh.
    std::vector<glm::vec3> path_;
    glm::vec3 pathGoal_{1e9f};
    double pathAt_ = -1e9;
    // Getting unstuck: where the hero stood a moment ago.
    glm::vec3 stuckFrom_{1e9f};
    double stuckSince_ = 0;
    double sidestepUntil_ = -1;
    float sidestepSign_ = 1.f;
    engine::GameObject* hero_ = nullptr;
    std::vector<engine::GameObject*> enemies_;
    std::vector<std::pair<glm::vec3, glm::vec3>> beams_;
    int beamsSeenAt_ = -1;
    // Fighting.
    double lastStrike_ = -1e9;
    bool kickNext_ = false;
    double retreatUntil_ = -1;
    double retreatAgain_ = -1;
    // The gang fight played (< 0: none), what its transcript said, and the next attack.
    int arena_ = -1;
    float reportedBar_ = -1.f;
    int nextAttack_ = 0;
};

// Runs the pilot over `world` to its end, or until `stop` says so: headless in fixed frames of
// `delta`, or through the window's loop when `windowLoop` is given (which stops when `done`
// says so). Writes the result line last and returns the pilot's exit code.
int RunPilot(engine::World& world, std::ostream& out, int mission, float delta,
             const std::function<bool()>& stop = {},
             const std::function<void(const std::function<bool()>& done)>& windowLoop = {});
// The same for gang fight `fight` of the arena.
int RunArenaPilot(engine::World& world, std::ostream& out, int fight, float delta,
                  const std::function<bool()>& stop = {},
                  const std::function<void(const std::function<bool()>& done)>& windowLoop = {});

}  // namespace app
