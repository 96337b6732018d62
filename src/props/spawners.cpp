/*
 * The spawner drops scaled copies of a template on a timer, held back by the number of tagged
 * enemies. A walker sends its agent to a mark that trails the target, and switches between walking
 * and standing by the distance measured in the previous physics step. All walkers obey one static
 * flag, while pausing also stops the caller's own agent.
 */
#include "props/spawners.h"

#include <glm/geometric.hpp>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/render/components.h"

namespace props {

using namespace engine;

// ---- Spawner ----

void Spawner::Awake() {
    if (auto* r = GetComponent<MeshRenderer>()) r->SetEnabled(false);
}

void Spawner::Update() {
    const GameObject* tmpl = ObjectSpawn.get();
    if (!tmpl) return;
    const float now = Time::time();
    if (now < timeSpawnTemp + TimeSpawn) return;
    // The timer isn't restarted while the level is full, so a new copy comes on the first frame
    // the count drops. An ObjectCount of 0 blocks spawning altogether.
    if (static_cast<float>(GameObject::FindGameObjectsWithTag("Enemy").size()) >= ObjectCount)
        return;
    const glm::vec3 offset(static_cast<float>(Random::Range(-Radiun, Radiun)), kHeight,
                           static_cast<float>(Random::Range(-Radiun, Radiun)));
    GameObject* copy =
        Instantiate(tmpl, transform()->position() + offset, glm::quat(1.f, 0.f, 0.f, 0.f));
    // One random number scales all three axes, from 5 to 19, replacing the template's own scale.
    if (copy)
        copy->transform()->SetLocalScale(
            glm::vec3(static_cast<float>(Random::Range(kMinScale, kMaxScale))));
    timeSpawnTemp = now;
}

// ---- NavMeshMovement ----

bool NavMeshMovement::canMove = true;

void NavMeshMovement::Awake() {
    agentDestination = transform()->Find("ReferenceMovingPoint");
    agent = GetComponent<NavMeshAgent>();
    anim_ = GetComponentInChildren<Animator>();
    if (!agentDestination || !agent)
        Debug::LogWarning(fmt::format("'{}': NavMeshMovement has no {}", transform()->path(),
                                      agent ? "child 'ReferenceMovingPoint'" : "NavMeshAgent"));
    if (agent && agentDestination) (void)agent->SetDestination(agentDestination->position());
    // The flag is shared, so creating any walker lets all of them walk again after an earlier
    // pause.
    canMove = true;
}

void NavMeshMovement::FixedUpdate() {
    NavMeshAgent* a = agent.get();
    Transform* mark = agentDestination.get();
    const Transform* target = MovingPoints.get();
    if (!a || !mark || !target) return;
    Animator* anim = anim_.get();
    // distance starts at 0, so with a stop distance of 2 the first step stands still and only
    // measures.
    if (distance > stopDistanceCode && canMove) {
        // The agent walks to where the target was a step ago; the mark catches up after.
        (void)a->SetDestination(mark->position());
        mark->SetPosition(target->position());
        if (anim) {
            // The agent moves the object here, so the animation must not move it as well.
            anim->applyRootMotion = false;
            anim->SetFloat("horizontal", 1.f);
        }
    } else {
        a->SetVelocity(glm::vec3(0.f));
        if (anim) {
            anim->applyRootMotion = true;
            anim->SetFloat("horizontal", 0.f);
        }
    }
    // Measured in both branches; otherwise a standing walker would never notice its target
    // leaving.
    distance = glm::distance(transform()->position(), target->position());
}

void NavMeshMovement::gettarget(GameObject* target) {
    // A null target clears the reference, and FixedUpdate then returns before giving the agent new
    // orders.
    MovingPoints = target ? target->transform() : nullptr;
}

void NavMeshMovement::PauseMovement() {
    if (NavMeshAgent* a = agent.get()) a->Stop();
    // Other walkers see this in their next FixedUpdate and have their velocity zeroed; their
    // agents aren't stopped.
    canMove = false;
}

void NavMeshMovement::ResumeMovement() {
    if (NavMeshAgent* a = agent.get()) a->Resume();
    canMove = true;
}

// ---- start ----

void start::Awake() {
    if (const GameObject* env = Env.get())
        (void)Instantiate(env, transform()->position(), transform()->rotation());
}

REFLECT(Spawner, fields(ObjectSpawn, TimeSpawn, ObjectCount, Radiun, timeSpawnTemp))
REFLECT(NavMeshMovement, fields(agent, MovingPoints, agentDestination, stopDistanceCode, distance),
        methods(PauseMovement, ResumeMovement))
REFLECT_STATIC(NavMeshMovement, canMove)
REFLECT(start, fields(Env))

}  // namespace props
