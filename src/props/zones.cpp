/*
 * Trigger zones react only to colliders tagged "Player" and pass the event on: to a static flag,
 * to a hook that gets the GameController object, or straight to a camera's far plane. Without a
 * controller the hooks are skipped and a warning is logged.
 */
#include "props/zones.h"

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "props/prop_hooks.h"

namespace props {

using namespace engine;

namespace {

// The mission's controller object, or nullptr with one line naming who looked.
GameObject* Controller(const Behaviour* who) {
    GameObject* g = GameObject::FindWithTag("GameController");
    if (!g)
        Debug::LogWarning(
            fmt::format("'{}': no object tagged GameController", who->transform()->path()));
    return g;
}

}  // namespace

bool IsPlayer(const Collider* other) {
    return other && other->CompareTag("Player");
}

// One flag serves all these zones, so the latest enter or exit decides its value.
bool Firechecker::Firecheck = false;

void Firechecker::OnTriggerEnter(Collider* other) {
    if (IsPlayer(other)) Firecheck = true;
}

void Firechecker::OnTriggerExit(Collider* other) {
    if (IsPlayer(other)) Firecheck = false;
}

void DestinationPicker::OnTriggerEnter(Collider* other) {
    if (!IsPlayer(other)) return;
    if (GameObject* g = Controller(this)) PropHooks::rescueDestinationReached.Run(*g);
    // The zone works once, and is switched off even if no controller was found.
    gameObject()->SetActive(false);
    Debug::Log("player");
}

void Textshower::Show() {
    // The zone stays active, so each new entry shows the text again.
    if (GameObject* g = Controller(this)) PropHooks::objectiveTextShown.Run(*g, Text);
}

void Textshower::OnTriggerEnter(Collider* other) {
    if (IsPlayer(other)) Show();
}

void Textshower::OnCollisionEnter(const Collision& c) {
    if (IsPlayer(c.collider)) Show();
}

void camracontrol::OnTriggerEnter(Collider* other) {
    if (!IsPlayer(other)) return;
    GameObject* g = Camra.get();
    auto* cam = g ? g->GetComponent<Camera>() : nullptr;
    if (!cam) return;
    // If both flags are set, outer wins because it is applied last; with neither, the far plane
    // stays as it was.
    if (inner) cam->farClipPlane = kInnerFar;
    if (outer) cam->farClipPlane = kOuterFar;
}

REFLECT(Firechecker)
REFLECT_STATIC(Firechecker, Firecheck)
REFLECT(DestinationPicker)
REFLECT(Textshower, fields(Text))
REFLECT(camracontrol, fields(inner, outer, Camra))

}  // namespace props
