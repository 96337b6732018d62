#pragma once
// The weapon and laser effects the armed enemies carry: a launcher that fires copies of a
// projectile template at its own rate limit, the projectile's flight and end, and a laser beam
// drawn as a thin lit box that reports the hero touching it.
//
// A projectile template is a rigid body tagged "Hit" with a collider and a `Projectile`; the
// damage it does is the `damageGiver` it carries, taken by the hit boxes it strikes.

#include <string>

#include "platform/core/events.h"
#include "platform/core/game_object.h"

namespace props {

class WeaponLauncher : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> projectile;  // template
    engine::Ref<engine::Transform> muzzle;  // where shots leave; the launcher's own object if empty
    float speed = 30.f;                     // units per second along the muzzle's forward
    float fireRate = 0.25f;                 // least seconds between two shots
    int shotsFired = 0;

    // Fires one copy of the projectile unless the last shot is more recent than `fireRate`.
    void shoot();

  private:
    double lastShot_ = -1e9;
    bool warned_ = false;
};

class Projectile : public engine::Behaviour {
  public:
    float lifetime = 3.f;  // seconds before an unspent projectile is removed
    void Start() override;
    // Spent on the first thing it strikes (after the hit boxes have taken it in the same step).
    void OnCollisionEnter(const engine::Collision& c) override;
};

// A beam along the object's forward, `length` long: a thin box of light with a trigger of the
// same size. The hero touching it raises `onTouch` once. With `autoFire` the beam burns
// continuously; without, it is dark and each `Fire` lights it for `shotTime` seconds (and plays
// the object's audio source, if any).
class LaserBeam : public engine::Behaviour {
  public:
    float length = 6.f;
    float width = 0.08f;
    engine::Event onTouch;
    bool touched = false;
    bool autoFire = true;
    float shotTime = 0.25f;
    int shots = 0;  // single shots fired

    void Awake() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider* other) override;

    void SetAutoFire(bool on);
    void Fire();
    bool lit() const { return lit_; }

  private:
    void Show(bool lit);
    engine::Ref<engine::GameObject> beam_;
    double shotEnd_ = -1.0;
    bool lit_ = true;
};

}  // namespace props
