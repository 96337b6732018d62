#include "ads/mediation/iron_source_start.h"

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"

namespace ads {

using engine::Debug;

void IronSourceStart::Start() {}

void IronSourceStart::OnApplicationPause(bool paused) {
    Debug::Log(std::string("orrery-script: OnApplicationPause = ") + (paused ? "True" : "False"));
}

void IronSourceStart::Back() {
    engine::SceneManager::LoadScene(2);
}

REFLECT(IronSourceStart, methods(Back))

}  // namespace ads
