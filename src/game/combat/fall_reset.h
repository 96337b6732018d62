#pragma once
// Puts back a hero who falls out of the world. The safe point is where the hero stands when
// play starts (the mission setup has placed it by then: the position is taken while the game
// is held behind the play button, and at the first frame), then each checkpoint that counts.
// Below `killPlaneY` the hero is put there, at rest, with one log line.

#include <glm/vec3.hpp>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/hooks.h"

namespace game {

class FallReset : public engine::Behaviour {
  public:
    float killPlaneY = -10.f;  // world height, some way below the lowest floor

    void Start() override;
    void Update() override;

    glm::vec3 safePoint() const { return safe_; }

  private:
    void PutBack();
    engine::Subscription checkpoints_;
    glm::vec3 safe_{0.f};
    std::string safeName_ = "the start point";
    bool held_ = false;     // the game was held (time scale 0) before play began
    bool playing_ = false;  // play began: the start point stays as it is
    bool firstFrame_ = true;
};

}  // namespace game
