#include "game/combat/health_display.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "game/combat/health.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/render/components.h"

namespace game {

// ---- LowHealthWarning ----

void LowHealthWarning::Start() {
    if (engine::Image* b = bar.get()) own_ = b->color;
    if (!GetComponent<HealthManager>())
        engine::Debug::LogWarning(fmt::format(
            "LowHealthWarning on {}: no HealthManager on the object", transform()->path()));
    if (engine::GameObject* w = warning.get()) w->SetActive(false);
}

void LowHealthWarning::Update() {
    const HealthManager* health = GetComponent<HealthManager>();
    if (!health || health->HP <= 0) return;
    // As the bar shows it, so the warning and the bar agree at the edge.
    const bool low = static_cast<float>(health->hp) / static_cast<float>(health->HP) < threshold;
    if (low != on_) {
        on_ = low;
        if (engine::GameObject* w = warning.get()) w->SetActive(low);
        if (!low)
            if (engine::Image* b = bar.get()) b->color = own_;
    }
    if (!low) return;
    if (engine::Image* b = bar.get()) {
        // Between the warning colour and a darker red, on the real clock, so a paused game
        // still shows it.
        const float t = engine::Time::unscaledTime();
        const float k = 0.5f + 0.5f * std::sin(glm::two_pi<float>() * pulseRate * t);
        const engine::Color dark{warnColor.r * 0.45f, warnColor.g * 0.3f, warnColor.b * 0.3f,
                                 warnColor.a};
        b->color = dark + (warnColor - dark) * k;
    }
}

// ---- HeadBar ----

void HeadBar::LateUpdate() {
    if (const engine::Camera* cam = engine::Camera::main())
        transform()->SetRotation(cam->transform()->rotation());
    engine::Image* img = fill.get();
    if (!img) return;
    engine::Transform* t = img->transform();
    const float amount = img->fillAmount();
    glm::vec3 p = t->localPosition();
    glm::vec3 s = t->localScale();
    // Left-aligned: the fill's centre moves left as it shrinks.
    p.x = -0.5f * width * (1.f - amount);
    s.x = std::max(width * amount, 1e-4f);
    t->SetLocalPosition(p);
    t->SetLocalScale(s);
    if (auto* mesh = img->GetComponent<engine::MeshRenderer>()) mesh->SetEnabled(amount > 0.f);
}

REFLECT(LowHealthWarning, fields(bar, warning, threshold, pulseRate, warnColor))
REFLECT(HeadBar, fields(fill, width))

}  // namespace game
