#pragma once
// The story hero's two meters. The power meter (HulkTransformManager) charges in normal form,
// offers the chosen character's transform button when full, and drains in the big form until the
// hero turns back; while `isHulk` is set enemies die from any hit box hit. The stamina meter
// (Stamina_Controls) drains while the fly button holds the hero up and forces it out of flight
// when low. Rates are per frame, as the touch game had them.

#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/game_object.h"
#include "platform/ui/widgets.h"

namespace game {

// An effect the hero's animation switches on (the fire throw of a transformation).
class EffectEvent : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> effect;
    void PlayEffect();
    void StopEffect();
};

// Dresses the hero's figure in the colours of the character picked on the selection screen, so
// the hero stands out from the police it fights.
class ChosenHeroColours : public engine::Behaviour {
  public:
    std::vector<glm::vec4> colors;   // by the chosen character's index
    std::vector<std::string> roles;  // the figure of each, as the character selection shows it
    void Awake() override;
};

class HulkTransformManager : public engine::Behaviour {
  public:
    static bool isHulk;  // big form, from the button press until the turn back begins

    engine::Ref<engine::Image> player_transformbar;
    engine::Ref<engine::GameObject> simplehulk;
    engine::Ref<engine::GameObject> bighulk, bigpanther, bigantman, bighulk123;
    engine::Ref<engine::GameObject> transformbtn, transformbtnpan, transformbtnant,
        transformbtnhulk;
    engine::Avatar smipleavatar, bigavatar, bigavatarpanther, bigavatarantman, bigavatarhulk;

    void Start() override;
    void Update() override;

    void playertransformbighulk();
    void onlargeplayer();
    void playertransformation();
    void onsmallplayer();

    // One row per character ("SelectedHorse" 0 to 3).
    struct Form {
        engine::GameObject* button;
        engine::GameObject* model;
        const engine::Avatar* avatar;
        float runSpeed;
    };
    // The chosen character's row; false for a value outside 0 to 3.
    [[nodiscard]] bool ChosenForm(Form& out) const;

  private:
    void SetHulkMode(bool on);
};

class Stamina_Controls : public engine::Behaviour {
  public:
    engine::Ref<engine::Image> player_stamina;
    engine::Ref<engine::GameObject> staminatext;
    bool change_staminarate = true;  // true: recharging
    engine::Ref<engine::Animator> anim;

    void Start() override;
    void Update() override;

    void set_stamina_order(bool setstamina) { change_staminarate = setstamina; }
    bool get_staminarate() const { return change_staminarate; }
    void endstaminadecreasing_effects();
    void off_staminatext();
    void falseflyanim();
};

}  // namespace game
