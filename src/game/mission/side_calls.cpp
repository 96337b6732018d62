#include "game/mission/side_calls.h"

#include <set>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace game {
namespace {

engine::Component* Find(const engine::GameObject* g, const std::string& typeName) {
    if (!g) return nullptr;
    const engine::TypeInfo* t = engine::Registry::Get().Find(typeName);
    return t ? g->GetComponent(*t) : nullptr;
}

void CallOn(engine::GameObject* g, const std::string& typeName, const char* method,
            const engine::Arg& arg = {}) {
    engine::Component* c = Find(g, typeName);
    if (!c) return;
    const engine::MethodInfo* m = c->type() ? c->type()->FindMethod(method) : nullptr;
    if (!m || !m->Invoke(c, arg)) {
        // Once per operation: a layer with other names would otherwise flood the log.
        static std::set<std::pair<std::string, std::string>> told;
        if (told.insert({typeName, method}).second)
            engine::Debug::LogWarning(fmt::format("{} has no operation {}({})", typeName, method,
                                                  engine::ArgToString(arg)));
    }
}

}  // namespace

std::string SideCalls::audioType = "AudioSource";
std::string SideCalls::animatorType = "Animator";

bool HasAudioSource(const engine::GameObject* g) {
    return Find(g, SideCalls::audioType) != nullptr;
}
void AudioPlay(engine::GameObject* g) {
    CallOn(g, SideCalls::audioType, "Play");
}
void AudioStop(engine::GameObject* g) {
    CallOn(g, SideCalls::audioType, "Stop");
}
void AudioPlayOneShot(engine::GameObject* g, const std::string& clip) {
    CallOn(g, SideCalls::audioType, "PlayOneShot", clip);
}
void AudioSetLoop(engine::GameObject* g, bool loop) {
    CallOn(g, SideCalls::audioType, "SetLoop", loop);
}
void AudioSetEnabled(engine::GameObject* g, bool enabled) {
    if (auto* b = dynamic_cast<engine::Behaviour*>(Find(g, SideCalls::audioType)))
        b->SetEnabled(enabled);
}
void AnimatorSetTrigger(engine::GameObject* g, const std::string& trigger) {
    CallOn(g, SideCalls::animatorType, "SetTrigger", trigger);
}

engine::GameObject* MainCamera() {
    return engine::GameObject::FindWithTag("MainCamera");
}

}  // namespace game
