#pragma once
// Explosions: the blast that damages and flings what lies in its radius (`MyExplosion`), the
// level's explosion controller on the "GameController" object that plays the pickup and car
// explosions (`Explosion_G_Controllers`), and the pickup that blows up when the hero touches it
// (`GenomeCollisionDetector`).

#include <glm/vec3.hpp>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/game_object.h"

namespace props {

enum class forceDirections { Forward = 0, Up = 1, Forward_Up = 2 };

class MyExplosion : public engine::Behaviour {
  public:
    glm::vec3 CenterOffset{0.f};
    float ExplosionDelay = 0.f;
    float Radius = 5.f;
    int DetectLayer = -1;  // layer mask of what it hits
    float pushForce = 1000.f;
    forceDirections forceDirection = forceDirections::Forward;

    static constexpr int kDamage = 25;
    static constexpr float kTorque = 200.f;
    static constexpr float kPartLifetime = 5.f;

    void Awake() override;
    void Exlode();

    // How much of the push a point `distance` from the centre gets: 1 at the centre, 0 at the
    // radius and beyond.
    static float Falloff(float distance, float radius);
};

class Explosion_G_Controllers : public engine::Behaviour {
  public:
    // [0] pickup explosion, [1] car explosion (templates).
    std::vector<engine::Ref<engine::GameObject>> explosionparticles;
    engine::AudioClipRef explosion;
    engine::AudioClipRef explosioncar;

    static constexpr float kVolume = 0.4f;
    static constexpr float kCarImpulse = 20000.f;

    // The one on the "GameController" object, or nullptr.
    static Explosion_G_Controllers* OfLevel();

    void onExplosiongenome(engine::GameObject* pickup);
    void onExplosionCar(engine::GameObject* player, engine::GameObject* car);

  private:
    void Play(const engine::AudioClipRef& clip) const;
    void Effect(size_t index, const engine::GameObject* at) const;
};

// An effect copy (a flash, a burst) that removes itself `lifetime` seconds after it appears.
class EffectLifetime : public engine::Behaviour {
  public:
    float lifetime = 1.f;
    void Start() override;
};

class GenomeCollisionDetector : public engine::Behaviour {
  public:
    void OnCollisionEnter(const engine::Collision& c) override;
    void OnTriggerEnter(engine::Collider* other) override;
    void off_thisgameobject();

  private:
    void Touched(const engine::GameObject* other);
};

}  // namespace props
