#pragma once
// Health and damage of the story-mission characters (the hero, police, gangsters, monsters).
//
// Damage comes only through contacts: a collision with an object tagged `EnemyTag`, or a hit
// box (`HitBoxEnemy`, a child collider of the character) entered by a striking collider tagged
// "Hit" or struck by a bullet. The striking object carries the amount (`damageGiver`).
//
// The hit sequence, the one place it is written down:
//   1. a hit box takes a contact only when ready; it is then not ready for 1.5 s; a collision
//      of `EnemyTag` on the character takes effect only outside the 1 s `Took` cooldown
//   2. what the picture shows of it (hit_feel.h): a spark where it lands, a shake, and a
//      hit-stop when it fells (hp at or below 0 and no death reported yet)
//   3. the hit looks at `hp` first: at or below 0 the character dies now; otherwise it plays
//      the reaction ("Bodyhit", an enemy's bar shown for 2 s, the collision knock-back)
//   4. then the sound, then the damage: `hp` -= `DamageToGive` and the bar's fill
//   So the blow that empties the bar does not kill; the next hit does. In big form (power mode)
//   an enemy's hit box kills at the first qualifying hit, with the death animation "type" 1.
//
// A death is reported to the mission once per character: `Die` on a character already dead
// plays again but counts no further kill and asks for no further failure dialog.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "game/combat/combat_links.h"
#include "platform/audio/audio.h"
#include "platform/core/game_object.h"

namespace engine {
class Image;
class Animator;
}  // namespace engine

namespace game {

// On striking objects: fists, feet, weapons, bullets.
class damageGiver : public engine::Behaviour {
  public:
    int DamageToGive = 0;
    engine::Ref<engine::GameObject> HitFx;  // template, spawned where a collision hit lands
};

class HealthManager : public engine::Behaviour {
  public:
    engine::Ref<engine::Image> HealthBar;  // optional; its parent is the bar's frame
    std::string EnemyTag;
    int HP = 100;
    int hp = 0;
    std::vector<engine::AudioClipRef> clips;        // trigger hits and damage calls
    std::vector<engine::AudioClipRef> gunhitclips;  // collision hits and deaths
    bool Took = false;

    void Start() override;
    void OnCollisionEnter(const engine::Collision& c) override;

    void ResetTook();
    void OnHit(const engine::Collision& col);  // collision hit
    void OnHit(engine::Collider* col);         // trigger hit
    // Damage calls without a contact, for weapons and effects of the scenes.
    void OnHit();
    void OnHit(int dmg, const engine::GameObject* fx, glm::vec3 pos, glm::quat rot);
    void OnHit(int dmg);
    void off_enemyhealthbar();
    void Die();
    void offthis_obj();

    // The death was reported to the mission (a kill counted or the failure asked for).
    bool deathReported() const { return deathReported_; }

  private:
    engine::Animator* Anim() const;
    void React(bool playBodyhit, bool knockBack);
    void Damage(const engine::GameObject* striker);
    void ShowFill();
    void PlayRandom(const std::vector<engine::AudioClipRef>& from) const;
    bool deathReported_ = false;
};

// On each hit-box collider of a character (a child of it).
class HitBoxEnemy : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> parentobj;  // the character with the HealthManager
    bool resetanim = false;                     // ready

    // The names bullet copies get: only these count through the collision form.
    static bool IsBulletName(std::string_view name);

    void Start() override;
    void OnCollisionEnter(const engine::Collision& c) override;
    void OnTriggerEnter(engine::Collider* other) override;

    void ondamage();
    void onresetcharacterhit();

  private:
    // Takes the hit when ready and starts the cooldown; false when it is not taken.
    bool Take(const engine::GameObject* striker);
    HealthManager* ParentHealth() const;
    bool warnedNoHealth_ = false;
};

}  // namespace game
