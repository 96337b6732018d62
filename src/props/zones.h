#pragma once
// Trigger zones the hero walks into: the fire zone (`Firechecker`), the rescue destination
// (`DestinationPicker`), the objective text zone (`Textshower`) and the camera clip zone
// (`camracontrol`). Each reacts to objects tagged "Player" only.

#include <string>

#include "platform/core/game_object.h"

namespace engine {
class Collider;
}

namespace props {

// Whether a contact is the hero's.
bool IsPlayer(const engine::Collider* other);

class Firechecker : public engine::Behaviour {
  public:
    // The hero stands in a fire zone (one flag for the whole game).
    static bool Firecheck;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
};

class DestinationPicker : public engine::Behaviour {
  public:
    void OnTriggerEnter(engine::Collider* other) override;
};

class Textshower : public engine::Behaviour {
  public:
    std::string Text;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnCollisionEnter(const engine::Collision& c) override;

  private:
    void Show();
};

class camracontrol : public engine::Behaviour {
  public:
    bool inner = false;
    bool outer = false;
    engine::Ref<engine::GameObject> Camra;

    static constexpr float kInnerFar = 50.f;
    static constexpr float kOuterFar = 100.f;

    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace props
