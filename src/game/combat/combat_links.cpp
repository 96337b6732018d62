#include "game/combat/combat_links.h"

#include <string_view>
#include <variant>

#include "platform/core/reflect.h"

namespace game {
namespace {

// A reflected static by name (a map look-up: links are read at hits and physics steps only).
engine::StaticInfo* Static(std::string_view name) {
    return engine::Registry::Get().FindStatic(name);
}

bool ReadFlag(engine::StaticInfo* s) {
    if (!s) return false;
    const engine::Arg v = s->get();
    const bool* b = std::get_if<bool>(&v);
    return b && *b;
}

}  // namespace

bool CombatLinks::HeroInBigForm() {
    if (heroInBigForm) return heroInBigForm();
    return ReadFlag(Static("HulkTransformManager.isHulk"));
}

bool CombatLinks::HeroKicking() {
    if (heroKicking) return heroKicking();
    return ReadFlag(Static("BasicBehaviour.kick_mode"));
}

void CombatLinks::SetChaseCanMove(bool v) {
    if (chaseCanMove) {
        *chaseCanMove = v;
        return;
    }
    if (engine::StaticInfo* s = Static("NavMeshMovement.canMove")) (void)s->set(engine::Arg(v));
}

}  // namespace game
