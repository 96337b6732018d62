/*
 * Remembers a safe position and moves the hero back to it from below the kill plane. Until play
 * begins Update may still move that position; from then on only a reached checkpoint does.
 */
#include "game/combat/fall_reset.h"

#include "game/mission/level_flow.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace game {

void FallReset::Start() {
    safe_ = transform()->position();
    checkpoints_ = CheckPoint::reached.Add([this](const engine::GameObject& checkpoint) {
        safe_ = checkpoint.transform()->position();
        safeName_ = fmt::format("checkpoint '{}'", checkpoint.name);
        // Ends the start-point tracking, so Update cannot overwrite the checkpoint.
        playing_ = true;
    });
}

void FallReset::Update() {
    const glm::vec3 p = transform()->position();
    if (!playing_) {
        const bool held = engine::Time::timeScale() <= 0.f;
        if (held || firstFrame_) safe_ = p;
        // Play begins at the first frame with a running clock after a held one.
        if (held)
            held_ = true;
        else if (held_)
            playing_ = true;
    }
    firstFrame_ = false;
    if (p.y < killPlaneY) PutBack();
}

void FallReset::PutBack() {
    engine::Debug::Log(fmt::format(
        "FallReset: the hero fell below {:.1f} m and is back at {} ({:.1f}, {:.1f}, {:.1f})",
        killPlaneY, safeName_, safe_.x, safe_.y, safe_.z));
    transform()->SetPosition(safe_);
    // Without this the body would keep its falling speed after the move.
    if (auto* body = GetComponent<engine::Rigidbody>()) {
        body->SetVelocity(glm::vec3(0.f));
        body->SetAngularVelocity(glm::vec3(0.f));
    }
}

REFLECT(FallReset, fields(killPlaneY))

}  // namespace game
