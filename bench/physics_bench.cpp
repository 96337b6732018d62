// Costs of the physics layer: a step of a busy scene and sphere queries against it, the
// resting step beside bare Bullet holding the same objects, and unloading a scene of colliders.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "support/temp_dir.h"

using namespace engine;

namespace {

// 50 dynamic bodies with one collider each, 49 static colliders and the ground: 100 colliders.
struct Yard {
    World w;
    std::vector<Rigidbody*> bodies;
    explicit Yard(bool settle) {
        Log::SetEcho(false);
        Random::InitState(3);
        Scene* s = w.CreateScene("yard");
        auto* ground = GameObject::Create("Ground", s)->AddComponent<BoxCollider>();
        ground->SetSize({40, 1, 40});
        ground->transform()->SetPosition({0, -0.5f, 0});
        for (int i = 0; i < 49; ++i) {
            GameObject* g = GameObject::Create("Post" + std::to_string(i), s);
            g->transform()->SetPosition(
                {Random::Range(-15.f, 15.f), 1, Random::Range(-15.f, 15.f)});
            g->AddComponent<BoxCollider>()->SetSize({0.5f, 2, 0.5f});
        }
        for (int i = 0; i < 50; ++i) {
            GameObject* g = GameObject::Create("Body" + std::to_string(i), s);
            g->transform()->SetPosition(
                {Random::Range(-10.f, 10.f), Random::Range(0.5f, 3.f), Random::Range(-10.f, 10.f)});
            if (i % 2)
                g->AddComponent<CapsuleCollider>();
            else
                g->AddComponent<SphereCollider>();
            auto* rb = g->AddComponent<Rigidbody>();
            rb->constraints = RigidbodyConstraints::FreezeRotation;
            bodies.push_back(rb);
        }
        for (int i = 0; i < (settle ? 400 : 50); ++i) w.Step(0.02f);
    }
};

// One physics step (one 0.02 s frame) with every body moving: each is pushed like a walking
// character.
void BM_PhysicsStepMoving(benchmark::State& state) {
    Yard y(false);
    int n = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < y.bodies.size(); ++i) {
            const float a = 0.1f * static_cast<float>(n + static_cast<int>(i));
            y.bodies[i]->AddForce({20.f * std::cos(a), 0, 20.f * std::sin(a)});
        }
        y.w.Step(0.02f);
        ++n;
    }
}
BENCHMARK(BM_PhysicsStepMoving)->Unit(benchmark::kMicrosecond);

// The same scene once everything has come to rest.
void BM_PhysicsStepResting(benchmark::State& state) {
    Yard y(true);
    for (auto _ : state) y.w.Step(0.02f);
}
BENCHMARK(BM_PhysicsStepResting)->Unit(benchmark::kMicrosecond);

// 100 OverlapSphere queries of radius 1 spread over the yard (colliders synchronised before each,
// as a query does).
void BM_OverlapSphere100(benchmark::State& state) {
    Yard y(false);
    std::vector<glm::vec3> at;
    Random::InitState(5);
    for (int i = 0; i < 100; ++i)
        at.push_back({Random::Range(-12.f, 12.f), 1.f, Random::Range(-12.f, 12.f)});
    size_t found = 0;
    for (auto _ : state)
        for (const glm::vec3& p : at) found += Physics::OverlapSphere(p, 1.f).size();
    benchmark::DoNotOptimize(found);
    state.counters["per_query"] = benchmark::Counter(
        100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OverlapSphere100)->Unit(benchmark::kMicrosecond);

// 100 rays of 20 m across the yard.
void BM_Raycast100(benchmark::State& state) {
    Yard y(false);
    int hits = 0;
    for (auto _ : state)
        for (int i = 0; i < 100; ++i) {
            const float a = 0.0628f * static_cast<float>(i);
            RaycastHit hit;
            hits += Physics::Raycast({0, 1, 0}, {std::cos(a), 0, std::sin(a)}, hit, 20.f);
        }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_Raycast100)->Unit(benchmark::kMicrosecond);

// ---- at rest, beside bare Bullet ----
//
// The same objects twice: through the components, and as the Bullet objects the physics world
// makes of them (a compound of one child per body, static colliders as plain collision objects
// put to sleep after their first step, the same thresholds, friction, damping and frozen
// rotation), stepped by a bare btDiscreteDynamicsWorld. Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N and compare medians.

constexpr float kStep = 0.02f;
constexpr int kSettleSteps = 400;

struct Placed {
    enum Kind { Box, Sphere, Capsule } kind;
    glm::vec3 at;
    glm::vec3 size;  // box size
};

// The ground, `posts` posts, and 50 bodies alternating sphere and capsule, all from one seed.
struct Layout {
    std::vector<Placed> statics, bodies;
    explicit Layout(int posts) {
        Random::InitState(3);
        statics.push_back({Placed::Box, {0, -0.5f, 0}, {40, 1, 40}});
        for (int i = 0; i < posts; ++i)
            statics.push_back({Placed::Box,
                               {Random::Range(-15.f, 15.f), 1, Random::Range(-15.f, 15.f)},
                               {0.5f, 2, 0.5f}});
        for (int i = 0; i < 50; ++i)
            bodies.push_back(
                {i % 2 ? Placed::Capsule : Placed::Sphere,
                 {Random::Range(-10.f, 10.f), Random::Range(0.5f, 3.f), Random::Range(-10.f, 10.f)},
                 {}});
    }
};

// N static boxes 2 m apart on a square grid, none touching.
Layout Grid(int n) {
    Layout l(0);
    l.statics.clear();
    l.bodies.clear();
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    for (int i = 0; i < n; ++i)
        l.statics.push_back(
            {Placed::Box,
             {2.f * static_cast<float>(i % side), 0, 2.f * static_cast<float>(i / side)},
             {1, 1, 1}});
    return l;
}

struct Ours {
    World w;
    std::vector<Rigidbody*> bodies;
    explicit Ours(const Layout& l) {
        Log::SetEcho(false);
        Scene* s = w.CreateScene("rest");
        for (const Placed& p : l.statics) {
            GameObject* g = GameObject::Create("Static", s);
            g->transform()->SetPosition(p.at);
            g->AddComponent<BoxCollider>()->SetSize(p.size);
        }
        for (const Placed& p : l.bodies) {
            GameObject* g = GameObject::Create("Body", s);
            g->transform()->SetPosition(p.at);
            if (p.kind == Placed::Capsule)
                g->AddComponent<CapsuleCollider>();
            else
                g->AddComponent<SphereCollider>();
            auto* rb = g->AddComponent<Rigidbody>();
            rb->constraints = RigidbodyConstraints::FreezeRotation;
            bodies.push_back(rb);
        }
    }
    void Step() { PhysicsWorld::Of(w)->Step(kStep); }
    int awake() const {
        return static_cast<int>(std::count_if(bodies.begin(), bodies.end(),
                                              [](Rigidbody* b) { return !b->IsSleeping(); }));
    }
};

struct Bare {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    int steps = 0;

    explicit Bare(const Layout& l) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        auto at = [](glm::vec3 v) {
            return btTransform(btQuaternion::getIdentity(), {v.x, v.y, v.z});
        };
        for (const Placed& p : l.statics) {
            shapes.push_back(
                std::make_unique<btBoxShape>(btVector3(p.size.x, p.size.y, p.size.z) * 0.5f));
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shapes.back().get());
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            o->setFriction(0.6f);
            o->setWorldTransform(at(p.at));
            world.addCollisionObject(o.get());
            statics.push_back(std::move(o));
        }
        // Damping as the physics world turns an angular drag of 0.05 per second into one.
        const float angular = 1.f - std::pow(1.f + 0.05f * kStep, -1.f / kStep);
        for (const Placed& p : l.bodies) {
            if (p.kind == Placed::Capsule)
                shapes.push_back(std::make_unique<btCapsuleShape>(0.5f, 1.f));
            else
                shapes.push_back(std::make_unique<btSphereShape>(0.5f));
            btCollisionShape* child = shapes.back().get();
            auto compound = std::make_unique<btCompoundShape>(true, 4);
            compound->addChildShape(btTransform::getIdentity(), child);
            btVector3 inertia(0, 0, 0);
            compound->calculateLocalInertia(1.f, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, compound.get(), inertia);
            info.m_startWorldTransform = at(p.at);
            info.m_friction = 0.6f;
            auto b = std::make_unique<btRigidBody>(info);
            shapes.push_back(std::move(compound));
            b->setSleepingThresholds(0.1f, 0.1f);
            b->setDamping(0.f, angular);
            b->setAngularFactor(btVector3(0, 0, 0));
            world.addRigidBody(b.get());
            bodies.push_back(std::move(b));
        }
    }
    void Step() {
        world.stepSimulation(kStep, 0, kStep);
        if (++steps == 2)  // as the physics world does: statics sleep once they have been met
            for (auto& o : statics) o->forceActivationState(ISLAND_SLEEPING);
    }
    int awake() const {
        return static_cast<int>(std::count_if(bodies.begin(), bodies.end(), [](const auto& b) {
            return b->getActivationState() != ISLAND_SLEEPING;
        }));
    }
};

template <class World>
void RunResting(benchmark::State& state, const Layout& l, double perCounter) {
    World w(l);
    // Bodies come to rest; static colliders alone are asleep after their second step.
    const int settle = l.bodies.empty() ? 3 : kSettleSteps;
    for (int i = 0; i < settle; ++i) w.Step();
    for (auto _ : state) w.Step();
    state.counters["awake"] = w.awake();
    if (perCounter > 0)
        state.counters["per_collider"] =
            benchmark::Counter(perCounter, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

// One step of 50 bodies at rest among 100 static colliders (the ground and 99 posts).
void BM_RestingStep_Ours(benchmark::State& state) {
    RunResting<Ours>(state, Layout(99), 0);
}
void BM_RestingStep_Bullet(benchmark::State& state) {
    RunResting<Bare>(state, Layout(99), 0);
}
BENCHMARK(BM_RestingStep_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestingStep_Bullet)->Unit(benchmark::kMicrosecond);

// Static colliders that never move: the step's cost per collider, 1k to 100k.
void BM_StaticCollidersStep_Ours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RunResting<Ours>(state, Grid(n), n);
}
void BM_StaticCollidersStep_Bullet(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RunResting<Bare>(state, Grid(n), n);
}
BENCHMARK(BM_StaticCollidersStep_Ours)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StaticCollidersStep_Bullet)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// The same world at rest as whole frames of the world (behaviour passes, the fixed step and
// its physics hook, one step a frame), beside the bare step.
template <class World>
void RunRestingFrames(benchmark::State& state, const Layout& l) {
    World w(l);
    const int settle = l.bodies.empty() ? 3 : kSettleSteps;
    for (int i = 0; i < settle; ++i) w.Frame();
    for (auto _ : state) w.Frame();
    state.counters["awake"] = w.awake();
}

struct OursFrames : Ours {
    using Ours::Ours;
    void Frame() { w.Step(kStep); }
};
struct BareFrames : Bare {
    using Bare::Bare;
    void Frame() { Step(); }
};

void BM_RestingFrame_Ours(benchmark::State& state) {
    RunRestingFrames<OursFrames>(state, Layout(99));
}
void BM_RestingFrame_Bullet(benchmark::State& state) {
    RunRestingFrames<BareFrames>(state, Layout(99));
}
BENCHMARK(BM_RestingFrame_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestingFrame_Bullet)->Unit(benchmark::kMicrosecond);

// The resting world with 1000 more static colliders far from everything: what they add to a
// frame, against what they add to the bare step (subtract the RestingFrame figures).
Layout WithFarStatics(int far) {
    Layout l(99);
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(far))));
    for (int i = 0; i < far; ++i)
        l.statics.push_back({Placed::Box,
                             {500.f + 2.f * static_cast<float>(i % side), 0,
                              500.f + 2.f * static_cast<float>(i / side)},
                             {1, 1, 1}});
    return l;
}
void BM_RestingFrameFarStatics_Ours(benchmark::State& state) {
    RunRestingFrames<OursFrames>(state, WithFarStatics(1000));
}
void BM_RestingFrameFarStatics_Bullet(benchmark::State& state) {
    RunRestingFrames<BareFrames>(state, WithFarStatics(1000));
}
BENCHMARK(BM_RestingFrameFarStatics_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestingFrameFarStatics_Bullet)->Unit(benchmark::kMicrosecond);

// One short ray down onto one box of a grid of 10k static colliders that nothing touches.
void BM_RayAmongStatics_Ours(benchmark::State& state) {
    Ours o(Grid(10000));
    for (int i = 0; i < 3; ++i) o.Step();
    int hits = 0;
    for (auto _ : state) {
        RaycastHit hit;
        hits += Physics::Raycast({20.f, 3.f, 20.f}, {0, -1, 0}, hit, 5.f);
    }
    benchmark::DoNotOptimize(hits);
    if (hits == 0) state.SkipWithError("the ray hit nothing");
}
void BM_RayAmongStatics_Bullet(benchmark::State& state) {
    Bare b(Grid(10000));
    for (int i = 0; i < 3; ++i) b.Step();
    int hits = 0;
    const btVector3 from(20.f, 3.f, 20.f), to(20.f, -2.f, 20.f);
    for (auto _ : state) {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        b.world.rayTest(from, to, cb);
        hits += cb.hasHit();
    }
    benchmark::DoNotOptimize(hits);
    if (hits == 0) state.SkipWithError("the ray hit nothing");
}
BENCHMARK(BM_RayAmongStatics_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RayAmongStatics_Bullet)->Unit(benchmark::kMicrosecond);

// ---- unloading a scene of colliders ----

// `range(0)` objects 2 m apart on a grid, each with a box collider, and with a body on it when
// `bodies`: static colliders, or colliders on bodies.
void FillColliders(Scene* s, int n, bool bodies) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    for (int i = 0; i < n; ++i) {
        GameObject* g = GameObject::Create("c", s);
        g->transform()->SetPosition(
            {2.f * static_cast<float>(i % side), 0, 2.f * static_cast<float>(i / side)});
        g->AddComponent<BoxCollider>();
        if (bodies) g->AddComponent<Rigidbody>()->useGravity = false;
    }
}

// The scene change away from such a scene, once its colliders are in Bullet.
void RunUnload(benchmark::State& state, bool bodies) {
    Log::SetEcho(false);
    const int n = static_cast<int>(state.range(0));
    const testing_support::TempDir temp;
    const std::string empty = temp.path() + "/Empty.json";
    std::ofstream(empty) << R"({"objects": []})";
    World w;
    w.sceneList().Add({"Empty", empty});
    for (auto _ : state) {
        state.PauseTiming();
        Scene* s = w.CreateScene("Colliders");
        w.SetActiveScene(s);
        FillColliders(s, n, bodies);
        PhysicsWorld::Of(w)->Step(kStep);
        state.ResumeTiming();
        (void)w.LoadScene("Empty", LoadSceneMode::Single);
    }
    state.SetComplexityN(n);
}
void BM_UnloadStaticColliders(benchmark::State& state) {
    RunUnload(state, false);
}
void BM_UnloadBodyColliders(benchmark::State& state) {
    RunUnload(state, true);
}

// The baseline: bare Bullet taking out and freeing as many static collision objects.
void BM_UnloadBullet(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    for (auto _ : state) {
        state.PauseTiming();
        auto bare = std::make_unique<Bare>(Grid(0));  // no ground: nothing meets
        std::vector<std::unique_ptr<btCollisionObject>> objects;
        for (int i = 0; i < n; ++i) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(&shape);
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(),
                                             btVector3(2.f * static_cast<float>(i % side), 0,
                                                       2.f * static_cast<float>(i / side))));
            bare->world.addCollisionObject(o.get());
            objects.push_back(std::move(o));
        }
        bare->Step();
        state.ResumeTiming();
        // In the order they came, as a scene's objects go.
        for (auto& o : objects) bare->world.removeCollisionObject(o.get());
        objects.clear();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_UnloadStaticColliders)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_UnloadBodyColliders)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_UnloadBullet)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A scene file of `range(0)` objects each with a box collider loaded, stepped once (when
// `step`) and left for an empty scene: the whole cost should grow with the count and no faster.
void RunLoadUnload(benchmark::State& state, bool step) {
    Log::SetEcho(false);
    const int n = static_cast<int>(state.range(0));
    std::string tmpl = (std::filesystem::temp_directory_path() / "phys-bench-XXXXXX").string();
    const std::string dir = mkdtemp(tmpl.data()) ? tmpl : ".";
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    {
        std::ofstream out(dir + "/Colliders.json");
        out << R"({"objects": [)";
        for (int i = 0; i < n; ++i)
            out << (i ? "," : "") << R"({"name": "c", "position": [)" << 2 * (i % side) << ",0,"
                << 2 * (i / side) << R"(], "components": [{"type": "BoxCollider"}]})";
        out << "]}";
    }
    std::ofstream(dir + "/Empty.json") << R"({"objects": []})";
    World w;
    w.sceneList().Add({"Colliders", dir + "/Colliders.json"});
    w.sceneList().Add({"Empty", dir + "/Empty.json"});
    for (auto _ : state) {
        (void)w.LoadScene("Colliders", LoadSceneMode::Single);
        if (step) PhysicsWorld::Of(w)->Step(kStep);
        (void)w.LoadScene("Empty", LoadSceneMode::Single);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.SetComplexityN(n);
}
void BM_LoadUnloadColliders(benchmark::State& state) {
    RunLoadUnload(state, true);
}
// The same without the step between: the colliders never reach Bullet.
void BM_LoadUnloadCollidersUnstepped(benchmark::State& state) {
    RunLoadUnload(state, false);
}
// Bare Bullet's part of the stepped one: as many static boxes added, one step, all taken out.
// It grows faster than the count by itself: boxes added row by row build Bullet's bounding
// volume tree about 2·√n deep (some 280 levels at 20k, 890 at 200k), and adding, the first
// step's move into the static tree and taking out each walk that depth.
void BM_LoadUnloadBullet(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Bare bare(Grid(n));
        bare.Step();
        for (auto& o : bare.statics) bare.world.removeCollisionObject(o.get());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LoadUnloadColliders)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_LoadUnloadCollidersUnstepped)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_LoadUnloadBullet)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
