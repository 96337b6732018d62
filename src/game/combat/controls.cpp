/*
 * Keeps the controls value, its source and the frame of its last fill in one extension of the
 * world. Current refills when that frame differs from the world's clock, so later readers in the
 * frame share one value. Use resets the mark, so a new source takes effect at the next read, even
 * in mid-frame.
 */
#include "game/combat/controls.h"

#include <memory>

#include "platform/core/world.h"
#include "platform/input/input.h"

namespace game {

namespace {

// Per world, so a test's next world never sees the last one's frame.
class ControlsState : public engine::WorldExtension {
  public:
    explicit ControlsState(engine::World&) {}
    ControlsSource* source = nullptr;
    DeviceControls devices;
    ControlsValue value;
    // The largest value stands for "not filled yet", so frame 0 is filled too.
    uint64_t filledFrame = UINT64_MAX;
};

const bool kRegistered = engine::World::RegisterExtension<ControlsState>(
    [](engine::World& w) { return std::make_unique<ControlsState>(w); });

ControlsState* State() {
    (void)kRegistered;
    engine::World* w = engine::World::currentOrNull();
    return w ? w->Extension<ControlsState>() : nullptr;
}

ControlButton Button(std::string_view name) {
    return {engine::Input::GetButton(name), engine::Input::GetButtonDown(name)};
}

}  // namespace

float ControlsValue::Axis(std::string_view name) const {
    if (name == "Mouse X") return cameraTurn.x;
    if (name == "Mouse Y") return cameraTurn.y;
    if (name == "Horizontal") return move.x;
    if (name == "Vertical") return move.y;
    return 0.f;
}

void DeviceControls::Fill(ControlsValue& out) {
    using engine::Input;
    out.move = {Input::GetAxis("Horizontal"), Input::GetAxis("Vertical")};
    out.cameraTurn = {Input::GetAxis("Mouse X"), Input::GetAxis("Mouse Y")};
    out.run = Input::GetButton("Run");
    out.sprint = Input::GetButton("Sprint");
    out.jump = Button("Jump");
    out.punch = Button("Punch");
    out.kick = Button("Kick");
    out.fly = Button("Fly");
    out.transform = Button("Transform");
    for (size_t i = 0; i < out.attack.size(); ++i)
        out.attack[i] = Button(ControlsValue::kAttackNames[i]);
}

const ControlsValue& HeroControls::Current() {
    // Static, so the returned reference stays valid when there is no world.
    static const ControlsValue kNone;
    ControlsState* s = State();
    if (!s) return kNone;
    const uint64_t frame = engine::World::current().clock.frameCount;
    if (s->filledFrame != frame) {
        // Marked before the fill: a source that reads Current from its own Fill gets the value as
        // it stands instead of recursing.
        s->filledFrame = frame;
        // Cleared first, so whatever a source leaves unset reads as zero, not as last frame's
        // input.
        s->value = {};
        (s->source ? *s->source : static_cast<ControlsSource&>(s->devices)).Fill(s->value);
    }
    return s->value;
}

void HeroControls::Use(ControlsSource* source) {
    if (ControlsState* s = State()) {
        s->source = source;
        s->filledFrame = UINT64_MAX;
    }
}

ControlsSource* HeroControls::source() {
    ControlsState* s = State();
    return s ? s->source : nullptr;
}

}  // namespace game
