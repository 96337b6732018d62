/*
 * Animates lights and materials over time. The light runs as a coroutine started in Awake, while
 * the two material effects work from the global time in Update, so they keep no progress of their
 * own. A component that lacks what it needs skips its work and logs one warning.
 */
#include "props/decoration.h"

#include <cmath>
#include <glm/common.hpp>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "props/motion.h"

namespace props {

using namespace engine;

namespace {

// `warned` belongs to the component and is not reset here, so a fault present every frame is
// logged once.
void WarnOnce(const Behaviour* b, bool& warned, std::string_view what) {
    if (warned) return;
    warned = true;
    Debug::LogWarning(fmt::format("'{}': {}", b->transform()->path(), what));
}

}  // namespace

// ---- FlickeringLightBlink ----

void FlickeringLightBlink::Awake() {
    (void)StartCoroutine(Blink());
}

Routine FlickeringLightBlink::Blink() {
    // Checked once per two-second cycle. Clearing it lets the cycle finish and ends the coroutine;
    // setting it again does not restart it.
    while (flickering) {
        co_await WaitForSeconds(1.f);
        if (auto* light = GetComponent<Light>()) light->intensity += kStep;
        co_await WaitForSeconds(1.f);
        // The light is looked up again after each wait, as it may have been removed meanwhile.
        if (auto* light = GetComponent<Light>()) light->intensity = 0.f;
    }
}

// ---- AnimatedMaterial ----

void AnimatedMaterial::Awake() {
    if (!MaterialToAnimate) MaterialToAnimate = GetComponent<MeshRenderer>();
}

void AnimatedMaterial::Update() {
    MeshRenderer* r = MaterialToAnimate.get();
    if (!r) return WarnOnce(this, warned_, "AnimatedMaterial has no MaterialToAnimate");
    if (colCount <= 0 || rowCount <= 0 || totalCells <= 0)
        return WarnOnce(this, warned_,
                        "AnimatedMaterial needs colCount, rowCount and totalCells above 0");
    // On a 4 × 4 sheet with 16 cells at 10 fps, time 0.65 gives index 6, so column 2, row 1 and
    // offset (0.5, 0.5). Rows count down from the top, hence the subtraction from 1.
    const int index = static_cast<int>(std::floor(fps * Time::time())) % totalCells;
    const glm::vec2 size(1.f / static_cast<float>(colCount), 1.f / static_cast<float>(rowCount));
    const int column = index % colCount;
    const int row = index / colCount;
    const glm::vec2 offset(static_cast<float>(column + colNumber) * size.x,
                           1.f - size.y - static_cast<float>(row + rowNumber) * size.y);
    r->material.SetTextureOffset("_MainTex", offset);
    r->material.SetTextureScale("_MainTex", size);
}

// ---- Change_Color ----

void Change_Color::Update() {
    if (!isDestroy) return;
    auto* r = GetComponent<MeshRenderer>();
    // A renderer here holds one material.
    if (!r || materialIndex != 0)
        return WarnOnce(this, warned_,
                        fmt::format("Change_Color has no material {}", materialIndex));
    // Mixes from the current colour, so the steps add up and the starting colour is not kept.
    r->material.color =
        glm::mix(r->material.color, DestroyedColor, PingPong(Time::time(), 1.f) * kRate);
}

REFLECT_AS(FlickeringLightBlink, "Flickering light Blink", fields(flickering), methods(Blink))
REFLECT(AnimatedMaterial,
        fields(MaterialToAnimate, colCount, rowCount, rowNumber, colNumber, totalCells, fps))
REFLECT(Change_Color, fields(materialIndex, DestroyedColor, isDestroy), methods(SetDestroyed))

}  // namespace props
