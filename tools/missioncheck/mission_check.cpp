/*
 * Replays each mission's objective list on a built scene, switching objects on and off as the
 * hand-overs do, and asks the navigation mesh for a path from the mission's start to each target.
 * CheckMissions gathers the tracker, controller, hero and active flags in one walk, chooses a
 * start per mission and passes it to Check::Mission, which appends its findings to a shared list.
 * The active flags are the state both work on: Mission leaves them changed and CheckMissions puts
 * them back. The mesh doesn't follow a flag by itself here, so a rebuild has to come between a
 * switch and the next path query.
 */
#include "mission_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "game/mission/level_flow.h"
#include "game/mission/objective_handler.h"
#include "platform/core/reflect.h"
#include "platform/nav/nav_mesh.h"

namespace missioncheck {
namespace {

using engine::GameObject;

void Walk(GameObject* g, const std::function<void(GameObject*)>& f) {
    f(g);
    for (engine::Transform* c : g->transform()->children()) Walk(c->gameObject(), f);
}

const char* TypeName(game::ObjectiveTypes t) {
    switch (t) {
        case game::ObjectiveTypes::Secure:
            return "Secure";
        case game::ObjectiveTypes::Kill:
            return "Kill";
        case game::ObjectiveTypes::Rescue:
            return "Rescue";
    }
    return "?";
}

// The objects a reference-array field of a component names, by the field's name: the mission
// controller is found by its registered type name, so the check needs none of its code.
std::vector<GameObject*> ReferencesOf(const engine::Component* c, const std::string& field) {
    // One slot per array element, so that index i still means mission i to the caller.
    std::vector<GameObject*> out;
    const engine::TypeInfo* t = c->type();
    if (!t) return out;
    for (const engine::FieldInfo* f : t->AllFields()) {
        if (f->name != field) continue;
        const engine::SaveContext outside;
        const engine::json refs = f->write(static_cast<const engine::Object*>(c), outside);
        if (!refs.is_array()) break;
        for (const engine::json& r : refs) {
            GameObject* g = nullptr;
            if (r.is_object() && r.contains("$handle"))
                g = dynamic_cast<GameObject*>(engine::Object::Resolve(
                    {r["$handle"][0].get<uint32_t>(), r["$handle"][1].get<uint32_t>()}));
            // Pushed even when null: dropping an unresolved entry would shift the later ones onto
            // the wrong missions.
            out.push_back(g);
        }
    }
    return out;
}

// Active by its own flag and every parent's.
bool SwitchedOn(const GameObject* g) {
    for (const engine::Transform* t = g->transform(); t; t = t->parent())
        if (!t->gameObject()->activeSelf()) return false;
    return true;
}

std::string Where(glm::vec3 p) {
    return fmt::format("({:.1f}, {:.1f}, {:.1f})", p.x, p.y, p.z);
}

// Holds references to the world and the roots, so both must outlive it.
struct Check {
    engine::World& world;
    const std::vector<GameObject*>& roots;
    engine::NavWorld* nav = engine::NavWorld::Of(world);
    std::vector<Finding> out;

    // Rebuilds on each call because callers switch objects just before asking; an empty path
    // counts as unreachable.
    bool Reachable(glm::vec3 from, glm::vec3 to) {
        nav->RebuildFrom(roots);
        return !nav->FindPath(from, to).empty();
    }

    // Walks the objectives in order, carrying the switched flags from one to the next. The group
    // may be null.
    void Mission(int index, const game::Level& level, glm::vec3 start, GameObject* group) {
        const auto say = [&](int objective, std::string text) {
            std::string head = fmt::format("mission {}", index);
            if (objective >= 0)
                head += fmt::format(", objective {} ({})", objective,
                                    TypeName(level.All[objective].type));
            out.push_back({index, objective, head + ": " + text});
        };
        if (group) group->SetActive(true);
        nav->RebuildFrom(roots);
        // A start off the mesh would make each target look unreachable, so one finding stands for
        // them all.
        if (nav->FindPath(start, start).empty()) {
            say(-1, fmt::format("the start point {} is off the navigation mesh", Where(start)));
            return;
        }
        // Which objective's hand-over deactivates an object: the doors it opens.
        std::map<const GameObject*, int> opensAfter;
        // The last objective is left out, as nothing follows it to hand over to; writing k + 1 <
        // size also keeps an empty list from wrapping below zero. The earliest hand-over wins: a
        // door listed by objectives 1 and 3 is recorded with 1.
        for (size_t k = 0; k + 1 < level.All.size(); ++k)
            for (const game::AssociatedObject& a : level.All[k].AsociatedObjects)
                if (a.DisableOnNext && a.AObject.get() && !opensAfter.count(a.AObject.get()))
                    opensAfter[a.AObject.get()] = static_cast<int>(k);

        for (size_t k = 0; k < level.All.size(); ++k) {
            const int ko = static_cast<int>(k);
            const game::Objective& o = level.All[k];
            // The previous hand-over comes before this objective's own objects are switched on, so
            // an object listed by both ends up active.
            if (k > 0)
                for (const game::AssociatedObject& a : level.All[k - 1].AsociatedObjects)
                    if (a.DisableOnNext && a.AObject.get()) a.AObject->SetActive(false);
            std::vector<GameObject*> targets;
            for (size_t j = 0; j < o.AsociatedObjects.size(); ++j) {
                GameObject* g = o.AsociatedObjects[j].AObject.get();
                if (!g) {
                    say(ko, fmt::format("associated object {} is missing", j));
                    continue;
                }
                // This includes a door the objective opens when done, so it stands shut while the
                // objective's own targets are tested.
                g->SetActive(true);
                // A kill objective's enemies, not what it switches off when done (a spawner).
                const bool enemy =
                    o.type == game::ObjectiveTypes::Kill && !o.AsociatedObjects[j].DisableOnNext;
                if (enemy || g->GetComponent<game::CheckPoint>()) targets.push_back(g);
            }
            if (o.type != game::ObjectiveTypes::Kill && targets.empty() &&
                !o.AsociatedObjects.empty())
                say(ko, "no associated object is a checkpoint, so nothing completes it");
            for (GameObject* g : targets) {
                if (!SwitchedOn(g)) {
                    say(ko, fmt::format("{} stays inactive (a parent is inactive)",
                                        g->transform()->path()));
                    continue;
                }
                const glm::vec3 at = g->transform()->position();
                // Measured from the mission's start, not from the previous objective's target.
                if (Reachable(start, at)) continue;
                // Shut in: by a door that opens only later?
                std::optional<std::pair<const GameObject*, int>> door;
                // Takes away one door at a time, so a target shut in by two doors gets the general
                // message below.
                for (auto& [d, after] : opensAfter) {
                    // Doors from earlier hand-overs are past blocking: for objective 2, one opened
                    // after 1 is skipped, while those opened after 2 or 5 are tried.
                    if (after < ko || !SwitchedOn(d)) continue;
                    auto* dg = const_cast<GameObject*>(d);
                    dg->SetActive(false);
                    const bool through = Reachable(start, at);
                    // Shut again before the next door or target is tried; the mesh catches up at
                    // the next Reachable call.
                    dg->SetActive(true);
                    if (through) {
                        door = {d, after};
                        break;
                    }
                }
                // The door opens only once this objective is done, and its target can't be reached
                // until the door opens.
                if (door && door->second == ko)
                    say(ko, fmt::format("{} lies behind {}, the door it opens",
                                        g->transform()->path(), door->first->transform()->path()));
                else if (door)
                    say(ko, fmt::format("{} lies behind {}, which opens only after objective {}",
                                        g->transform()->path(), door->first->transform()->path(),
                                        door->second));
                else
                    say(ko, fmt::format("{} at {} is not reachable on the navigation mesh from "
                                        "the start point {}",
                                        g->transform()->path(), Where(at), Where(start)));
            }
        }
    }
};

}  // namespace

std::vector<Finding> CheckMissions(engine::World& world, const std::vector<GameObject*>& roots) {
    game::ObjectiveHandler_LS3* tracker = nullptr;
    const engine::Component* controller = nullptr;
    GameObject* hero = nullptr;
    std::vector<std::pair<GameObject*, bool>> flags;
    for (GameObject* r : roots)
        Walk(r, [&](GameObject* g) {
            // Recorded before anything is switched, for restore() to return to.
            flags.emplace_back(g, g->activeSelf());
            if (!tracker) tracker = g->GetComponent<game::ObjectiveHandler_LS3>();
            if (!hero && g->CompareTag("Player")) hero = g;
            for (auto& c : g->components())
                if (!controller && c->type() && c->type()->name == "MissionController_LS3")
                    controller = c.get();
        });
    if (!tracker) return {};

    std::vector<GameObject*> starts, groups;
    if (controller) {
        starts = ReferencesOf(controller, "playerpos");
        groups = ReferencesOf(controller, "Enemyplayer");
    } else {
        // No controller to place the hero: the start points the scene names by mission.
        for (GameObject* r : roots)
            Walk(r, [&](GameObject* g) {
                if (g->name.rfind("playerpos", 0) != 0) return;
                // Drops the nine letters of the prefix: "playerpos3" gives slot 3 and
                // "playerpos07" slot 7, while "playerpos" and "playerpos100" are passed over. The
                // two-digit limit keeps the list to 100 slots at most.
                const std::string n = g->name.substr(9);
                if (n.empty() || n.size() > 2 || !std::all_of(n.begin(), n.end(), ::isdigit))
                    return;
                const size_t i = std::stoul(n);
                // Gaps in the numbering stay null, and a repeated number keeps the object found
                // last.
                if (starts.size() <= i) starts.resize(i + 1, nullptr);
                starts[i] = g;
            });
    }
    Check check{world, roots};
    const auto restore = [&] {
        for (auto& [g, on] : flags) g->SetActive(on);
    };
    for (size_t i = 0; i < tracker->AllObjectives.size(); ++i) {
        const int mi = static_cast<int>(i);
        glm::vec3 start{0.f};
        if (i < starts.size() && starts[i]) {
            start = starts[i]->transform()->position();
        } else if (controller) {
            // With a controller, a missing start is a finding; the hero's own position is used
            // only in scenes without one.
            check.out.push_back({mi, -1, fmt::format("mission {}: no start point", i)});
            continue;
        } else if (hero) {
            start = hero->transform()->position();
        } else {
            check.out.push_back({mi, -1, fmt::format("mission {}: no hero to start from", i)});
            continue;
        }
        // There may be fewer groups than missions, or none without a controller.
        GameObject* group = i < groups.size() ? groups[i] : nullptr;
        check.Mission(mi, tracker->AllObjectives[i], start, group);
        // Needed even after an early return from Mission, or the next mission would begin with
        // this one's group and doors already switched.
        restore();
    }
    // restore() changes only flags, so this brings the world's mesh back in line with them.
    check.nav->RebuildFrom(roots);
    return check.out;
}

}  // namespace missioncheck
