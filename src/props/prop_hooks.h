#pragma once
// What the props ask of the mission, combat and rescue logic above this folder. The
// composition root subscribes at start-up; a hook nobody subscribed to does nothing.

#include <string>

#include "platform/core/hooks.h"

namespace engine {
class GameObject;
}

namespace props {

struct PropHooks {
    // An explosion struck `struck` (the object of a collider in its radius): hit boxes and
    // shooters' health take the blow.
    static inline engine::HookList<engine::GameObject&> explosionStruck;
    // The hero reached a zone that sets the objective line: `text` for the objective tracker on
    // `controller` (the "GameController" object).
    static inline engine::HookList<engine::GameObject&, const std::string&> objectiveTextShown;
    // The hero reached the rescue destination: the rescue logic on `controller` moves on.
    static inline engine::HookList<engine::GameObject&> rescueDestinationReached;
};

}  // namespace props
