#pragma once
// The rescue missions ("Rescue_LS3"), chosen by the mission index: the scripted cut-scenes with
// their camera moves and slow motion, the carries to the destinations the pointer marks, the
// fire rescue's sprays and second trip, and the countdown some missions run against.
//
// Everything a mission shows is scene content in six lists; the sequences address their
// elements by position (kNeeds below says how far each mission reaches). A list too short or a
// destination without its zone is said once when the mission starts (and by scenecheck), and
// the steps that address it are skipped.

#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/input/joystick.h"
#include "platform/ui/widgets.h"

namespace game {

class RescueController : public engine::Behaviour {
  public:
    using List = std::vector<engine::Ref<engine::GameObject>>;

    engine::Ref<engine::GameObject> UIcanvas;  // the in-game interface, hidden in cut-scenes
    engine::Ref<engine::GameObject> MainCamera;
    engine::Ref<engine::GameObject> SmoothCamera;  // carries a SmoothFollow
    engine::Ref<engine::GameObject> Player;        // BasicBehaviour and the "carrystate" animator
    engine::Ref<engine::GameObject> Arrow;         // carries a TargetPod
    engine::Ref<engine::GameObject> personmsg;
    engine::Ref<engine::Text> timecountdown;
    engine::Ref<engine::Joystick> sj;
    List Level1, LayonGround, Hangwithwall, Firerescue, FreeFall, B_FreeFall;

    int destinpickercount = 0;
    int totalfirecount = 0;
    float time = 0.f;
    bool timecheck = false;
    bool isfire = true;

    void Start() override;
    void Update() override;

    void intial_timesetting();
    void starton_failtime();
    void updatecontroles();
    void startsprayanim();
    void sprayagain();
    void shownextobjs();
    void off_personmsg();
    void off_firemsg();
    engine::Routine showscene();
    engine::Routine showpickingscene();
    engine::Routine showpickingscene1();

    // What the content lists lack for mission `index` (too short, a destination without its
    // zone), one text each; empty when the mission has all it addresses.
    std::vector<std::string> ContentFaults(int index) const;
    // The same for every rescue mission, each text naming its mission.
    std::vector<std::string> ContentFaults() const;

    // How many rescue missions there are (the selection's entries, 0-based indices).
    static constexpr int kMissions = 7;

  private:
    // One step of a sequence: runs it, sets the wait before the next, returns the next step or
    // -1 to end.
    int ShowsceneStep(int step, float& wait);
    int PickingStep(int step, float& wait);
    int Picking1Step(int step, float& wait);

    engine::GameObject* At(const List& list, int i) const;
    void Show(const List& list, int i, bool shown) const;
    void ShowHero(bool shown) const;
    void CameraTo(const List& list, int i, float distance, float height) const;
    void DampedCameraTo(const List& list, int i, float distance, float height, float heightDamping,
                        float rotationDamping) const;
    void HideSmoothCamera() const;
    void PointAt(const List& list, int i) const;
    void Carry(bool carrying) const;
    void ReturnControl() const;
    void ResetJoystick() const;
    void JoystickOff(bool off) const;
    void Trigger(const List& list, int i, const std::string& trigger) const;
    void PlaceHeroAt(const List& list, int i, bool rotation) const;

    int index_ = 0;
    bool fireOut_ = false;  // the fourth press in the zone has done its work
};

}  // namespace game
