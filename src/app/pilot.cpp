/*
 * Plays the game the way a person would, by clicking shown buttons with its own finger and
 * steering the hero through HeroControls. Begin installs the pilot as control source and loads a
 * scene; then Think, once a frame, clears `next_` and goes by the scene's name to the routine that
 * fills it, and Fill hands it to the hero's code. During a mission Look and SeeBeams gather what
 * Report and Play then use. Finish records the outcome once, and `finishedAt_` makes later frames
 * leave the result screen until `done_` ends the run.
 */
#include "app/pilot.h"

#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/geometric.hpp>
#include <ostream>

#include "frontend/global_scripts.h"
#include "game/combat/health.h"
#include "game/combat/hero_controller.h"
#include "game/combat/power_modes.h"
#include "game/enemies/fighting_ped.h"
#include "game/enemies/shooters.h"
#include "game/mission/game_dialogs.h"
#include "game/mission/game_manager.h"
#include "game/mission/level_flow.h"
#include "game/mission/objective_handler.h"
#include "game/mission/time_controller.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/nav/nav_mesh.h"
#include "platform/services/ad_presenter.h"
#include "platform/ui/widgets.h"
#include "props/weapons.h"

namespace app {

using engine::GameObject;

namespace {

constexpr glm::vec3 kUp{0.f, 1.f, 0.f};
// The pointer the pilot clicks with: a finger of its own, so a real mouse over the window
// does not take its presses.
constexpr int kFinger = 77;
// A person's pace at the buttons: one click at most this often (unscaled seconds).
constexpr double kClickGap = 0.4;
// How near the hero stands to strike, and the farthest it strikes from (centre to centre).
constexpr float kStrikeStand = 0.9f;
constexpr float kStrikeReach = 1.3f;
// An enemy this near is fought whatever the objective says.
constexpr float kDefendRadius = 4.f;

// Height is left out, so an enemy up a flight of stairs counts as near as his place on the ground
// plan.
float FlatDistance(glm::vec3 a, glm::vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Degrees from +z toward +x: (0, 0, 1) gives 0, (1, 0, 0) gives 90.
float Yaw(glm::vec3 flat) {
    return glm::degrees(std::atan2(flat.x, flat.z));
}

// Brings an angle into -180 up to but not including 180, so a difference of headings is the short
// way round: 350 becomes -10 and -190 becomes 170. fmod keeps the sign of its input, hence the
// extra turn for negative values.
float Wrap(float degrees) {
    degrees = std::fmod(degrees + 180.f, 360.f);
    if (degrees < 0.f) degrees += 360.f;
    return degrees - 180.f;
}

bool Shown(const GameObject* g) {
    return g && g->activeInHierarchy();
}

// Still standing and fighting, as a player tells it: up on its feet with its health bar left.
bool Standing(const GameObject* g) {
    // An object with a HealthManager is judged by that and by its FightingPed, if it has one.
    // Without a HealthManager only a ShooterHealth makes it count, so scenery and spawners never
    // do.
    if (!Shown(g)) return false;
    if (const auto* h = g->GetComponent<game::HealthManager>()) {
        if (h->deathReported()) return false;  // an empty bar falls at the next blow
        const auto* walker = g->GetComponent<game::FightingPed>();
        return !walker || !walker->dead;
    }
    // A shooter's health leaves it with its last blow.
    return g->GetComponent<game::ShooterHealth>() != nullptr;
}

bool IdleState(const engine::Animator* a) {
    // No animator counts as idle, so a hero without one is not kept from striking.
    if (!a) return true;
    const auto s = a->GetCurrentAnimatorStateInfo(0);
    return s.IsName("Idle") || s.IsName("Idle 0") || s.IsName("Idle 1");
}

// The mission's clock, when the mission shows one.
game::TimeController_LS3* Clock() {
    // Null when the clock is missing or hidden; Mission then falls back to 600 seconds and Report
    // writes "(no clock)".
    GameObject* g = GameObject::Find("/Canvas/HUD/Clock");
    return Shown(g) ? g->GetComponent<game::TimeController_LS3>() : nullptr;
}

// Where segments a-b and c-d cross on the ground, as the fraction along a-b; < 0 when not.
float Crossing(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    const glm::vec2 p{a.x, a.z}, r{b.x - a.x, b.z - a.z}, q{c.x, c.z}, s{d.x - c.x, d.z - c.z};
    const float den = r.x * s.y - r.y * s.x;
    // Parallel segments have no single crossing and would divide by nearly zero; they count as not
    // crossing, even when they overlap.
    if (std::fabs(den) < 1e-6f) return -1.f;
    const glm::vec2 qp = q - p;
    // Both fractions are ratios of 2D cross products: t along a-b, u along c-d. In x and z,
    // walking from (0, 0) to (0, 10) over a beam from (-1, 4) to (1, 4) gives t = 0.4 and u = 0.5,
    // so the crossing lies 4 units ahead.
    const float t = (qp.x * s.y - qp.y * s.x) / den;
    const float u = (qp.x * r.y - qp.y * r.x) / den;
    return t >= 0.f && t <= 1.f && u >= 0.f && u <= 1.f ? t : -1.f;
}

const char* OutcomeWord(Pilot::Outcome o) {
    switch (o) {
        case Pilot::Outcome::Won:
            return "won";
        case Pilot::Outcome::Lost:
            return "lost";
        case Pilot::Outcome::TimedOut:
            return "timed out";
        case Pilot::Outcome::Playing:
            break;
    }
    return "playing";
}

}  // namespace

Pilot::Pilot(engine::World& world, std::ostream& out, int mission, double timeLimit)
    : world_(world), out_(out), mission_(mission), timeLimit_(timeLimit) {}

Pilot::~Pilot() {
    // The controls are given back only while this world is the current one and the pilot is still
    // their source, so a source installed later is left in place.
    if (begun_ && engine::World::currentOrNull() == &world_ && game::HeroControls::source() == this)
        game::HeroControls::Use(nullptr);
}

void Pilot::Say(const std::string& line) {
    out_ << "pilot: " << line << '\n';
    // Flushed line by line, so the transcript can be followed live and a run cut short keeps what
    // was said.
    out_.flush();
}

double Pilot::GameTime() const {
    return world_.clock.time;
}

bool Pilot::Begin() {
    begun_ = true;
    game::HeroControls::Use(this);
    // Click works out a button's centre from the screen size, which would be useless at zero. A
    // size already set, as by a window, is kept.
    if (engine::Input::screenSize() == glm::vec2(0.f))
        engine::Input::SetScreenSize({1280.f, 720.f});
    // Rescue and arena are asked before the mission number, because their runs are built with
    // mission -1 and would otherwise take the road.
    if (rescue_ >= 0) {
        Say(fmt::format("rescue {}", rescue_));
        // What the rescue selection stores before it loads the rescue scene.
        frontend::GlobalScripts::CurrLevelIndex = rescue_;
        return world_.LoadScene("Rescue_LS3", engine::LoadSceneMode::Single) != nullptr;
    }
    if (arena_ >= 0) {
        Say(fmt::format("gang fight {}", arena_));
        // What the arena entry stores before it loads the arena.
        frontend::GlobalScripts::CurrLevelIndex = arena_;
        return world_.LoadScene("Arena_LS3", engine::LoadSceneMode::Single) != nullptr;
    }
    if (mission_ < 0) {
        Say("the road of one run, from the first scene");
        // The road gets a limit here because it spends time in menus before any mission clock
        // exists; Mission may shorten it later.
        if (timeLimit_ < 0) timeLimit_ = 900.0;
        return world_.LoadScene(0, engine::LoadSceneMode::Single) != nullptr;
    }
    Say(fmt::format("mission {}", mission_));
    // What the mission selection stores before it loads the mission's scene.
    frontend::GlobalScripts::CurrLevelIndex = mission_;
    return world_.LoadScene("Scene_LS3", engine::LoadSceneMode::Single) != nullptr;
}

void Pilot::Fill(game::ControlsValue& out) {
    // Movement and camera turn stay in `next_` until the next Think, while presses are cleared
    // once copied. Should the hero's code ask twice in a frame, it gets the same direction but a
    // single press.
    out = next_;
    // A press is one frame's.
    for (game::ControlButton* b :
         {&next_.jump, &next_.punch, &next_.kick, &next_.fly, &next_.transform, &next_.spray})
        b->pressed = false;
    for (game::ControlButton& b : next_.attack) b.pressed = false;
}

bool Pilot::Click(GameObject* g) {
    if (!Shown(g)) return false;
    auto* button = g->GetComponent<engine::Button>();
    auto* rect = g->GetComponent<engine::RectTransform>();
    if (!button || !button->enabled() || !button->interactable || !rect) return false;
    const double now = world_.clock.unscaledTime;
    // True here means the button is usable, not that it was clicked. It keeps ClickFirst from
    // moving on to a lower button during the gap. The gap is shared by all buttons: after a click
    // at 10.0 the next comes at 10.4 or later, and callers simply try again each frame.
    if (now - lastClick_ < kClickGap) return true;  // about to
    lastClick_ = now;
    const glm::vec2 at = rect->ScreenRect(engine::Input::screenSize()).center();
    engine::Input::PointerDown(kFinger, at);
    engine::Input::PointerUp(kFinger, at);
    return true;
}

bool Pilot::ClickFirst(const std::vector<const char*>& paths) {
    // The order of the paths is their priority: the first one shown and usable takes the click, so
    // a panel in front has to be listed before what lies behind it.
    for (const char* p : paths)
        if (Click(GameObject::Find(p))) return true;
    return false;
}

void Pilot::Think() {
    if (done_) return;
    // Everything is let go at the start of each frame; a direction or a run lasts only as long as
    // the routines below set it again.
    next_ = {};
    const engine::Scene* scene = world_.activeScene();
    const std::string name = scene ? scene->name() : "";
    // The limit is a point on the world's unscaled clock, so it also passes while the game is
    // paused. It is checked only before there is an outcome, so leaving a result screen cannot
    // turn a win into a time-out.
    if (timeLimit_ >= 0 && world_.clock.unscaledTime > timeLimit_ && outcome_ == Outcome::Playing)
        return Finish(Outcome::TimedOut);
    if (name == "Scene_LS3")
        Mission();
    else if (name == "Rescue_LS3")
        Rescue();
    else if (name == "Arena_LS3" && arena_ >= 0)
        Arena();
    else
        Road();
}

// The screens before a mission, button by button, as a first-time player goes.
void Pilot::Road() {
    if (finishedAt_ >= 0) {  // the result's button took us out of the mission
        done_ = true;
        return;
    }
    const engine::Scene* scene = world_.activeScene();
    const std::string name = scene ? scene->name() : "";
    if (name == "Consent") {
        ClickFirst({"/Canvas/ConfirmPanel/OkButton", "/Canvas/ConsentPanel/TickBox"});
    } else if (name == "MainMenu_LS3") {
        // What the menu puts in front first: the welcome gift, the daily reward, the rating
        // prompt; then on to the game.
        ClickFirst({"/Canvas/WelcomePanel/Box/CollectButton",
                    "/Canvas/DailyRewardPanel/Box/ClaimButton",
                    "/Canvas/DailyRewardPanel/Box/CloseButton", "/Canvas/RatePanel/Box/LaterButton",
                    "/Canvas/ExitDialog/Box/NoButton", "/Canvas/PlayButton"});
    } else if (name == "PlayerSelection_LS3") {
        ClickFirst({"/Canvas/NextButton"});
    } else if (name == "LevelSelection_LS3") {
        // The first mission button that is open; the loading screen then takes over.
        if (Shown(GameObject::Find("/Canvas/Loading"))) return;
        if (GameObject* missions = GameObject::Find("/Canvas/Missions"))
            for (engine::Transform* t : missions->transform()->children())
                if (Click(t->gameObject())) return;
    }
}

void Pilot::Mission() {
    game::GameDialogs_LS3* dialogs = game::GameDialogs_LS3::instance.get();
    game::GameManager_LS3* gm = game::GameManager_LS3::instance.get();
    // Without both singletons there is nothing to read or press yet, so the frame is skipped and
    // the next one looks again.
    if (!dialogs || !gm) return;
    if (finishedAt_ >= 0) {
        // The result is up: on to the next screen, as a player would, then stop.
        if (world_.clock.unscaledTime - finishedAt_ > 1.0) {
            // Unscaled time is used because the game's clock may stand still under a result panel.
            // One second leaves room for more than one try at the button, given the gap between
            // clicks.
            done_ = true;
            return;
        }
        GameObject* panel =
            outcome_ == Outcome::Won ? dialogs->successPanel.get() : dialogs->failedPanel.get();
        // A loss leaves by MainButton; a win, or a panel without that button, leaves by
        // NextButton.
        if (panel && panel->transform()->Find("MainButton") && outcome_ != Outcome::Won)
            (void)Click(panel->transform()->Find("MainButton")->gameObject());
        else if (panel && panel->transform()->Find("NextButton"))
            (void)Click(panel->transform()->Find("NextButton")->gameObject());
        return;
    }
    // The rating prompt after a win: not now, thanks.
    if (GameObject* rate = dialogs->RateUsPanel.get(); Shown(rate)) {
        if (engine::Transform* later = rate->transform()->Find("LaterButton"))
            (void)Click(later->gameObject());
        // Nothing else is looked at while the prompt is up, even if no click went out, so a win is
        // recorded only once the prompt is gone.
        return;
    }
    if (Shown(dialogs->successPanel.get())) return Finish(Outcome::Won);
    if (Shown(dialogs->failedPanel.get())) return Finish(Outcome::Lost);
    if (!playing_) {
        if (Shown(gm->PlayButton.get())) {
            // Remembered across frames, since the button is hidden by the time play begins. While
            // it is still shown the pilot keeps trying.
            pressedPlay_ = Click(gm->PlayButton.get()) || pressedPlay_;
            return;
        }
        // Play counts as begun only after the pilot's press and once time runs, so `playStart_`
        // does not take in the held start.
        if (!pressedPlay_ || world_.clock.timeScale == 0.f) return;
        playing_ = true;
        playStart_ = GameTime();
        const game::TimeController_LS3* clock = Clock();
        const int index = frontend::GlobalScripts::CurrLevelIndex;
        double limit = 600.0;
        // The clock's list is indexed by mission; an index outside it, or no clock, keeps the 600
        // seconds.
        if (clock && index >= 0 && index < static_cast<int>(clock->timeToCompleteLevels.size()))
            limit = clock->timeToCompleteLevels[static_cast<size_t>(index)];
        // The mission's clock and a margin for the result to show.
        const double until = world_.clock.unscaledTime + limit + 15.0;
        // An earlier limit wins. Pressing play at 20 s with a 180 s clock gives 20 + 180 + 15 =
        // 215, which replaces the road's 900.
        timeLimit_ = timeLimit_ < 0 ? until : std::min(timeLimit_, until);
        Say(fmt::format("play pressed, mission {}, clock {:.0f} s", index, limit));
    }
    if (world_.clock.timeScale == 0.f) return;  // paused or held: nothing to steer
    Look();
    if (game::ObjectiveHandler_LS3* oh = game::ObjectiveHandler_LS3::instance.get();
        oh && (oh->Progress != beamsSeenAt_ || world_.clock.frameCount % 30 == 0)) {
        beamsSeenAt_ = oh->Progress;
        SeeBeams();
    }
    Report();
    Play();
}

// One look round a frame: the hero and the enemies in sight.
void Pilot::Look() {
    // Both are looked up anew each frame because objects come and go. Finish calls this as well,
    // since it can run before the frame's own Look, when the last frame's objects may be gone.
    hero_ = GameObject::FindWithTag("Player");
    enemies_ = GameObject::FindGameObjectsWithTag("Enemy");
}

void Pilot::Report() {
    const double t = GameTime() - playStart_;
    game::ObjectiveHandler_LS3* oh = game::ObjectiveHandler_LS3::instance.get();
    const game::TimeController_LS3* clock = Clock();
    const std::string left = clock && clock->timeTM ? clock->timeTM->text : "(no clock)";
    if (oh && oh->Started && oh->Progress > reportedProgress_) {
        // Several objectives may complete between two reports: going from 1 to 3 writes a line for
        // 2 and a line for 3, both with the present time.
        for (int p = reportedProgress_ + 1; p <= oh->Progress; ++p)
            Say(fmt::format("objective {} done at {:.1f} s, time left {}", p, t, left));
        reportedProgress_ = oh->Progress;
    }
    for (GameObject* e : enemies_)
        if (Standing(e)) {
            const engine::Handle h = e->handle();
            // Keyed by index and generation, so a new object in a reused slot counts as another
            // enemy. The name is stored because the object may no longer exist when its kill is
            // written. An enemy already listed is left as it is.
            living_.try_emplace({h.index, h.generation}, h, e->name);
        }
    for (auto it = living_.begin(); it != living_.end();) {
        auto* e = dynamic_cast<GameObject*>(engine::Object::Resolve(it->second.first));
        // Gone, hidden or down all end an entry. The enemy is resolved from its handle each time
        // instead of through a kept pointer, which could outlive it.
        if (e && Standing(e)) {
            ++it;
            continue;
        }
        Say(fmt::format("kill {} at {:.1f} s", it->second.second, t));
        it = living_.erase(it);
    }
    if (GameObject* hero = hero_)
        if (const auto* h = hero->GetComponent<game::HealthManager>(); h && h->hp != reportedHp_) {
            Say(fmt::format("hero hit points {}/{} at {:.1f} s", h->hp, h->HP, t));
            reportedHp_ = h->hp;
        }
    if (t >= nextClockLine_) {
        Say(fmt::format("time left {} at {:.1f} s", left, t));
        nextClockLine_ += 30.0;
    }
}

void Pilot::Finish(Outcome o) {
    outcome_ = o;
    // Zero when the run ended before play was pressed, as `playStart_` then marks nothing.
    resultTime_ = playing_ ? GameTime() - playStart_ : 0.0;
    finishedAt_ = world_.clock.unscaledTime;
    // Looked at and reported once more so that the last blow, kill and objective reach the
    // transcript before the result.
    Look();
    Report();
    // This counts on a win having already moved CurrLevelIndex on to the next: with the index at
    // 4, a win is reported as 3 and a loss as 4.
    playedMission_ = frontend::GlobalScripts::CurrLevelIndex - (o == Outcome::Won ? 1 : 0);
    // A time-out has no result panel to click through, so the run ends at once.
    if (o == Outcome::TimedOut) done_ = true;
}

std::string Pilot::ResultLine(double wallSeconds) const {
    const double game = world_.clock.time;
    const std::string speed = fmt::format("wall {:.2f} s, {:.0f} game seconds a wall second",
                                          wallSeconds, wallSeconds > 0 ? game / wallSeconds : 0.0);
    // Reached when the run was quit or ran out of steps before Finish. The speed is game time over
    // wall time: 120 game seconds in 4 wall seconds reads as 30.
    if (outcome_ == Outcome::Playing)
        return fmt::format("pilot: result: stopped before a result ({})", speed);
    return fmt::format("pilot: result: {} {} {} in {:.1f} s of game time ({})",
                       OutcomeWord(outcome_),
                       rescue_ >= 0  ? "rescue"
                       : arena_ >= 0 ? "gang fight"
                                     : "mission",
                       playedMission_, resultTime_, speed);
}

void Pilot::Play() {
    GameObject* hero = hero_;
    if (!hero) return;
    const glm::vec3 at = hero->transform()->position();
    const double now = GameTime();

    // The big form when it is offered: every blow fells an enemy then.
    if (auto* power = hero->GetComponent<game::HulkTransformManager>()) {
        game::HulkTransformManager::Form f;
        bool enemies = false;
        for (GameObject* e : enemies_)
            if (Standing(e) && FlatDistance(e->transform()->position(), at) < 12.f) enemies = true;
        // Pressed only if a form is on offer, its button shows and an enemy stands within 12
        // units, so it is not used up on an empty walk.
        if (power->ChosenForm(f) && Shown(f.button) && enemies) next_.transform.pressed = true;
    }

    // The enemy to fight: the objective's nearest, or anyone standing close.
    game::ObjectiveHandler_LS3* oh = game::ObjectiveHandler_LS3::instance.get();
    const game::Objective* objective = nullptr;
    if (oh && oh->Started && oh->currentLevel >= 0 &&
        oh->currentLevel < static_cast<int>(oh->AllObjectives.size())) {
        const auto& all = oh->AllObjectives[static_cast<size_t>(oh->currentLevel)].All;
        if (oh->Progress >= 0 && oh->Progress < static_cast<int>(all.size()))
            objective = &all[static_cast<size_t>(oh->Progress)];
    }
    GameObject* enemy = nullptr;
    float best = 1e30f;
    auto consider = [&](GameObject* e, float within) {
        // `best` is shared by both passes, so the nearest standing enemy wins whatever the order
        // of the lists.
        if (!Standing(e)) return;
        const float d = FlatDistance(e->transform()->position(), at);
        if (d < within && d < best) {
            best = d;
            enemy = e;
        }
    };
    for (GameObject* e : enemies_) consider(e, kDefendRadius);
    // The objective's own enemies are searched at any distance, but only when nobody stands within
    // the defend radius. An enemy found either way is fought before any walking to a place.
    if (!enemy && objective && objective->type == game::ObjectiveTypes::Kill)
        for (const game::AssociatedObject& a : objective->AsociatedObjects)
            consider(a.AObject.get(), 1e30f);
    if (enemy) return Fight(enemy, at);

    // Otherwise the objective's place: its marker, or the first of its objects that shows.
    GameObject* goal = nullptr;
    if (objective && objective->type != game::ObjectiveTypes::Kill) {
        for (const game::AssociatedObject& a : objective->AsociatedObjects)
            if (Shown(a.AObject.get()) && a.AObject->GetComponent<game::CheckPoint>()) {
                goal = a.AObject.get();
                break;
            }
        // Without a shown checkpoint the first shown object serves as the goal; if there is none
        // either, the hero stands still this frame.
        if (!goal)
            for (const game::AssociatedObject& a : objective->AsociatedObjects)
                if (Shown(a.AObject.get())) {
                    goal = a.AObject.get();
                    break;
                }
    }
    (void)now;
    if (goal) Walk(goal->transform()->position(), at, true);
}

void Pilot::Face(glm::vec3 direction) {
    GameObject* hero = hero_;
    const auto* basic = hero ? hero->GetComponent<game::BasicBehaviour>() : nullptr;
    const glm::vec3 d = engine::FlatDirection(direction);
    if (!basic || d == glm::vec3(0.f)) return;
    // The error is measured from the camera, not the hero's body, because the camera is what this
    // input turns. 15 degrees off gives 1.5, and from 30 degrees on the turn stays at 3, so it
    // slows as it comes onto the mark.
    const float err = Wrap(Yaw(d) - Yaw(basic->CameraFlatForward()));
    // A brisk mouse: at most three times the keys' turning speed.
    next_.cameraTurn.x = std::clamp(err / 10.f, -3.f, 3.f);
}

void Pilot::Steer(glm::vec3 direction, bool run, bool sprint) {
    GameObject* hero = hero_;
    const auto* basic = hero ? hero->GetComponent<game::BasicBehaviour>() : nullptr;
    const glm::vec3 d = engine::FlatDirection(direction);
    if (!basic || d == glm::vec3(0.f)) return;
    const glm::vec3 fwd = basic->CameraFlatForward();
    const glm::vec3 right = glm::cross(kUp, fwd);
    // The direction is split into the camera's right and forward parts, as a stick would give it.
    // With the camera facing +z, right is +x, so a goal along +x becomes a move of (1, 0). Turning
    // the camera and moving can therefore go on together.
    next_.move = {glm::dot(d, right), glm::dot(d, fwd)};
    next_.run = run;
    next_.sprint = sprint;
}

void Pilot::Walk(glm::vec3 goal, glm::vec3 hero, bool hurry) {
    const double now = GameTime();
    // The path is searched again when the goal has moved more than 0.75 or after half a second,
    // which follows a walking enemy without a search every frame.
    if (FlatDistance(goal, pathGoal_) > 0.75f || now - pathAt_ > 0.5) {
        path_.clear();
        // Without a nav mesh, or when no path is found, the list stays empty and the hero heads
        // straight for the goal.
        if (engine::NavWorld* nav = engine::NavWorld::Of(world_)) path_ = nav->FindPath(hero, goal);
        // The first corner is where the hero stood.
        if (!path_.empty()) path_.erase(path_.begin());
        pathGoal_ = goal;
        pathAt_ = now;
    }
    // Corners reached are behind.
    while (path_.size() > 1 && FlatDistance(path_.front(), hero) < 0.4f) path_.erase(path_.begin());
    const glm::vec3 toward = AroundBeams(hero, path_.empty() ? goal : path_.front());
    glm::vec3 dir = toward - hero;
    const float far = FlatDistance(goal, hero);
    // Close enough: nothing is set, so `next_` keeps no movement and the hero stops.
    if (far < 0.15f) return;

    // Stuck against something: a jump, then a step aside.
    if (glm::distance(hero, stuckFrom_) > 0.5f) {
        stuckFrom_ = hero;
        stuckSince_ = now;
    } else if (now - stuckSince_ > 1.0) {
        next_.jump.pressed = true;
        sidestepUntil_ = now + 0.6;
        // The side changes each time, so if one way is blocked too, the next try goes the other.
        // Resetting the time gives each try a second to show progress.
        sidestepSign_ = -sidestepSign_;
        stuckSince_ = now;
    }
    if (now < sidestepUntil_) {
        const glm::vec3 side = glm::cross(kUp, engine::FlatDirection(dir));
        // Mostly sideways with a little forward, to slide along the obstacle rather than press
        // into it.
        dir = engine::FlatDirection(dir) * 0.3f + side * sidestepSign_;
    }
    Face(dir);
    const bool sprint = hurry && far > 6.f;
    Steer(dir, true, sprint);
}

// The red beams a player sees and walks round: each from its object along its forward way.
void Pilot::SeeBeams() {
    beams_.clear();
    auto visit = [this](auto& self, GameObject* g) -> void {
        // A hidden object cuts off its whole branch, so beams that are switched off are not walked
        // round. The lambda takes itself as an argument in order to recurse.
        if (!g->activeInHierarchy()) return;
        if (const auto* beam = g->GetComponent<props::LaserBeam>()) {
            const glm::vec3 from = g->transform()->position();
            beams_.push_back({from, from + g->transform()->forward() * beam->length});
        }
        for (engine::Transform* t : g->transform()->children()) self(self, t->gameObject());
    };
    world_.ForEachRoot([&](GameObject* root) { visit(visit, root); });
}

glm::vec3 Pilot::AroundBeams(glm::vec3 hero, glm::vec3 toward) const {
    constexpr float kClear = 1.2f;  // past a beam's end, and off its line
    // Up to three rounds, since the way round one beam may cross another. Each round deals with
    // the crossing nearest the hero.
    for (int round = 0; round < 3; ++round) {
        // Crossing gives at most 1, so 2 loses to any real crossing.
        float nearest = 2.f;
        const std::pair<glm::vec3, glm::vec3>* hit = nullptr;
        for (const auto& b : beams_) {
            const glm::vec3 along = engine::FlatDirection(b.second - b.first);
            const float t =
                Crossing(hero, toward, b.first - along * kClear, b.second + along * kClear);
            if (t >= 0.f && t < nearest) {
                nearest = t;
                hit = &b;
            }
        }
        if (!hit) return toward;
        // Round the end that makes the shorter walk.
        const glm::vec3 along = engine::FlatDirection(hit->second - hit->first);
        // Both ends are pushed out by the same margin as in the test above. For a beam from x = -2
        // to 2 at z = 4, with the hero at the origin, they lie at x = -3.2 and 3.2.
        const glm::vec3 ends[2] = {hit->first - along * kClear, hit->second + along * kClear};
        auto cost = [&](glm::vec3 e) { return FlatDistance(hero, e) + FlatDistance(e, toward); };
        const glm::vec3 end = cost(ends[0]) < cost(ends[1]) ? ends[0] : ends[1];
        // Stand off the beam's line on the hero's side.
        const glm::vec3 side = glm::cross(kUp, along);
        const float sign = glm::dot(hero - hit->first, side) >= 0.f ? 1.f : -1.f;
        // In that example the hero is sent to (3.2, 3.5), half a unit short of the beam's line,
        // and the way there no longer crosses it.
        const glm::vec3 off = end + side * (sign * 0.5f);
        // Once at the stand-off point the hero heads for the end itself; otherwise he would keep
        // aiming at the place he already stands on and never pass the beam.
        if (FlatDistance(off, hero) < 0.4f) return end;
        toward = off;
    }
    return toward;
}

void Pilot::Fight(GameObject* enemy, glm::vec3 hero) {
    const double now = GameTime();
    const glm::vec3 there = enemy->transform()->position();
    const float dist = FlatDistance(there, hero);
    GameObject* me = hero_;
    const auto* health = me ? me->GetComponent<game::HealthManager>() : nullptr;
    const auto* anim = me ? me->GetComponent<engine::Animator>() : nullptr;
    // Turned toward the enemy first, so the view stays on him during a retreat too. When Walk
    // takes over below, it replaces this turn with one along its path.
    Face(there - hero);

    // Low on hit points: a step back out of reach now and then, in normal form.
    if (health && health->HP > 0 && health->hp * 4 < health->HP &&
        !game::HulkTransformManager::isHulk && dist < kStrikeReach + 0.5f && now > retreatAgain_) {
        // Below a quarter of the hit points, so 24 of 100 qualifies and 25 does not. The retreat
        // lasts half a second and the next may start only 4 seconds after this one did, which
        // leaves time to strike in between.
        retreatUntil_ = now + 0.5;
        retreatAgain_ = now + 4.0;
    }
    if (now < retreatUntil_) {
        Steer(hero - there, true, false);
        return;
    }
    if (dist > kStrikeReach) {
        // Beyond 3 units the nav path is used; nearer, the hero goes straight in, running down to
        // 2 and then walking, so he does not overrun the enemy.
        if (dist > 3.f)
            Walk(there, hero, false);
        else
            Steer(there - hero, dist > 2.f, false);
        return;
    }
    const auto* basic = me ? me->GetComponent<game::BasicBehaviour>() : nullptr;
    const float yaw = Yaw(engine::FlatDirection(there - hero));
    // `aim` is how far the camera is off the enemy, `facing` how far the hero's body is; a strike
    // needs both to be small.
    const float aim = basic ? std::fabs(Wrap(yaw - Yaw(basic->CameraFlatForward()))) : 0.f;
    // The hero turns to the camera's way only while he moves: a short step brings him round.
    const float facing =
        me ? std::fabs(Wrap(yaw - Yaw(engine::FlatDirection(me->transform()->forward())))) : 0.f;
    // Nearer than 0.9 * 0.6 = 0.54 he backs off at a walk. There is no return here, so a strike
    // may still go out in the same frame.
    if (dist < kStrikeStand * 0.6f) {
        Steer(hero - there, false, false);
    } else if (facing > 20.f && aim < 30.f) {
        // Waits until the camera is within 30 degrees, as the body turns to the camera's way. With
        // the camera further off, only Face acts this frame. Half a stick keeps the step short.
        Steer(there - hero, false, false);
        next_.move *= 0.5f;
        return;
    }
    // Only from an idle pose and at least 0.3 s after the last blow, so a press is not spent while
    // an earlier move still plays.
    if (aim < 25.f && facing < 25.f && IdleState(anim) && now - lastStrike_ > 0.3) {
        (kickNext_ ? next_.kick : next_.punch).pressed = true;
        // Punch and kick take turns, switching only when a blow is actually pressed.
        kickNext_ = !kickNext_;
        lastStrike_ = now;
    }
}

namespace {

int RunToTheEnd(Pilot& pilot, engine::World& world, std::ostream& out, float delta,
                const std::function<bool()>& stop,
                const std::function<void(const std::function<bool()>& done)>& windowLoop) {
    if (!pilot.Begin()) {
        out << "pilot: the first scene could not be loaded\n";
        return 1;
    }
    const auto wallStart = std::chrono::steady_clock::now();
    if (windowLoop) {
        // In a window the caller's loop does the stepping: the pilot thinks at the end of each
        // frame and the loop asks whether it is done.
        auto hook = world.AddFrameEndHook([&pilot] { pilot.Think(); });
        windowLoop([&pilot] { return pilot.done(); });
    } else {
        // A bound on the steps too: a full-screen ad holds the game's clocks while it is up.
        const double steps = 2.0 * pilot.timeLimit() / delta + 1e5;
        // Counted in frames, not time, so the loop ends even if the clocks stand still. A limit of
        // 900 s at 1/60 allows 2 * 900 * 60 + 100000 = 208000 steps.
        for (double n = 0; n < steps && !pilot.done(); ++n) {
            // A quit or the caller's stop leaves the outcome at playing, which ResultLine reports
            // as stopped before a result.
            if (engine::Application::quitRequested() || (stop && stop())) break;
            pilot.Think();
            (void)engine::StepOrHold(world, delta);
        }
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    out << pilot.ResultLine(wall) << '\n';
    return pilot.exitCode();
}

}  // namespace

int RunPilot(engine::World& world, std::ostream& out, int mission, float delta,
             const std::function<bool()>& stop,
             const std::function<void(const std::function<bool()>& done)>& windowLoop) {
    Pilot pilot(world, out, mission);
    return RunToTheEnd(pilot, world, out, delta, stop, windowLoop);
}

int RunRescuePilot(engine::World& world, std::ostream& out, int rescue, float delta,
                   const std::function<bool()>& stop,
                   const std::function<void(const std::function<bool()>& done)>& windowLoop) {
    Pilot pilot(world, out, -1);
    // Has to come before RunToTheEnd, because Begin chooses the scene from it.
    pilot.PlayRescue(rescue);
    return RunToTheEnd(pilot, world, out, delta, stop, windowLoop);
}

int RunArenaPilot(engine::World& world, std::ostream& out, int fight, float delta,
                  const std::function<bool()>& stop,
                  const std::function<void(const std::function<bool()>& done)>& windowLoop) {
    Pilot pilot(world, out, -1);
    pilot.PlayArena(fight);
    return RunToTheEnd(pilot, world, out, delta, stop, windowLoop);
}

}  // namespace app
