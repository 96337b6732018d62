// The pilot in the gang fights: the arena's play button and result dialogs, then the fight
// itself through the controls value as a player would hold the keys, keeping just beyond the
// gangster's reach and striking from there.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "app/pilot.h"
#include "frontend/global_scripts.h"
#include "game/arena/arena_play.h"
#include "game/combat/fighter.h"
#include "game/combat/fighter_enemy.h"
#include "game/mission/game_dialogs.h"
#include "game/mission/game_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace app {

using engine::GameObject;

namespace {

constexpr glm::vec3 kUp{0.f, 1.f, 0.f};
// Centre to centre: the fighter's punches and kicks land up to about 1.34, the gangster's up
// to about 1.22. The pilot keeps inside the band between the two.
constexpr float kNear = 1.23f, kFar = 1.32f;
// A fight has no clock: long enough for three gangsters and the dialogs between.
constexpr double kFightLimit = 300.0;
// The attacks it strikes with from the band: the jab, the kick and the high kick.
constexpr int kAttacks[] = {0, 3, 4};

bool Shown(const GameObject* g) {
    return g && g->activeInHierarchy();
}

float FlatDistance(glm::vec3 a, glm::vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Up and fighting: in the ring with bar left.
bool Standing(const GameObject* g) {
    const auto* e = g ? g->GetComponent<game::FighterEnemy>() : nullptr;
    return Shown(g) && e && e->enabled() && e->enemyHealthAmount > 0.f;
}

GameObject* StandingGangster(glm::vec3 from) {
    GameObject* nearest = nullptr;
    float best = 1e30f;
    for (GameObject* e : GameObject::FindGameObjectsWithTag("Enemy"))
        if (const float d = FlatDistance(e->transform()->position(), from);
            Standing(e) && d < best) {
            best = d;
            nearest = e;
        }
    return nearest;
}

bool InState(const engine::Animator* a, const char* state) {
    return a && !a->IsInTransition(0) && a->GetCurrentAnimatorStateInfo(0).IsName(state);
}

}  // namespace

void Pilot::Arena() {
    game::GameDialogs_LS3* dialogs = game::GameDialogs_LS3::instance.get();
    game::GameManager_LS3* gm = game::GameManager_LS3::instance.get();
    if (!dialogs || !gm) return;
    if (finishedAt_ >= 0) {
        // The result is up: on, as a player would (Next after a win), then stop.
        if (world_.clock.unscaledTime - finishedAt_ > 1.0) {
            done_ = true;
            return;
        }
        const bool won = outcome_ == Outcome::Won;
        GameObject* panel = won ? dialogs->successPanel.get() : dialogs->failedPanel.get();
        if (engine::Transform* b =
                panel ? panel->transform()->Find(won ? "NextButton" : "MainButton") : nullptr)
            (void)Click(b->gameObject());
        return;
    }
    if (Shown(dialogs->successPanel.get())) return Finish(Outcome::Won);
    if (Shown(dialogs->failedPanel.get())) return Finish(Outcome::Lost);
    if (!playing_) {
        if (Shown(gm->PlayButton.get())) {
            pressedPlay_ = Click(gm->PlayButton.get()) || pressedPlay_;
            return;
        }
        if (!pressedPlay_ || world_.clock.timeScale == 0.f) return;
        playing_ = true;
        playStart_ = GameTime();
        const double until = world_.clock.unscaledTime + kFightLimit;
        timeLimit_ = timeLimit_ < 0 ? until : std::min(timeLimit_, until);
        nextClockLine_ = 1e18;  // no clock to read out
        Say(fmt::format("play pressed, gang fight {}", frontend::GlobalScripts::CurrLevelIndex));
    }
    if (world_.clock.timeScale == 0.f) return;
    GameObject* fighter = GameObject::FindWithTag("Player");
    if (!fighter) return;
    ArenaReport();
    ArenaFight(fighter);
}

void Pilot::ArenaReport() {
    const double t = GameTime() - playStart_;
    for (GameObject* e : GameObject::FindGameObjectsWithTag("Enemy"))
        if (Standing(e)) {
            const engine::Handle h = e->handle();
            if (living_.try_emplace({h.index, h.generation}, h, e->name).second)
                Say(fmt::format("gangster {} in the ring at {:.1f} s", e->name, t));
        }
    for (auto it = living_.begin(); it != living_.end();) {
        auto* e = dynamic_cast<GameObject*>(engine::Object::Resolve(it->second.first));
        if (e && Standing(e)) {
            ++it;
            continue;
        }
        Say(fmt::format("kill {} at {:.1f} s", it->second.second, t));
        it = living_.erase(it);
    }
    if (const GameObject* bar = GameObject::Find("Player1Life (1)"))
        if (const auto* image = bar->GetComponent<engine::Image>();
            image && std::fabs(image->fillAmount() - reportedBar_) > 1e-4f) {
            reportedBar_ = image->fillAmount();
            Say(fmt::format("fighter health {:.2f} at {:.1f} s", reportedBar_, t));
        }
}

void Pilot::ArenaSteer(GameObject* fighter, glm::vec3 direction, float amount) {
    const auto* controls = fighter->GetComponent<game::FighterControls>();
    const glm::vec3 d = engine::FlatDirection(direction);
    if (!controls || d == glm::vec3(0.f)) return;
    const glm::vec3 fwd = controls->ViewForward();
    const glm::vec3 right = glm::cross(kUp, fwd);
    next_.move = glm::vec2(glm::dot(d, right), glm::dot(d, fwd)) * amount;
}

void Pilot::ArenaFight(GameObject* fighter) {
    const glm::vec3 me = fighter->transform()->position();
    GameObject* gangster = StandingGangster(me);
    if (!gangster) return;  // the next one comes in once the last has gone
    const glm::vec3 there = gangster->transform()->position();
    const float dist = FlatDistance(me, there);
    const engine::Animator* anim = game::AnimatorOf(fighter);
    const engine::Animator* theirs = game::AnimatorOf(gangster);
    const auto* enemy = gangster->GetComponent<game::FighterEnemy>();
    // Its blow is on the way while it plays an attack with the strike window still open.
    const bool incoming = theirs && theirs->GetCurrentAnimatorStateInfo(0).IsTag("HitTag") &&
                          enemy && enemy->hitBoxCollisionActiveTime >= 0.4f;

    // Backing off goes a little round towards the middle of the ring, away from the ropes.
    const glm::vec3 away = engine::FlatDirection(me - there);
    const glm::vec3 middle =
        engine::FlatDirection(-me) * std::min(1.f, glm::length(glm::vec2(me.x, me.z)) / 3.f);
    if (incoming && dist < kFar + 0.2f)
        ArenaSteer(fighter, away + middle, 1.f);
    else if (dist > kFar)
        ArenaSteer(fighter, there - me, dist > 2.f ? 1.f : 0.5f);
    else if (dist < kNear)
        ArenaSteer(fighter, away + middle * 0.6f, 0.8f);

    if (dist <= kFar + 0.02f && dist > 0.75f && InState(anim, "Idle") && !incoming) {
        next_.attack[static_cast<size_t>(kAttacks[nextAttack_])].pressed = true;
        nextAttack_ = (nextAttack_ + 1) % static_cast<int>(std::size(kAttacks));
    }
}

}  // namespace app
