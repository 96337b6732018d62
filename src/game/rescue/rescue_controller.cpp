/*
 * Plays the rescue missions as scripted sequences over numbered elements of per-mission object
 * lists, moving the camera, the hero, the arrow and the time scale. Start fixes the mission index,
 * logs gaps in the scene's lists and starts the opening sequence. After that, updatecontroles
 * moves the mission on by destinpickercount, to a pick-up sequence, a drop-off or the win, while a
 * countdown in Update can lose it. Each sequence is a coroutine looping over a step function that
 * acts, sets the next wait and returns the next step, or a negative number to end.
 */
#include "game/rescue/rescue_controller.h"

#include <fmt/format.h>

#include <cmath>

#include "frontend/global_scripts.h"
#include "game/combat/controls.h"
#include "game/combat/hero_controller.h"
#include "game/mission/game_manager.h"
#include "game/mission/side_calls.h"
#include "game/rescue/smooth_follow.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "props/motion.h"
#include "props/zones.h"

namespace game {

using engine::GameObject;
using engine::Time;

namespace {

// How far each mission's sequences reach into the lists, and which elements are destinations
// (a DestinationPicker zone on the element or below it).
struct Reach {
    // A pointer to member, so a row names its list without a controller at hand; ContentFaults
    // applies it to `this`.
    RescueController::List RescueController::*list;
    const char* name;
    // The highest element the steps address, plus one: FreeFall is used up to element 7, so it
    // needs 8.
    int elements;            // the list must hold this many
    std::vector<int> zones;  // elements that are destinations
    bool fireZone = false;   // a Firechecker among the list's elements
};

// This table mirrors the step functions and startsprayanim; a step that addresses a higher element
// needs its row raised too, or a short list goes unreported. Mission 0 has a second row because
// its last step shows element 6 of Level1.
std::vector<Reach> Needs(int index) {
    using R = RescueController;
    switch (index) {
        case 0:
            return {{&R::B_FreeFall, "B_FreeFall", 24, {21}}, {&R::Level1, "Level1", 7, {}}};
        case 1:
            return {{&R::Firerescue, "Firerescue", 20, {5, 10}, true}};
        case 2:
            return {{&R::Level1, "Level1", 12, {9, 11}}};
        case 3:
            return {{&R::Hangwithwall, "Hangwithwall", 12, {9, 11}}};
        case 4:
            return {{&R::FreeFall, "FreeFall", 8, {}}};
        case 6:
            return {{&R::LayonGround, "LayonGround", 8, {}}};
        // Index 5 and numbers outside the missions have no sequence. The empty result also spares
        // them the hero and camera checks in ContentFaults.
        default:
            return {};
    }
}

GameManager_LS3* Manager() {
    GameManager_LS3* gm = GameManager_LS3::instance.get();
    if (!gm) engine::Debug::LogError("RescueController: the scene has no GameManager_LS3");
    return gm;
}

}  // namespace

// ---- content ----------------------------------------------------------------------------------

std::vector<std::string> RescueController::ContentFaults(int index) const {
    std::vector<std::string> out;
    for (const Reach& r : Needs(index)) {
        const List& list = this->*r.list;
        // A short list is reported once, and the zone checks still run for the elements it does
        // hold.
        if (static_cast<int>(list.size()) < r.elements) {
            out.push_back(fmt::format("{} has {} elements, the sequences address {}", r.name,
                                      list.size(), r.elements));
        }
        for (int z : r.zones) {
            const GameObject* g = At(list, z);
            if (!g) continue;  // said above, or an empty reference the loader said
            if (!g->GetComponentInChildren<props::DestinationPicker>(true))
                out.push_back(
                    fmt::format("{} {} ({}) is a destination without a "
                                "DestinationPicker",
                                r.name, z, g->name));
        }
        if (r.fireZone) {
            bool found = false;
            // The fire zone may sit on or below whichever element, so the whole list is searched,
            // not a fixed number.
            for (const auto& e : list)
                if (e && e->GetComponentInChildren<props::Firechecker>(true)) found = true;
            if (!found) out.push_back(fmt::format("{} holds no Firechecker zone", r.name));
        }
    }
    if (!Needs(index).empty()) {
        if (!Player) out.emplace_back("no Player");
        if (!SmoothCamera || !SmoothCamera->GetComponent<SmoothFollow>())
            out.emplace_back("no SmoothCamera with a SmoothFollow");
    }
    return out;
}

// Covers each index below kMissions, whatever mission is running, because the overload it calls
// takes the index as an argument and does not read index_.
std::vector<std::string> RescueController::ContentFaults() const {
    std::vector<std::string> out;
    for (int i = 0; i < kMissions; ++i)
        for (const std::string& f : ContentFaults(i))
            out.push_back(fmt::format("mission {}: {}", i, f));
    return out;
}

// One null stands for a negative index, an index past the end and an empty reference. The helpers
// below build on this, so a gap in a list skips one action and the sequence goes on.
GameObject* RescueController::At(const List& list, int i) const {
    if (i < 0 || i >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(i)].get();
}

void RescueController::Show(const List& list, int i, bool shown) const {
    if (GameObject* g = At(list, i)) g->SetActive(shown);
}

void RescueController::ShowHero(bool shown) const {
    SetShown(Player, shown);
}

// Switches the camera object on before giving it a target, so a step can call this with the camera
// hidden.
void RescueController::CameraTo(const List& list, int i, float distance, float height) const {
    SetShown(SmoothCamera, true);
    if (auto* f = SmoothCamera ? SmoothCamera->GetComponent<SmoothFollow>() : nullptr)
        f->CameraSwitch(At(list, i), distance, height);
}

// Unlike CameraTo, this leaves the camera object's active state alone; the steps that use it come
// after a CameraTo that has shown it.
void RescueController::DampedCameraTo(const List& list, int i, float distance, float height,
                                      float heightDamping, float rotationDamping) const {
    if (auto* f = SmoothCamera ? SmoothCamera->GetComponent<SmoothFollow>() : nullptr)
        f->CameraSwitch_damp(At(list, i), distance, height, heightDamping, rotationDamping);
}

void RescueController::HideSmoothCamera() const {
    SetShown(SmoothCamera, false);
}

void RescueController::PointAt(const List& list, int i) const {
    if (auto* pod = Arrow ? Arrow->GetComponent<props::TargetPod>() : nullptr)
        pod->setarowtarget(At(list, i));
}

void RescueController::Carry(bool carrying) const {
    if (auto* a = Player ? Player->GetComponent<engine::Animator>() : nullptr)
        a->SetBool("carrystate", carrying);
}

void RescueController::JoystickOff(bool off) const {
    if (auto* b = Player ? Player->GetComponent<BasicBehaviour>() : nullptr)
        b->offjoystickinput = off;
}

// Undoes what a pick-up sequence does at its start: canvas hidden, camera on, joystick off. A
// pick-up that ended without it would leave the player with no controls.
void RescueController::ReturnControl() const {
    SetShown(UIcanvas, true);
    HideSmoothCamera();
    JoystickOff(false);
}

// Called as the canvas is hidden, and in several sequences again as control returns, so a stick
// held at that moment is let go.
void RescueController::ResetJoystick() const {
    if (engine::Joystick* j = sj.get()) j->Release();
}

void RescueController::Trigger(const List& list, int i, const std::string& trigger) const {
    AnimatorSetTrigger(At(list, i), trigger);
}

// Both objects must exist or nothing moves. With `rotation` false the hero takes the position and
// keeps his own heading.
void RescueController::PlaceHeroAt(const List& list, int i, bool rotation) const {
    const GameObject* at = At(list, i);
    GameObject* hero = Player.get();
    if (!at || !hero) return;
    hero->transform()->SetPosition(at->transform()->position());
    if (rotation) hero->transform()->SetRotation(at->transform()->rotation());
}

// ---- the run ----------------------------------------------------------------------------------

void RescueController::Start() {
    // Copied once, so the run keeps its mission even if the global index changes before the scene
    // is left.
    index_ = frontend::GlobalScripts::CurrLevelIndex;
    // The flag is the game's, not the scene's: a hero who left the last scene inside a zone
    // has not entered this one's.
    props::Firechecker::Firecheck = false;
    // The faults are joined into one log line and the run goes on.
    if (const auto faults = ContentFaults(index_); !faults.empty()) {
        std::string text;
        for (const std::string& f : faults) {
            if (!text.empty()) text += "; ";
            text += f;
        }
        engine::Debug::LogError(fmt::format("'{}': rescue mission {}: {}; those steps are skipped",
                                            transform()->path(), index_, text));
    }
    destinpickercount = 0;
    HideSmoothCamera();
    // The sequence branches on index_, so that must be set by now. It reads none of the counters
    // and flags reset below.
    StartCoroutine("showscene");
    totalfirecount = 0;
    time = 0.f;
    isfire = true;
    timecheck = false;
    fireOut_ = false;
}

void RescueController::Update() {
    // A press while the game is held, at time scale 0, is ignored and not kept for later.
    if (HeroControls::Current().spray.pressed && Time::timeScale() > 0.f) startsprayanim();
    if (!timecheck) return;
    time -= Time::deltaTime();
    // Cuts the fraction: 79.6 shows "79s", and the last second shows "0s" until the clock runs
    // out.
    if (engine::Text* t = timecountdown.get())
        t->text = fmt::format("{}s", static_cast<int>(std::trunc(time)));
    if (time <= 0.f) {
        // Cleared before the report, so the next frame returns early and the loss is reported once
        // per countdown.
        timecheck = false;
        if (GameManager_LS3* gm = Manager()) gm->OnFail();
    }
}

// Missions 1, 2 and 3 get 80 seconds; for other indices the call leaves the clock as it was.
void RescueController::intial_timesetting() {
    if (index_ == 1 || index_ == 2 || index_ == 3) {
        time = 80.f;
        timecheck = true;
    }
}

// Replaces whatever time is left: with 42 s on the clock, or none running, the countdown goes on
// from 10. It does not look at the mission index.
void RescueController::starton_failtime() {
    time = 10.f;
    timecheck = true;
}

// Moves the mission on by one stage per call. Mission 0 is won at the first call and missions 2
// and 3 at the second, after one pick-up. Mission 1 takes four: pick-up, drop-off, second pick-up,
// win. Further calls in missions 1 to 3 find no matching stage and only stop the clock.
void RescueController::updatecontroles() {
    // Stopped before anything else, so Update cannot report a loss while the stage or the win is
    // under way. It stays stopped until one of the two time-setting methods is called again.
    timecheck = false;
    if (engine::Text* t = timecountdown.get()) t->text.clear();
    switch (index_) {
        case 0:
            if (GameManager_LS3* gm = Manager()) gm->OnSuccess();
            break;
        case 1:
            switch (destinpickercount) {
                case 0:
                    StartCoroutine("showpickingscene");
                    break;
                case 1:
                    shownextobjs();
                    break;
                case 2:
                    StartCoroutine("showpickingscene1");
                    break;
                case 3:
                    if (GameManager_LS3* gm = Manager()) gm->OnSuccess();
                    break;
                default:
                    break;
            }
            // Raised after the switch, so the cases above see the number of earlier calls.
            ++destinpickercount;
            break;
        case 2:
        case 3:
            if (destinpickercount == 0) {
                StartCoroutine("showpickingscene");
            } else if (destinpickercount == 1) {
                if (GameManager_LS3* gm = Manager()) gm->OnSuccess();
            }
            ++destinpickercount;
            break;
        default:
            break;
    }
}

// Works only inside the fire zone and once the last spray has ended. Three presses spray and raise
// totalfirecount to 3; the fourth puts the fire out. With 5 s between sprays, the fourth can count
// 15 s after the first at the earliest.
void RescueController::startsprayanim() {
    if (!props::Firechecker::Firecheck || !isfire) return;
    const List& f = Firerescue;
    if (totalfirecount == 3) {
        // Once: a later press at the fire would hand the dropped-off people back to the hero.
        if (fireOut_) return;
        fireOut_ = true;
        Show(f, 4, false);
        // Element 10 becomes the destination, and the arrow moves to it.
        Show(f, 10, true);
        PointAt(f, 10);
        for (int i = 0; i <= 3; ++i)
            if (auto* a = At(f, i) ? At(f, i)->GetComponent<engine::Animator>() : nullptr) {
                // All four figures change their idle state, though 0 and 1 are hidden just below;
                // 2 and 3 stay in view until the second pick-up hides them.
                a->SetBool("Idle", false);
                a->SetBool("staticidle", true);
            }
        Carry(true);
        Show(f, 0, false);
        Show(f, 1, false);
        // Elements 14 and 15 stay shown while the hero carries, until shownextobjs hides them at
        // the drop-off.
        Show(f, 14, true);
        Show(f, 15, true);
        Show(f, 16, true);
        Show(f, 11, false);
        Show(f, 18, false);
        return;
    }
    // Closed until sprayagain opens it 5 s later, so quick presses in between neither restart the
    // animation nor count.
    isfire = false;
    AnimatorSetTrigger(Player.get(), "Paint");
    Show(f, 13, true);
    Show(f, 12, true);
    Invoke("sprayagain", 5.f);
    ++totalfirecount;
}

// Ends one spray: the next press is accepted, and the two elements shown with the spray are
// hidden.
void RescueController::sprayagain() {
    isfire = true;
    Show(Firerescue, 13, false);
    Show(Firerescue, 12, false);
}

// The drop-off between mission 1's two pick-ups: the carried elements go, the hero stops carrying,
// and the arrow turns back to element 5 for the second round. The message shown here is taken down
// 5 s later.
void RescueController::shownextobjs() {
    Show(Firerescue, 15, false);
    Show(Firerescue, 14, false);
    Show(Firerescue, 5, true);
    PointAt(Firerescue, 5);
    Carry(false);
    SetShown(personmsg, true);
    Invoke("off_personmsg", 5.f);
}

void RescueController::off_personmsg() {
    SetShown(personmsg, false);
}

// Takes down the element that the last step of mission 1's first pick-up shows.
void RescueController::off_firemsg() {
    Show(Firerescue, 19, false);
}

// ---- the sequences ----------------------------------------------------------------------------

engine::Routine RescueController::showscene() {
    float wait = 0.f;
    for (int step = ShowsceneStep(0, wait); step >= 0; step = ShowsceneStep(step, wait))
        co_await engine::WaitForSeconds(wait);
}

engine::Routine RescueController::showpickingscene() {
    float wait = 0.f;
    for (int step = PickingStep(0, wait); step >= 0; step = PickingStep(step, wait))
        co_await engine::WaitForSeconds(wait);
}

engine::Routine RescueController::showpickingscene1() {
    float wait = 0.f;
    for (int step = Picking1Step(0, wait); step >= 0; step = Picking1Step(step, wait))
        co_await engine::WaitForSeconds(wait);
}

// Step 0 picks a branch by mission, and each branch then has its own run of numbers: 1 to 3 for
// mission 2, 4 to 6 for mission 3, 7 to 9 for mission 1, 10 and 11 for mission 6, 12 to 21 for
// mission 4, and 22 to 31 for mission 0. New steps must not reuse a number from another branch.
int RescueController::ShowsceneStep(int step, float& wait) {
    const List &l1 = Level1, &hw = Hangwithwall, &fr = Firerescue, &lg = LayonGround;
    const List &ff = FreeFall, &bf = B_FreeFall;
    // Sets the wait and passes the step number through: next(0.5f, 7) means step 7 after half a
    // second.
    auto next = [&wait](float w, int n) {
        wait = w;
        return n;
    };
    switch (step) {
        case 0:
            switch (index_) {
                case 0:
                    SetShown(UIcanvas, false);
                    ResetJoystick();
                    for (int i : {0, 1, 2, 6}) Show(bf, i, true);
                    Show(bf, 7, false);
                    return next(0.1f, 22);
                case 1:
                    for (int i = 0; i <= 5; ++i) Show(fr, i, true);
                    PointAt(fr, 5);
                    return next(0.5f, 7);
                case 2:
                    for (int i : {5, 8, 9}) Show(l1, i, true);
                    PointAt(l1, 9);
                    return next(0.5f, 1);
                case 3:
                    for (int i : {5, 8, 9}) Show(hw, i, true);
                    PointAt(hw, 9);
                    return next(0.5f, 4);
                case 4:
                    return next(3.f, 12);
                case 6:
                    return next(2.5f, 10);
                // A mission with no opening ends here, before the first wait.
                default:
                    return -1;
            }
        case 1:
            // A wait with no action; with the 0.5 s before it, the elements are in view for 2.5 s
            // before the camera moves.
            return next(2.f, 2);
        case 2:
            CameraTo(l1, 0, 10.f, 5.f);
            return next(4.f, 3);
        case 3:
            HideSmoothCamera();
            return -1;
        case 4:
            return next(2.f, 5);
        case 5:
            CameraTo(hw, 0, 10.f, 5.f);
            return next(4.f, 6);
        case 6:
            HideSmoothCamera();
            return -1;
        case 7:
            return next(2.f, 8);
        case 8:
            CameraTo(fr, 6, 10.f, 5.f);
            return next(4.f, 9);
        case 9:
            HideSmoothCamera();
            return -1;
        case 10:
            SetShown(SmoothCamera, true);
            Show(lg, 6, true);
            Show(lg, 4, true);
            PointAt(lg, 6);
            CameraTo(lg, 0, 10.f, 5.f);
            return next(4.f, 11);
        case 11:
            HideSmoothCamera();
            return -1;
        case 12:
            SetShown(SmoothCamera, true);
            Show(ff, 0, true);
            Show(ff, 2, true);
            // The start pose is copied before the trigger in the next step, and is left alone if
            // either element is absent.
            if (GameObject* g = At(ff, 0); g && At(ff, 4)) {
                const engine::Transform* mark = At(ff, 4)->transform();
                g->transform()->SetPosition(mark->localPosition());
                g->transform()->SetEulerAngles(mark->localEulerAngles());
            }
            CameraTo(ff, 3, 10.f, 5.f);
            // The short wait leaves element 0 active for a moment before its animation is
            // triggered.
            return next(0.1f, 13);
        case 13:
            Trigger(ff, 0, "FreeFall");
            return next(4.f, 14);
        case 14:
            DampedCameraTo(ff, 6, 1.f, 0.f, 5.f, 0.f);
            // Start of the slow motion: 0.4, 0.1 and 0.6 in steps 14 to 16, back to 1 in step 17,
            // then 0.3 once more in step 19. Steps 20 and 21 set 1, so the game does not go on
            // slowed when this opening ends.
            Time::SetTimeScale(0.4f);
            return next(2.f, 15);
        case 15:
            Time::SetTimeScale(0.1f);
            return next(1.f, 16);
        case 16:
            Time::SetTimeScale(0.6f);
            return next(4.f, 17);
        case 17:
            Time::SetTimeScale(1.f);
            return next(1.f, 18);
        case 18:
            // The target moves from element 6 to 7, with a wider distance and both dampings in
            // use; step 20 repeats the call with the rotation damping at 0.
            DampedCameraTo(ff, 7, 5.f, 1.f, 2.f, 3.f);
            Time::SetTimeScale(1.f);
            return next(6.f, 19);
        case 19:
            Time::SetTimeScale(0.3f);
            return next(1.f, 20);
        case 20:
            DampedCameraTo(ff, 7, 5.f, 1.f, 2.f, 0.f);
            Time::SetTimeScale(1.f);
            return next(5.f, 21);
        case 21:
            Time::SetTimeScale(1.f);
            HideSmoothCamera();
            return -1;
        case 22:
            // The hero stays hidden from here until step 31 puts him at element 22, while the
            // list's own elements play the scene.
            ShowHero(false);
            CameraTo(bf, 12, 5.f, 1.f);
            return next(6.f, 23);
        case 23:
            Show(bf, 13, true);
            if (GameObject* g = At(bf, 13))
                g->transform()->Translate({0.f, 0.f, 2.f * Time::deltaTime()});
            return next(1.f, 24);
        case 24:
            Show(bf, 3, true);
            // From here on this sequence no longer uses the follow camera, which is why step 31
            // has no need to hide it.
            HideSmoothCamera();
            return next(4.5f, 25);
        case 25:
            Show(bf, 13, false);
            Show(bf, 15, true);
            return next(1.f, 26);
        case 26:
            Show(bf, 3, false);
            Show(bf, 4, true);
            Show(bf, 23, true);
            return next(5.f, 27);
        case 27:
            for (int i : {23, 4, 15}) Show(bf, i, false);
            Show(bf, 5, true);
            Trigger(bf, 6, "FreeFall");
            return next(1.5f, 28);
        case 28:
            Time::SetTimeScale(0.8f);
            Show(bf, 20, true);
            Show(bf, 19, true);
            return next(2.f, 29);
        case 29:
            Time::SetTimeScale(0.5f);
            return next(1.5f, 30);
        case 30:
            Show(bf, 7, false);
            // Runs at double speed for one step; step 31 sets 1 again before the player takes
            // over.
            Time::SetTimeScale(2.f);
            return next(1.8f, 31);
        case 31:
            for (int i : {20, 6, 19}) Show(bf, i, false);
            Show(bf, 21, true);
            ShowHero(true);
            Carry(true);
            Show(l1, 6, true);
            Time::SetTimeScale(1.f);
            // The canvas is restored directly and not through ReturnControl: this sequence did not
            // turn the joystick off, and the camera is already hidden.
            SetShown(UIcanvas, true);
            PlaceHeroAt(bf, 22, true);
            PointAt(bf, 21);
            return -1;
        default:
            return -1;
    }
}

// The numbers are split by mission as in ShowsceneStep: 1 to 5 for mission 2, 6 to 11 for mission
// 3, 12 to 14 for mission 1 and 15 to 17 for mission 6. They are separate from the opening's
// numbers, so a 3 here is not a 3 there.
int RescueController::PickingStep(int step, float& wait) {
    const List &l1 = Level1, &hw = Hangwithwall, &fr = Firerescue, &lg = LayonGround;
    auto next = [&wait](float w, int n) {
        wait = w;
        return n;
    };
    switch (step) {
        case 0:
            switch (index_) {
                case 2:
                case 3:
                case 1:
                    SetShown(UIcanvas, false);
                    ResetJoystick();
                    // Missions 1, 2 and 3 share the opening and part here: index 2 goes to step 1,
                    // index 3 to step 6, and index 1 to step 12.
                    return next(0.1f, index_ == 2 ? 1 : index_ == 3 ? 6 : 12);
                case 6:
                    CameraTo(lg, 1, 10.f, 5.f);
                    SetShown(UIcanvas, false);
                    ResetJoystick();
                    JoystickOff(true);
                    return next(1.f, 15);
                default:
                    return -1;
            }
        case 1:
            // The hero makes way for element 3, which plays the rescue. He returns in step 3,
            // already carrying, and the joystick stays off until ReturnControl in step 5.
            ShowHero(false);
            Show(l1, 3, true);
            Trigger(l1, 3, "boyanim");
            CameraTo(l1, 1, 5.f, 1.f);
            JoystickOff(true);
            return next(3.1f, 2);
        case 2:
            // Slows the key moment to 0.2, eases to 0.7 in the next step and returns to 1 in step
            // 4.
            Time::SetTimeScale(0.2f);
            return next(1.3f, 3);
        case 3:
            Time::SetTimeScale(0.7f);
            Show(l1, 5, false);
            Show(l1, 4, true);
            ShowHero(true);
            Show(l1, 6, true);
            Carry(true);
            return next(1.f, 4);
        case 4:
            Time::SetTimeScale(1.f);
            CameraTo(l1, 2, 10.f, 5.f);
            return next(2.f, 5);
        case 5:
            Show(l1, 8, false);
            Show(l1, 3, false);
            HideSmoothCamera();
            Show(l1, 7, true);
            // Element 11 is the second destination; reaching it is the call that wins the mission
            // in updatecontroles.
            PointAt(l1, 11);
            ReturnControl();
            ResetJoystick();
            return -1;
        case 6:
            // The same course as mission 2 with the elements of Hangwithwall, but the swap back to
            // the hero has a step of its own, 9, one second after the speed rises to 0.7.
            ShowHero(false);
            JoystickOff(true);
            Show(hw, 3, true);
            Trigger(hw, 3, "hanganim");
            CameraTo(hw, 1, 5.f, 1.f);
            return next(2.4f, 7);
        case 7:
            Time::SetTimeScale(0.2f);
            return next(0.4f, 8);
        case 8:
            Time::SetTimeScale(0.7f);
            return next(1.f, 9);
        case 9:
            Show(hw, 5, false);
            Show(hw, 4, true);
            ShowHero(true);
            Show(hw, 6, true);
            Carry(true);
            return next(1.f, 10);
        case 10:
            Time::SetTimeScale(1.f);
            CameraTo(hw, 2, 10.f, 5.f);
            return next(2.f, 11);
        case 11:
            Show(hw, 8, false);
            Show(hw, 3, false);
            HideSmoothCamera();
            Show(hw, 7, true);
            PointAt(hw, 11);
            ReturnControl();
            ResetJoystick();
            return -1;
        case 12:
            ShowHero(false);
            Show(fr, 8, true);
            Trigger(fr, 8, "Fireanim");
            CameraTo(fr, 9, 5.f, 1.f);
            JoystickOff(true);
            return next(2.4f, 13);
        case 13:
            Time::SetTimeScale(0.7f);
            return next(2.6f, 14);
        case 14:
            Show(fr, 8, false);
            HideSmoothCamera();
            // Moved while still hidden, so he appears at element 7 and is not seen jumping there.
            // His heading is kept.
            PlaceHeroAt(fr, 7, false);
            ShowHero(true);
            Show(fr, 11, true);
            Show(fr, 19, true);
            Invoke("off_firemsg", 5.f);
            PointAt(fr, 7);
            ReturnControl();
            ResetJoystick();
            // The first two figures leave the scene here. Element 16 is shown again by
            // startsprayanim once the fire is out.
            for (int i : {0, 1, 16}) Show(fr, i, false);
            Show(fr, 18, true);
            return -1;
        case 15:
            // Here the hero stays in view and plays the rescue himself, so his rotation is taken
            // from element 2 as well.
            PlaceHeroAt(lg, 2, true);
            AnimatorSetTrigger(Player.get(), "rescue");
            return next(2.f, 16);
        case 16:
            if (GameObject* g = At(lg, 4); g && At(lg, 3)) {
                engine::Transform* holder = At(lg, 3)->transform();
                // The parent is set first, because the local position and rotation set next are
                // relative to it.
                g->transform()->SetParent(holder);
                g->transform()->SetLocalPosition(holder->localPosition());
                g->transform()->SetLocalRotation(holder->localRotation());
            }
            return next(1.f, 17);
        case 17:
            // The attached element gives way to element 5 as the hero starts to carry, and the
            // arrow's target moves from 6 to 7.
            Show(lg, 4, false);
            Show(lg, 5, true);
            Carry(true);
            Show(lg, 6, false);
            Show(lg, 7, true);
            PointAt(lg, 7);
            ReturnControl();
            return -1;
        default:
            return -1;
    }
}

// Mission 1's second pick-up. It plays the same animation as the first, but ends with the hero
// carrying and the arrow on element 10, with no fire to put out in between. The next call of
// updatecontroles then wins the mission.
int RescueController::Picking1Step(int step, float& wait) {
    const List& fr = Firerescue;
    switch (step) {
        case 0:
            // Another mission ends here with the canvas and the joystick untouched.
            if (index_ != 1) return -1;
            SetShown(UIcanvas, false);
            ResetJoystick();
            wait = 0.1f;
            return 1;
        case 1:
            ShowHero(false);
            Show(fr, 8, true);
            Trigger(fr, 8, "Fireanim");
            CameraTo(fr, 9, 5.f, 1.f);
            JoystickOff(true);
            wait = 2.4f;
            return 2;
        case 2:
            Time::SetTimeScale(0.7f);
            wait = 2.6f;
            return 3;
        case 3:
            Show(fr, 8, false);
            HideSmoothCamera();
            PlaceHeroAt(fr, 7, false);
            ShowHero(true);
            PointAt(fr, 7);
            ReturnControl();
            ResetJoystick();
            // The last two figures leave the scene; the first pick-up took 0 and 1.
            Show(fr, 2, false);
            Show(fr, 3, false);
            for (int i : {17, 15, 10}) Show(fr, i, true);
            PointAt(fr, 10);
            Carry(true);
            return -1;
        default:
            return -1;
    }
}

// The names passed as strings to Invoke and StartCoroutine above stand in this methods list, so
// renaming such a method means changing the string, the list and the header together.
REFLECT(RescueController,
        fields(UIcanvas, MainCamera, SmoothCamera, Player, Arrow, personmsg, timecountdown, sj,
               Level1, LayonGround, Hangwithwall, Firerescue, FreeFall, B_FreeFall,
               destinpickercount, totalfirecount, time, timecheck, isfire),
        methods(intial_timesetting, starton_failtime, updatecontroles, startsprayanim, sprayagain,
                shownextobjs, off_personmsg, off_firemsg, showscene, showpickingscene,
                showpickingscene1))

}  // namespace game
