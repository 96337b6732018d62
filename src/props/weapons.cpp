/*
 * A launcher copies its template at the muzzle and gives the copy its speed; the projectile then
 * removes itself on impact or when its time runs out. The beam builds its trigger and light in
 * code, and every change of its state goes through Show, which keeps the two in step.
 */
#include "props/weapons.h"

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"

namespace props {

using namespace engine;

void WeaponLauncher::shoot() {
    GameObject* tmpl = projectile.get();
    if (!tmpl) {
        // shoot may be called over and over, so the missing template is reported just once.
        if (!warned_)
            Debug::LogWarning(
                fmt::format("'{}': WeaponLauncher has no projectile to fire", transform()->path()));
        warned_ = true;
        return;
    }
    const double now = Time::time();
    // lastShot_ starts far in the past, so the first shot is never held back. At a rate of 0.25, a
    // shot at 10.0 blocks one at 10.2 and allows one at 10.25.
    if (now - lastShot_ < fireRate) return;
    // Taken before the copy is made, so a failed copy also uses up the interval, though shotsFired
    // doesn't count it.
    lastShot_ = now;
    Transform* from = muzzle ? muzzle.get() : transform();
    GameObject* shot = Instantiate(tmpl, from->position(), from->rotation());
    if (!shot) return;
    ++shotsFired;
    if (auto* body = shot->GetComponent<Rigidbody>()) body->SetVelocity(from->forward() * speed);
}

void Projectile::Start() {
    Destroy(gameObject(), lifetime);
}

void Projectile::OnCollisionEnter(const Collision&) {
    Destroy(gameObject());
}

void LaserBeam::Awake() {
    auto* box = GetComponent<BoxCollider>();
    if (!box) box = gameObject()->AddComponent<BoxCollider>();
    box->SetIsTrigger(true);
    // Shifted by half the length so the box starts at the object: length 6 covers z from 0 to 6.
    box->SetCenter({0.f, 0.f, length * 0.5f});
    box->SetSize({width, width, length});
    // The beam's light: a thin red box along the trigger, lit from within.
    GameObject* beam = GameObject::Create("Beam", gameObject()->scene());
    beam->transform()->SetParent(transform(), false);
    beam->transform()->SetLocalPosition({0.f, 0.f, length * 0.5f});
    beam->transform()->SetLocalScale({width, width, length});
    auto* mesh = beam->AddComponent<MeshRenderer>();
    mesh->material.color = {1.f, 0.1f, 0.1f, 1.f};
    auto* light = beam->AddComponent<Light>();
    light->lightType = LightType::Point;
    light->color = {1.f, 0.2f, 0.2f, 1.f};
    light->intensity = 0.6f;
    light->range = length * 0.5f;
    beam_ = beam;
    // Must come last, since Show needs beam_. lit_ starts true to match the newly built beam, so
    // only a beam without autoFire changes here.
    Show(autoFire);
}

void LaserBeam::Update() {
    Show(autoFire || Time::time() < shotEnd_);
}

void LaserBeam::SetAutoFire(bool on) {
    autoFire = on;
    // Turning steady fire off doesn't cut short a shot still burning.
    Show(autoFire || Time::time() < shotEnd_);
}

void LaserBeam::Fire() {
    ++shots;
    shotEnd_ = Time::time() + shotTime;
    if (auto* sound = GetComponent<AudioSource>()) sound->Play();
    Show(true);
}

void LaserBeam::Show(bool lit) {
    if (lit == lit_) return;
    lit_ = lit;
    if (GameObject* b = beam_.get()) b->SetActive(lit);
    // The trigger goes off with the light, so a dark beam can't be touched.
    if (auto* box = GetComponent<BoxCollider>()) box->SetEnabled(lit);
}

void LaserBeam::OnTriggerEnter(Collider* other) {
    if (touched || !other || !other->CompareTag("Player")) return;
    // Set before the event, so handlers can't cause a second one.
    touched = true;
    onTouch.Invoke();
}

REFLECT(WeaponLauncher, fields(projectile, muzzle, speed, fireRate, shotsFired), methods(shoot))
REFLECT(Projectile, fields(lifetime))
REFLECT(LaserBeam, fields(length, width, onTouch, touched, autoFire, shotTime, shots),
        methods(SetAutoFire, Fire))

}  // namespace props
