/*
 * A blast waits out its delay, then sweeps a sphere once: each collider found is damaged, offered
 * to the explosionStruck hook and, if it survives that, pushed, after which the blast removes its
 * own object. A pickup touched by the player asks the level's controller for a sound and an
 * effect, and is switched off half a second later. Damage counts health down and raises an event
 * the first time it runs out. Delayed steps are named by strings, so renaming such a method means
 * changing its Invoke call too.
 */
#include "props/explosions.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "props/damageable.h"
#include "props/prop_hooks.h"

namespace props {

using namespace engine;

// ---- MyExplosion ----

float MyExplosion::Falloff(float distance, float radius) {
    // Beyond the radius (a large shape reaching in) nothing is pulled towards the blast.
    if (radius <= 0.f) return 0.f;
    // The share drops linearly: with radius 5, distance 2 gives 0.6, while distance 7 would give
    // -0.4 and is clamped to 0.
    return std::max(0.f, (radius - distance) / radius);
}

void MyExplosion::Awake() {
    Invoke("Exlode", ExplosionDelay);
}

void MyExplosion::Exlode() {
    Transform* self = transform();
    const glm::vec3 centre = self->position() + CenterOffset;
    for (Collider* c : Physics::OverlapSphere(centre, Radius, DetectLayer)) {
        // A hook below may remove what the blast reached.
        Ref<Collider> alive(c);
        GameObject* struck = c->gameObject();
        Transform* ct = c->transform();
        const glm::vec3 at = ct->position();
        // Distance is measured to the collider's origin, not to its nearest surface, so a large
        // shape can be inside the sphere and still get a share of 0.
        const float g = Falloff(glm::distance(at, centre), Radius);
        // Facing the collider flat makes forward the radial push.
        self->LookAt({at.x, self->position().y, at.z});

        // Damage ignores g: whatever the sphere reaches takes the full kDamage, even where the
        // push has faded to nothing.
        if (auto* d = struck->GetComponent<Damageable>()) d->ApplyDamage(kDamage);
        PropHooks::explosionStruck.Run(*struck);
        // struck and ct are plain pointers taken before the hook ran, so nothing below may use
        // them once the collider is gone.
        if (!alive) continue;

        // With pushForce 1000 and g 0.6 the forward push is 600. Forward_Up adds half of the
        // upward push to it, here 300.
        const glm::vec3 forward = self->forward() * g * pushForce;
        const glm::vec3 up = self->up() * g * pushForce;
        glm::vec3 push = forward;
        if (forceDirection == forceDirections::Up) push = up;
        if (forceDirection == forceDirections::Forward_Up) push = forward + up * 0.5f;
        const glm::vec3 torque = ct->forward() * kTorque;

        auto* own = struck->GetComponent<Rigidbody>();
        // Forces don't move a kinematic body, so a part held that way can't simply be pushed like
        // the others.
        if (own && own->isKinematic && struck->CompareTag("Trafficcarparts")) {
            // The part flies off as a loose copy; the car keeps a gap where it was.
            if (GameObject* copy = Instantiate(struck, at, ct->rotation())) {
                if (auto* body = copy->GetComponent<Rigidbody>()) {
                    // This has to come before the force and torque, which a kinematic body would
                    // ignore.
                    body->isKinematic = false;
                    body->AddForce(push);
                    body->AddRelativeTorque(torque);
                }
                Destroy(copy, kPartLifetime);
            }
            struck->SetActive(false);
        }
        // The attached body can belong to a parent of the collider, so this may be a different
        // body from own.
        if (Rigidbody* body = c->attachedRigidbody()) {
            body->AddForce(push);
            body->AddRelativeTorque(torque);
        }
    }
    // The blast's own transform aims every push, so its object goes only after the loop.
    Destroy(gameObject());
}

// ---- Explosion_G_Controllers ----

Explosion_G_Controllers* Explosion_G_Controllers::OfLevel() {
    // A missing object and an object without the component both come back as nullptr, so callers
    // need just one check.
    GameObject* g = GameObject::FindWithTag("GameController");
    return g ? g->GetComponent<Explosion_G_Controllers>() : nullptr;
}

// The sound comes from the main camera's source, so it doesn't depend on the exploding object
// staying active. With no camera or no source it is skipped silently.
void Explosion_G_Controllers::Play(const AudioClipRef& clip) const {
    GameObject* cam = GameObject::FindWithTag("MainCamera");
    if (auto* source = cam ? cam->GetComponent<AudioSource>() : nullptr)
        source->PlayOneShot(clip, kVolume);
}

void Explosion_G_Controllers::Effect(size_t index, const GameObject* at) const {
    // The size is checked before indexing, so a list that is too short and an empty slot both end
    // in the same warning.
    const GameObject* tmpl =
        index < explosionparticles.size() ? explosionparticles[index].get() : nullptr;
    if (!tmpl) {
        Debug::LogWarning(fmt::format("'{}': Explosion_G_Controllers has no explosionparticles[{}]",
                                      transform()->path(), index));
        return;
    }
    (void)Instantiate(tmpl, at->transform()->position(), glm::quat(1.f, 0.f, 0.f, 0.f));
}

void Explosion_G_Controllers::onExplosiongenome(GameObject* pickup) {
    if (!pickup) return;
    Play(explosion);
    Effect(0, pickup);
}

// The car is thrown the way the player faces, not away from the player. A car without a rigid body
// still gets the sound and the effect.
void Explosion_G_Controllers::onExplosionCar(GameObject* player, GameObject* car) {
    if (!player || !car) return;
    Play(explosioncar);
    Effect(1, car);
    if (auto* body = car->GetComponent<Rigidbody>())
        body->AddForce(player->transform()->forward() * kCarImpulse, ForceMode::Impulse);
}

void EffectLifetime::Start() {
    Destroy(gameObject(), lifetime);
}

// ---- GenomeCollisionDetector ----

void GenomeCollisionDetector::Touched(const GameObject* other) {
    if (!other || !other->CompareTag("Player")) return;
    if (auto* controller = Explosion_G_Controllers::OfLevel())
        controller->onExplosiongenome(gameObject());
    else
        Debug::LogWarning(fmt::format("'{}': no Explosion_G_Controllers on the GameController",
                                      transform()->path()));
    // This runs with or without a controller, so the pickup disappears even when no explosion
    // could be played.
    Invoke("off_thisgameobject", 0.5f);
}

void GenomeCollisionDetector::OnCollisionEnter(const Collision& c) {
    Touched(c.gameObject);
}

void GenomeCollisionDetector::OnTriggerEnter(Collider* other) {
    if (other) Touched(other->gameObject());
}

void GenomeCollisionDetector::off_thisgameobject() {
    gameObject()->SetActive(false);
}

// ---- Damageable ----

void Damageable::ApplyDamage(int points) {
    // Health may go below zero. From 50, two hits of 25 reach 0 and raise the event; a third
    // leaves -25 and returns early.
    health -= static_cast<float>(points);
    if (health > 0.f || destroyed_) return;
    // Set before the event, so a handler that deals more damage to this object can't raise it
    // again.
    destroyed_ = true;
    onDestroyed.Invoke();
}

REFLECT_ENUM(forceDirections, Forward, Up, Forward_Up)
REFLECT(MyExplosion,
        fields(CenterOffset, ExplosionDelay, Radius, DetectLayer, pushForce, forceDirection),
        methods(Exlode))
REFLECT(Explosion_G_Controllers, fields(explosionparticles, explosion, explosioncar))
REFLECT(EffectLifetime, fields(lifetime))
REFLECT(GenomeCollisionDetector, methods(off_thisgameobject))
REFLECT(Damageable, fields(health, onDestroyed), methods(ApplyDamage))

}  // namespace props
