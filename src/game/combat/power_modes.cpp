/*
 * Runs two per-frame image meters and acts when one crosses a threshold. The saved character index
 * picks a row of button, model, avatar and run speed; a full power bar offers that button,
 * pressing it starts a delayed change of form, and a nearly empty bar starts the delayed change
 * back. `isHulk` sets the meter's direction and flips at the start of each change, before the
 * models swap. Controls are hidden at the start of a change and shown again by its delayed second
 * half, so the two halves must stay paired. The stamina bar works alike, with `change_staminarate`
 * as its direction.
 */
#include "game/combat/power_modes.h"

#include "frontend/saved_progress.h"
#include "game/combat/controls.h"
#include "game/combat/hero_controller.h"
#include "game/mission/game_dialogs.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/components.h"

namespace game {

// One flag for the whole program, not one per hero, so it outlives a scene; Start clears it for
// the next one.
bool HulkTransformManager::isHulk = false;

namespace {

// An unassigned reference is skipped, so callers pass theirs unchecked.
void Show(engine::GameObject* g, bool on) {
    if (g) g->SetActive(on);
}

// The controls go while the hero changes form; the pause button stays where it was shown, so
// the game can still be paused mid-change.
void ClearUI() {
    GameDialogs_LS3* d = GameDialogs_LS3::instance.get();
    if (!d) return;
    engine::GameObject* pause = d->PauseBtn.get();
    // Read before the dialogs' ClearUI, which hides the pause button too; read afterwards it would
    // be false each time and the button would stay hidden until ShowUI.
    const bool shown = pause && pause->activeSelf();
    d->ClearUI();
    if (shown) pause->SetActive(true);
}

void ShowUI() {
    if (GameDialogs_LS3* d = GameDialogs_LS3::instance.get()) d->ShowUI();
}

}  // namespace

// ---- EffectEvent ----

void EffectEvent::PlayEffect() {
    Show(effect.get(), true);
}

void EffectEvent::StopEffect() {
    Show(effect.get(), false);
}

// ---- ChosenHeroColours ----

void ChosenHeroColours::Awake() {
    auto* figure = gameObject()->GetComponent<engine::CharacterRenderer>();
    const int chosen = frontend::keys::kSelectedHorse.GetNormalised();
    // A negative index leaves the figure as authored. The two lists are checked separately: with
    // four roles and three colours, index 3 changes the role and keeps the colour.
    if (!figure || chosen < 0) return;
    const auto i = static_cast<size_t>(chosen);
    if (i < roles.size()) figure->role = roles[i];
    if (i < colors.size()) figure->color = colors[i];
}

// ---- HulkTransformManager ----

bool HulkTransformManager::ChosenForm(Form& out) const {
    // Reads the saved choice afresh on each call and leaves `out` untouched when it returns false.
    // The row holds plain pointers, the avatar's into this component, so use it at once and don't
    // store it.
    switch (frontend::keys::kSelectedHorse.GetInt()) {
        case 0:
            out = {transformbtn.get(), bighulk.get(), &bigavatar, 0.5f};
            return true;
        case 1:
            out = {transformbtnpan.get(), bigpanther.get(), &bigavatarpanther, 0.7f};
            return true;
        case 2:
            out = {transformbtnant.get(), bigantman.get(), &bigavatarantman, 0.7f};
            return true;
        case 3:
            out = {transformbtnhulk.get(), bighulk123.get(), &bigavatarhulk, 0.7f};
            return true;
        default:
            return false;
    }
}

void HulkTransformManager::Start() {
    isHulk = false;
    for (auto* b :
         {transformbtn.get(), transformbtnpan.get(), transformbtnant.get(), transformbtnhulk.get()})
        Show(b, false);
}

void HulkTransformManager::Update() {
    engine::Image* bar = player_transformbar.get();
    if (!bar) return;
    const float fill = bar->fillAmount();
    // A fill outside 0 to 1 halts the meter in both directions.
    if (fill < 0.f || fill > 1.f) return;
    if (isHulk) {
        bar->SetFillAmount(fill - 0.002f);
        // Draining from 1 to 0.05 at 0.002 a frame takes about 475 frames, some 8 seconds at 60
        // frames a second. Charging back from 0.05 at 0.0025 takes about 380.
        if (bar->fillAmount() <= 0.05f) playertransformation();
        return;
    }
    bar->SetFillAmount(fill + 0.0025f);
    Form f;
    // With a saved index outside 0 to 3 the bar still fills, but no button is offered.
    if (bar->fillAmount() < 1.f || !ChosenForm(f)) return;
    Show(f.button, true);
    // The desktop's key for the button, taken while it is offered.
    if (!BasicBehaviour::Touch_controlls && HeroControls::Current().transform.pressed &&
        engine::Time::timeScale() > 0.f)
        playertransformbighulk();
}

void HulkTransformManager::playertransformbighulk() {
    Form f;
    if (!ChosenForm(f)) return;
    Show(f.button, false);
    if (auto* b = GetComponent<BasicBehaviour>()) b->onfirethrow();
    ClearUI();
    // Set at the press and not when the model appears, so the bar drains through the two-second
    // change and Update stops offering the button.
    isHulk = true;
    Invoke("onlargeplayer", 2.f);
}

void HulkTransformManager::SetHulkMode(bool on) {
    if (auto* a = GetComponent<engine::Animator>()) a->SetBool("Hulk", on);
}

void HulkTransformManager::onlargeplayer() {
    Show(simplehulk.get(), false);
    Form f;
    if (ChosenForm(f)) {
        if (auto* a = GetComponent<engine::Animator>()) a->avatar = *f.avatar;
        Show(f.model, true);
    }
    ShowUI();
    SetHulkMode(true);
    if (auto* m = GetComponent<MoveBehaviour>()) {
        m->walkSpeed = 0.15f;
        // Asks for the row again because the first answer was not kept; if there is none, the run
        // speed stays as it was.
        if (ChosenForm(f)) m->runSpeed = f.runSpeed;
    }
}

void HulkTransformManager::playertransformation() {
    if (!isHulk) return;
    // Cleared before the delay, so the next Update charges the bar instead of calling this again;
    // the guard above turns away a repeated call.
    isHulk = false;
    ClearUI();
    if (auto* b = GetComponent<BasicBehaviour>()) b->onfirethrow();
    Invoke("onsmallplayer", 2.5f);
}

void HulkTransformManager::onsmallplayer() {
    // Hides all four models and not just the chosen one, so a selection changed in the meantime
    // leaves no big model behind.
    for (auto* g : {bighulk.get(), bigpanther.get(), bigantman.get(), bighulk123.get()})
        Show(g, false);
    Show(simplehulk.get(), true);
    if (auto* a = GetComponent<engine::Animator>()) a->avatar = smipleavatar;
    ShowUI();
    SetHulkMode(false);
    if (auto* e = GetComponent<EffectEvent>()) e->StopEffect();
    if (auto* m = GetComponent<MoveBehaviour>()) {
        m->walkSpeed = 0.15f;
        // Puts back the normal run speed whatever the form used, such as the 0.5 of character 0.
        m->runSpeed = 0.7f;
    }
}

// ---- Stamina_Controls ----

void Stamina_Controls::Start() {
    if (player_stamina) player_stamina->SetFillAmount(1.f);
    change_staminarate = true;
    anim = GetComponent<engine::Animator>();
}

void Stamina_Controls::Update() {
    engine::Image* bar = player_stamina.get();
    if (!bar) return;
    const float fill = bar->fillAmount();
    if (fill < 0.f || fill > 1.f) return;
    // Recharging is six times as fast as draining: from 1 down to 0.1 takes about 180 frames, and
    // back up about 30.
    if (change_staminarate) {
        bar->SetFillAmount(fill + 0.03f);
        return;
    }
    bar->SetFillAmount(fill - 0.005f);
    if (bar->fillAmount() <= 0.1f) endstaminadecreasing_effects();
}

void Stamina_Controls::endstaminadecreasing_effects() {
    Show(staminatext.get(), true);
    FlyBehaviour* fly = GetComponent<FlyBehaviour>();
    // The flight component may sit on another object, so its shared instance is the fallback.
    if (!fly) fly = FlyBehaviour::instance.get();
    if (fly) fly->flybtndown();
    // Set after the call into flight, so the bar recharges whatever that call did to the flag. It
    // also keeps Update from coming here again on the next frame.
    change_staminarate = true;
    Invoke("off_staminatext", 3.f);
}

void Stamina_Controls::off_staminatext() {
    Show(staminatext.get(), false);
}

// Clears the animator's flag alone; the stamina direction stays as it is.
void Stamina_Controls::falseflyanim() {
    if (anim) anim->SetBool("flymode", false);
}

REFLECT(ChosenHeroColours, fields(colors, roles))
REFLECT(EffectEvent, fields(effect), methods(PlayEffect, StopEffect))
REFLECT(HulkTransformManager,
        fields(player_transformbar, simplehulk, bighulk, bigpanther, bigantman, bighulk123,
               transformbtn, transformbtnpan, transformbtnant, transformbtnhulk, smipleavatar,
               bigavatar, bigavatarpanther, bigavatarantman, bigavatarhulk),
        methods(playertransformbighulk, onlargeplayer, playertransformation, onsmallplayer))
REFLECT(Stamina_Controls, fields(player_stamina, staminatext, change_staminarate),
        methods(endstaminadecreasing_effects, off_staminatext, falseflyanim))
REFLECT_STATIC(HulkTransformManager, isHulk)

}  // namespace game
