#pragma once
// Navigation: a mesh baked with Recast from the boxes a scene marks as walkable ground
// (NavMeshSurface) and as obstacles (NavMeshObstacle), searched with Detour, and agents steered
// by DetourCrowd (NavMeshAgent).
//
// The mesh is rebuilt after every scene load from all loaded scenes, and at the next frame when a
// surface or obstacle is enabled or disabled; a rebuild that finds the boxes and settings as they
// were keeps the mesh, and one that finds a geometry built a little before (a scene loaded again,
// an obstacle switched back) takes that mesh again instead of running Recast. Moving a box
// changes nothing until the next rebuild. Agents move their objects once per frame, at the start
// of the frame (before Start and Update), with the frame's game time; at time scale 0 they stand
// still.

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "platform/core/world.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;

namespace engine {

class NavMeshAgent;

// Walkable ground: the top of the box `size` around `center`, in the object's own space (its
// position, rotation and scale apply).
class NavMeshSurface : public Behaviour {
  public:
    glm::vec3 center{0.f};
    glm::vec3 size{10.f, 0.1f, 10.f};
    void OnEnable() override;
    void OnDisable() override;
};

// A box agents walk around.
class NavMeshObstacle : public Behaviour {
  public:
    glm::vec3 center{0.f};
    glm::vec3 size{1.f};
    void OnEnable() override;
    void OnDisable() override;
};

// Recast's build parameters, in world units.
struct NavBuildSettings {
    float agentRadius = 0.4f;
    float agentHeight = 2.f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.f;  // degrees
    float cellSize = 0.25f;      // raised for large scenes so a side stays under maxCells
    float cellHeight = 0.1f;
    int maxCells = 1200;
    bool operator==(const NavBuildSettings&) const = default;
};

// One per world (a world extension).
class NavWorld : public WorldExtension {
  public:
    explicit NavWorld(World& w);
    ~NavWorld() override;

    static NavWorld* Of(World& w) { return w.Extension<NavWorld>(); }

    NavBuildSettings settings;

    // Bakes from the enabled surfaces and obstacles of every loaded scene. Scene loads call it;
    // tests and tools that build objects in code call it themselves.
    void Rebuild();
    // Bakes from the surfaces and obstacles under `roots` that their own flags switch on (the
    // object and its parents active, the behaviour enabled), live or only built: tools check the
    // ways of a scene this way without running it.
    void RebuildFrom(const std::vector<GameObject*>& roots);
    bool hasMesh() const { return mesh_ != nullptr; }
    int polygonCount() const;

    // The nearest point of the mesh within `maxDistance` (horizontally and vertically).
    [[nodiscard]] bool SamplePosition(glm::vec3 p, float maxDistance, glm::vec3& out) const;
    // A way over the mesh between the mesh points nearest `from` and `to` (each within 2
    // sideways and 4 up or down): its corners, from the start to the end. Empty when an end is
    // off the mesh or the mesh does not lead all the way.
    [[nodiscard]] std::vector<glm::vec3> FindPath(glm::vec3 from, glm::vec3 to) const;

    // Moves every agent by `dt` seconds. The world calls it at the start of each frame.
    void Update(float dt);
    // A surface or obstacle came or went: the mesh is rebuilt at the end of the scene load or
    // at the next frame, and agents wait for it before they are placed.
    void MarkDirty() { dirty_ = true; }

    size_t agentCount() const { return agents_.size(); }
    // Recast builds run so far (a mesh taken from the built geometries is not one).
    int meshBuilds() const { return meshBuilds_; }
    // Geometries whose meshes are kept: the last few built or taken, least recently used first
    // out.
    static constexpr size_t kKeptMeshes = 4;

  private:
    friend class NavMeshAgent;
    struct Box {
        glm::vec3 corners[8];
        bool operator==(const Box&) const = default;
    };
    struct Source {
        std::vector<Box> ground, obstacles;
        bool operator==(const Source&) const = default;
    };
    // What Recast rasterises: the boxes' triangles, each walkable or not, and the settings.
    struct Geometry {
        std::vector<float> verts;
        std::vector<int> tris;
        std::vector<unsigned char> areas;
        NavBuildSettings settings;
        uint64_t hash = 0;
        bool SameAs(const Geometry& o) const;  // bit for bit
    };
    // A geometry and the Detour data built from it.
    struct KeptMesh {
        Geometry geometry;
        std::vector<unsigned char> data;
        uint64_t lastUse = 0;
    };
    static Box BoxOf(const Transform* t, glm::vec3 center, glm::vec3 size);
    static void GatherSwitchedOn(const GameObject* g, Source& out);
    Source Gather() const;
    void Bake(Source src);
    Geometry Triangulate(const Source& src) const;
    [[nodiscard]] bool Build(const Source& src);
    [[nodiscard]] bool BuildData(const Geometry& g, std::vector<unsigned char>& out);
    [[nodiscard]] bool Use(const std::vector<unsigned char>& data);
    void Clear();
    void Register(NavMeshAgent* a);
    void Unregister(NavMeshAgent* a);
    bool Place(NavMeshAgent* a, glm::vec3 at);
    void Unplace(NavMeshAgent* a);
    void Steer(NavMeshAgent* a);
    bool RequestTarget(NavMeshAgent* a);
    // Along the path; stops counting past `enough`.
    float Remaining(const NavMeshAgent* a, float enough = 1e30f) const;

    World& world_;
    bool dirty_ = false;
    Source built_;
    NavBuildSettings builtSettings_;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    dtCrowd* crowd_ = nullptr;
    std::vector<NavMeshAgent*> agents_;
    std::vector<KeptMesh> kept_;
    uint64_t useClock_ = 0;
    int meshBuilds_ = 0;
};

// Walks its object over the navigation mesh towards a destination.
class NavMeshAgent : public Behaviour {
  public:
    ~NavMeshAgent() override;

    float speed = 3.5f;          // top speed, units per second
    float angularSpeed = 120.f;  // degrees per second the object turns to face its motion
    float acceleration = 8.f;
    float stoppingDistance = 0.f;  // stops this far from the destination (along the path)
    float radius = 0.5f;
    float height = 2.f;
    bool updatePosition = true;
    bool updateRotation = true;

    // False when the agent is not on a mesh (the destination is kept and used once it is), or
    // when no mesh point lies within 4 units sideways and 8 up or down of the target (the agent
    // keeps its old destination).
    [[nodiscard]] bool SetDestination(glm::vec3 target);
    glm::vec3 destination() const { return destination_; }
    void ResetPath();

    // A stopped agent brakes and keeps its path; resuming walks it again.
    bool isStopped() const { return stopped_; }
    void SetIsStopped(bool stopped);
    void Stop() { SetIsStopped(true); }
    void Resume() { SetIsStopped(false); }

    // Setting it overrides the motion of the next step only (zero halts it for that step).
    glm::vec3 velocity() const;
    void SetVelocity(glm::vec3 v);
    glm::vec3 desiredVelocity() const;

    // Along the path to the destination; 0 without one.
    float remainingDistance() const;
    bool hasPath() const;
    bool pathPending() const;
    bool isOnNavMesh() const { return crowdIndex_ >= 0; }

    // Moves the agent (and its object) to the nearest mesh point; false when there is none.
    [[nodiscard]] bool Warp(glm::vec3 position);

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class NavWorld;
    NavWorld* nav_ = nullptr;
    int crowdIndex_ = -1;
    glm::vec3 destination_{0.f};
    bool hasDestination_ = false;
    bool stopped_ = false;
    bool braking_ = false;    // within stopping distance: asked for zero velocity
    bool loggedOff_ = false;  // once per agent, however often it is enabled again
    glm::vec3 written_{0.f};  // where this agent last put its object
    float applied_[5] = {-1, -1, -1, -1, -1};
};

}  // namespace engine
