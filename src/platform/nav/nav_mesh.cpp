/*
 * Turns the boxes of enabled surfaces and obstacles into a walkable mesh with Recast and walks
 * agents over it with a Detour crowd. Boxes become triangles, then a block of mesh bytes, then a
 * live mesh, query and crowd; the bytes of earlier builds are kept and used again when the
 * geometry matches. Surfaces and obstacles only mark the world dirty, and the rebuild follows at
 * the next frame or scene load. Each frame places agents that have no crowd slot, steers them,
 * steps the crowd once and writes the result to the transforms. A slot index belongs to one crowd,
 * so agents give theirs up before that crowd is freed.
 */
#include "platform/nav/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace engine {

REFLECT(NavMeshSurface, fields(center, size))
REFLECT(NavMeshObstacle, fields(center, size))
REFLECT(NavMeshAgent,
        fields(speed, angularSpeed, acceleration, stoppingDistance, radius, height, updatePosition,
               updateRotation),
        methods(Stop, Resume, ResetPath))

namespace {

const bool registered =
    World::RegisterExtension<NavWorld>([](World& w) { return std::make_unique<NavWorld>(w); });

constexpr int kMaxAgents = 256;
constexpr float kMaxAgentRadius = 2.f;
// Half sizes of the search box, so an agent up to 2 units aside and 4 units above or below a
// polygon still finds it.
constexpr float kPlaceExtents[3] = {2.f, 4.f, 2.f};   // agent onto the mesh
constexpr float kTargetExtents[3] = {4.f, 8.f, 4.f};  // destination onto the mesh
// Detour's default filter refuses a polygon without flags, so walkable ones need at least one bit
// set.
constexpr unsigned short kWalkFlag = 1;

// Recast reports its problems through the context; they go to the game's log.
class LogContext : public rcContext {
  public:
    LogContext() : rcContext(true) { enableTimer(false); }

  protected:
    // Only errors are passed on; Recast's warnings and progress messages are dropped here.
    void doLog(const rcLogCategory category, const char* msg, const int) override {
        if (category == RC_LOG_ERROR) Debug::LogError(fmt::format("NavMesh build: {}", msg));
    }
};

// One overload per Recast type, so an RcPtr frees its object with the matching function on each
// early return of BuildData.
struct RcDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RcDeleter>;

glm::vec3 V(const float* p) {
    return {p[0], p[1], p[2]};
}

// Corner i of a box: bit 0 is +x, bit 1 is +y, bit 2 is +z.
constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                              {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};

std::string PathOf(const Component* c) {
    return c->transform()->path();
}

// Starts from the world's roots, so it meets only objects that already hang in a hierarchy;
// GatherSwitchedOn is handed its roots instead.
template <class T, class F>
void ForEachLive(World& w, F&& f) {
    w.ForEachRoot([&](GameObject* root) {
        for (T* c : root->GetComponentsInChildren<T>())
            if (c->isActiveAndEnabled()) f(c);
    });
}

}  // namespace

NavWorld::NavWorld(World& w) : world_(w) {
    // A loaded scene is baked at once, dirty or not; Bake itself finds out whether anything
    // changed.
    Keep(w.AddSceneLoadedHook([this](Scene&) { Rebuild(); }));
    Keep(w.AddFrameBeginHook([this] { Update(world_.clock.deltaTime); }));
}

NavWorld::~NavWorld() {
    // Agents may outlive this object. Without the cleared pointer their destructor would call
    // Unregister on a world that is gone.
    for (NavMeshAgent* a : agents_) a->nav_ = nullptr, a->crowdIndex_ = -1;
    Clear();
}

// World-space corners, so rotation and scale are kept. The bits of i follow the order kFaces
// relies on: with size (2, 1, 4) and centre 0, corner 5 (bits 0 and 2) is (1, -0.5, 2) before the
// transform.
NavWorld::Box NavWorld::BoxOf(const Transform* t, glm::vec3 center, glm::vec3 size) {
    Box b;
    const glm::mat4 m = t->localToWorldMatrix();
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 sign{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f,
                             (i & 4) ? 0.5f : -0.5f};
        b.corners[i] = glm::vec3(m * glm::vec4(center + sign * size, 1.f));
    }
    return b;
}

// The flags alone decide: an object that is only built is in no hierarchy yet.
void NavWorld::GatherSwitchedOn(const GameObject* g, Source& out) {
    // A switched-off object ends the walk for its whole subtree, so children need no look back at
    // their ancestors.
    if (!g->activeSelf()) return;
    for (const auto& c : g->components()) {
        if (auto* s = dynamic_cast<const NavMeshSurface*>(c.get()); s && s->enabled())
            out.ground.push_back(BoxOf(g->transform(), s->center, s->size));
        else if (auto* o = dynamic_cast<const NavMeshObstacle*>(c.get()); o && o->enabled())
            out.obstacles.push_back(BoxOf(g->transform(), o->center, o->size));
    }
    for (const Transform* child : g->transform()->children())
        GatherSwitchedOn(child->gameObject(), out);
}

NavWorld::Source NavWorld::Gather() const {
    Source s;
    ForEachLive<NavMeshSurface>(world_, [&](NavMeshSurface* c) {
        s.ground.push_back(BoxOf(c->transform(), c->center, c->size));
    });
    ForEachLive<NavMeshObstacle>(world_, [&](NavMeshObstacle* c) {
        s.obstacles.push_back(BoxOf(c->transform(), c->center, c->size));
    });
    return s;
}

void NavWorld::Rebuild() {
    dirty_ = false;
    Bake(Gather());
}

// Bakes from the given trees alone, in place of what the world holds, and cancels a pending
// rebuild. If a later Rebuild gathers the same boxes from the world, Bake leaves this mesh
// standing.
void NavWorld::RebuildFrom(const std::vector<GameObject*>& roots) {
    dirty_ = false;
    Source src;
    for (const GameObject* g : roots) GatherSwitchedOn(g, src);
    Bake(std::move(src));
}

void NavWorld::Bake(Source src) {
    // The same boxes under the same settings: the mesh (or its absence) stands.
    if (src != built_ || settings != builtSettings_) {
        // The slots belong to the crowd about to be freed; an index left over would point into the
        // next crowd.
        for (NavMeshAgent* a : agents_) Unplace(a);
        Clear();
        // Recorded before the build, so boxes that failed are not tried again each time but only
        // once they or the settings change.
        built_ = std::move(src);
        builtSettings_ = settings;
        if (!built_.ground.empty() && !Build(built_)) {
            Debug::LogError("NavMesh build failed; agents stay off the mesh");
            // Use can fail halfway with some of the three objects made; this frees them, and a
            // null crowd_ is how the other methods know there is no mesh.
            Clear();
        }
    }
    // Also retries agents that were off the old mesh. Place asks again for a destination the agent
    // still has, so a rebuild does not end its walk.
    for (NavMeshAgent* a : agents_)
        if (a->crowdIndex_ < 0) Place(a, a->transform()->position());
}

void NavWorld::Clear() {
    // The crowd and the query point into the mesh, so the mesh goes last. The Detour free
    // functions accept null, which makes a second call harmless.
    dtFreeCrowd(crowd_);
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
    crowd_ = nullptr;
    query_ = nullptr;
    mesh_ = nullptr;
}

namespace {

// FNV-1a over the bytes of each array in turn.
class Fnv {
  public:
    // Hashes raw element bytes, so T must have no padding. Lengths are not mixed in; a clash that
    // results is settled by Geometry::SameAs.
    template <class T>
    void Add(const std::vector<T>& v) {
        Bytes(v.data(), v.size() * sizeof(T));
    }
    template <class T>
    void Add(T v) {
        Bytes(&v, sizeof v);
    }
    uint64_t value() const { return h_; }

  private:
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 1099511628211ull;
    }
    uint64_t h_ = 14695981039346656037ull;
};

// Compares bits, not values: 0.0 and -0.0 differ, which at worst costs one more build. The empty
// test keeps a null data() away from memcmp.
template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

// The cheap tests come first, so the arrays are compared only when hash and settings agree.
bool NavWorld::Geometry::SameAs(const Geometry& o) const {
    return hash == o.hash && settings == o.settings && SameBits(verts, o.verts) &&
           SameBits(tris, o.tris) && SameBits(areas, o.areas);
}

// Gives each box 8 vertices and up to 12 triangles, with one area entry per triangle. Obstacles go
// through the same path as ground, but none of their triangles is marked walkable.
NavWorld::Geometry NavWorld::Triangulate(const Source& src) const {
    Geometry g;
    g.settings = settings;
    std::vector<float>& verts = g.verts;
    std::vector<int>& tris = g.tris;
    std::vector<unsigned char>& areas = g.areas;
    // A face is walkable when its unit normal's y reaches this. At a maximum slope of 45 degrees
    // the limit is about 0.707, so a top tilted by 30 degrees (0.866) passes.
    const float walkableY = std::cos(glm::radians(settings.agentMaxSlope));
    auto addBoxes = [&](const std::vector<Box>& boxes, bool walkable) {
        for (const Box& b : boxes) {
            // Index of this box's first vertex: before the third box verts holds 48 floats, so its
            // corners are numbered from 16.
            const int base = static_cast<int>(verts.size() / 3);
            glm::vec3 mid{0.f};
            for (const glm::vec3& c : b.corners) {
                verts.insert(verts.end(), {c.x, c.y, c.z});
                mid += c / 8.f;
            }
            for (const auto& f : kFaces) {
                // Splits the quad as a fan from its first corner: {2, 3, 7, 6} gives 2, 3, 7 and
                // then 2, 7, 6.
                for (int t = 0; t < 2; ++t) {
                    int i0 = f[0], i1 = f[1 + t], i2 = f[2 + t];
                    glm::vec3 n =
                        glm::cross(b.corners[i1] - b.corners[i0], b.corners[i2] - b.corners[i0]);
                    const float len = glm::length(n);
                    // The skip comes before both the index and the area are added, so tris and
                    // areas stay in step; it also avoids dividing by a length near zero.
                    if (len < 1e-9f) continue;  // a flat box has no sides
                    n /= len;
                    // Outward faces, so that the top of the box faces up; both sides of a
                    // flat box lie on its plane, and one of them is made to face up.
                    const float out = glm::dot(n, b.corners[i0] - mid);
                    // On an upright unit box the top triangle 2, 3, 7 has the normal (0, -1, 0),
                    // and its dot product with the way from the middle to corner 2 is -0.5. It is
                    // turned into 2, 7, 3 with the normal (0, 1, 0). The same test puts right a
                    // box mirrored by a negative scale.
                    if (out < -1e-6f || (std::abs(out) <= 1e-6f && n.y < 0))
                        std::swap(i1, i2), n = -n;
                    tris.insert(tris.end(), {base + i0, base + i1, base + i2});
                    // Obstacle triangles keep the null area at any slope, yet they are rasterised
                    // with the rest and so take up room in the mesh.
                    areas.push_back(walkable && n.y >= walkableY ? RC_WALKABLE_AREA : RC_NULL_AREA);
                }
            }
        }
    };
    addBoxes(src.ground, true);
    addBoxes(src.obstacles, false);
    Fnv h;
    h.Add(verts);
    h.Add(tris);
    h.Add(areas);
    // Field by field rather than as one struct, so padding bytes never reach the hash.
    for (float f : {settings.agentRadius, settings.agentHeight, settings.agentMaxClimb,
                    settings.agentMaxSlope, settings.cellSize, settings.cellHeight})
        h.Add(f);
    h.Add(settings.maxCells);
    g.hash = h.value();
    return g;
}

// A geometry built before gives its mesh again: the same triangles and settings make the same
// mesh, and the comparison is bit for bit, so two geometries that only share a hash never share
// a mesh.
bool NavWorld::Build(const Source& src) {
    Geometry g = Triangulate(src);
    for (KeptMesh& k : kept_) {
        if (!k.geometry.SameAs(g)) continue;
        // A stamp from a counter that only grows; the smallest stamp marks the mesh unused for
        // longest.
        k.lastUse = ++useClock_;
        return Use(k.data);
    }
    std::vector<unsigned char> data;
    // Counts real Recast runs, failed ones included; a kept mesh used again does not count.
    ++meshBuilds_;
    if (!BuildData(g, data) || !Use(data)) return false;
    // Makes room before adding, so the list stays within kKeptMeshes. With stamps 5, 9 and 7 the
    // mesh stamped 5 goes. Failed geometries never get here and are not kept.
    if (kept_.size() >= kKeptMeshes)
        kept_.erase(std::min_element(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) {
            return a.lastUse < b.lastUse;
        }));
    kept_.push_back({std::move(g), std::move(data), ++useClock_});
    return true;
}

// Runs the Recast stages in their fixed order: solid voxels, filters, open space, regions,
// contours, polygons, height detail, and last the Detour tile. Any failing stage returns false,
// and out is written only on success.
bool NavWorld::BuildData(const Geometry& g, std::vector<unsigned char>& out) {
    const NavBuildSettings& s = g.settings;
    const std::vector<float>& verts = g.verts;
    const std::vector<int>& tris = g.tris;
    const std::vector<unsigned char>& areas = g.areas;
    const int nverts = static_cast<int>(verts.size() / 3);
    const int ntris = static_cast<int>(tris.size() / 3);

    rcConfig cfg{};
    rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
    cfg.bmax[1] += s.agentHeight;
    const float side = std::max(cfg.bmax[0] - cfg.bmin[0], cfg.bmax[2] - cfg.bmin[2]);
    // Cells grow on large maps so that the longer side has at most maxCells of them: with a side
    // of 300, a cellSize of 0.2 and 1000 cells the size becomes 0.3.
    cfg.cs = std::max(s.cellSize, side / static_cast<float>(s.maxCells));
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so the voxel agent is never smaller or
    // nimbler than the real one. With ch 0.15, a height of 2 gives 14 cells and a climb of 0.4
    // gives 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Counted in cells, so the area grows with the cell size: 64 cells of 0.2 cover 2.56 square
    // units. Isolated regions below it are dropped.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Detour's own limit per polygon; dtCreateNavMeshData refuses more.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6.f * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    // Needs the final bounds and cell size, so it comes after both.
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    LogContext ctx;
    RcPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch))
        return false;
    if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *solid,
                              cfg.walkableClimb))
        return false;
    // The order matters: the first filter makes low steps walkable again, and the next two take
    // away ledges and spans with too little headroom, those steps included. An obstacle no higher
    // than the climb can therefore end up walkable.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return false;
    // The compact field replaces it from here on; letting it go now lowers the peak memory.
    solid.reset();
    // Pulls the walkable area in by the agent's radius, so that its centre can follow the mesh
    // edge without the body entering a wall. Regions are built from the result, so this has to
    // come before them.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
    if (!rcBuildDistanceField(&ctx, *chf)) return false;
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

    RcPtr<rcContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return false;
    RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
    RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh))
        return false;
    // Every stage can succeed and still leave nothing, for instance when the ground is narrower
    // than the agent. This logs the reason, and Bake then reports the failed build.
    if (pmesh->npolys == 0) {
        Debug::LogWarning("NavMesh build: the walkable boxes leave no room for an agent");
        return false;
    }
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // World units here, while the same limits in cfg are counted in cells.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return false;
    // Copied into the caller's vector, because Detour's block must go back through dtFree.
    out.assign(data, data + dataSize);
    dtFree(data);
    return true;
}

// The mesh, its query and the crowd from Detour data (a copy: the mesh links its tile in place).
bool NavWorld::Use(const std::vector<unsigned char>& bytes) {
    // Expects mesh_, query_ and crowd_ to be null, which Bake ensures with Clear.
    // DT_TILE_FREE_DATA hands the block to the mesh, which frees it with dtFree, so it has to come
    // from dtAlloc.
    auto* data = static_cast<unsigned char*>(dtAlloc(bytes.size(), DT_ALLOC_PERM));
    if (!data) return false;
    std::memcpy(data, bytes.data(), bytes.size());
    mesh_ = dtAllocNavMesh();
    if (!mesh_ ||
        dtStatusFailed(mesh_->init(data, static_cast<int>(bytes.size()), DT_TILE_FREE_DATA))) {
        if (mesh_) dtFreeNavMesh(mesh_), mesh_ = nullptr;  // (init failed: the data is still ours)
        dtFree(data);
        return false;
    }
    query_ = dtAllocNavMeshQuery();
    crowd_ = dtAllocCrowd();
    // A failure here leaves the members partly filled; Bake clears them when Build returns false.
    if (!query_ || dtStatusFailed(query_->init(mesh_, 2048)) || !crowd_ ||
        !crowd_->init(kMaxAgents, kMaxAgentRadius, mesh_))
        return false;
    // Medium-quality avoidance: the crowd's default samples several times as many velocities.
    dtObstacleAvoidanceParams avoid = *crowd_->getObstacleAvoidanceParams(0);
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    // Set 0 is the one Place gives to each agent through obstacleAvoidanceType.
    crowd_->setObstacleAvoidanceParams(0, &avoid);
    return true;
}

int NavWorld::polygonCount() const {
    if (!mesh_) return 0;
    // Detour's non-const getTile is private, so the call has to go through a pointer to const.
    const dtNavMesh* m = mesh_;
    int n = 0;
    for (int i = 0; i < m->getMaxTiles(); ++i)
        if (const dtMeshTile* t = m->getTile(i); t && t->header) n += t->header->polyCount;
    return n;
}

bool NavWorld::SamplePosition(glm::vec3 p, float maxDistance, glm::vec3& out) const {
    if (!query_) return false;
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    float nearest[3];
    // Detour reports success with a zero ref when no polygon lies in the box, so both are tested.
    if (dtStatusFailed(query_->findNearestPoly(&p.x, ext, &filter, &ref, nearest)) || !ref)
        return false;
    out = V(nearest);
    // The box reaches further than the distance at its corners: with a maxDistance of 1, a point
    // off by 0.9 in both x and z is found but lies 1.27 away. out is written even then, so callers
    // must go by the result.
    return glm::distance(out, p) <= maxDistance;
}

// Finds the polygons to cross, then the corner points of the shortest line through them. The ends
// are moved onto the mesh first, so the path may start and finish a little off from and to. An
// empty result means no full path.
std::vector<glm::vec3> NavWorld::FindPath(glm::vec3 from, glm::vec3 to) const {
    if (!query_) return {};
    const dtQueryFilter filter;
    dtPolyRef start = 0, end = 0;
    float a[3], b[3];
    if (dtStatusFailed(query_->findNearestPoly(&from.x, kPlaceExtents, &filter, &start, a)) ||
        !start || dtStatusFailed(query_->findNearestPoly(&to.x, kPlaceExtents, &filter, &end, b)) ||
        !end)
        return {};
    constexpr int kMaxPolys = 1024;
    std::vector<dtPolyRef> polys(kMaxPolys);
    int count = 0;
    const dtStatus found =
        query_->findPath(start, end, a, b, &filter, polys.data(), &count, kMaxPolys);
    // For an end that cannot be reached Detour still succeeds, with a path to the nearest polygon
    // it found and the partial flag set. That counts as no path here.
    if (dtStatusFailed(found) || (found & DT_PARTIAL_RESULT) || count == 0 ||
        polys[count - 1] != end)
        return {};
    std::vector<float> corners(kMaxPolys * 3);
    int n = 0;
    if (dtStatusFailed(query_->findStraightPath(a, b, polys.data(), count, corners.data(), nullptr,
                                                nullptr, &n, kMaxPolys)))
        return {};
    std::vector<glm::vec3> out;
    for (int i = 0; i < n; ++i) out.push_back(V(&corners[i * 3]));
    return out;
}

void NavWorld::Register(NavMeshAgent* a) {
    a->nav_ = this;
    agents_.push_back(a);
    // With a rebuild pending the present mesh is about to go, and Bake places the agent on the new
    // one.
    if (!dirty_) Place(a, a->transform()->position());
}

void NavWorld::Unregister(NavMeshAgent* a) {
    Unplace(a);
    agents_.erase(std::remove(agents_.begin(), agents_.end(), a), agents_.end());
    // OnDisable and the destructor both lead here; the cleared pointer makes the second one do
    // nothing.
    a->nav_ = nullptr;
}

// Gives the agent a slot at the mesh point nearest to at. It must not hold one already, or the old
// slot would stay taken in the crowd. Returns false without a crowd, without a polygon in reach or
// when the crowd is full.
bool NavWorld::Place(NavMeshAgent* a, glm::vec3 at) {
    if (!crowd_) return false;
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(
            query_->findNearestPoly(&at.x, kPlaceExtents, crowd_->getFilter(0), &ref, nearest)) ||
        !ref)
        return false;
    dtCrowdAgentParams p{};
    p.radius = a->radius;
    p.height = a->height;
    p.maxAcceleration = a->acceleration;
    p.maxSpeed = a->speed;
    // Update repeats these factors when the radius changes, so the two places must agree. A radius
    // of 0.5 gives ranges of 6 and 15.
    p.collisionQueryRange = a->radius * 12.f;
    p.pathOptimizationRange = a->radius * 30.f;
    p.separationWeight = 2.f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    const int idx = crowd_->addAgent(nearest, &p);
    if (idx < 0) {
        Debug::LogWarning(
            fmt::format("'{}': the navigation crowd is full ({} agents)", PathOf(a), kMaxAgents));
        return false;
    }
    a->crowdIndex_ = idx;
    a->braking_ = false;
    const float applied[5] = {a->radius, a->height, a->acceleration, a->speed, 0.f};
    std::copy(std::begin(applied), std::end(applied), a->applied_);
    // Remembered so that Update can tell this move onto the mesh from one made by other code.
    a->written_ = V(nearest);
    if (a->updatePosition) a->transform()->SetPosition(a->written_);
    // The destination outlives the slot, so the walk goes on after a rebuild, a warp or a late
    // arrival on the mesh.
    if (a->hasDestination_) {
        if (a->stopped_) {
            const float zero[3] = {0, 0, 0};
            crowd_->requestMoveVelocity(idx, zero);
        } else {
            RequestTarget(a);
        }
    }
    return true;
}

// Leaves the destination and the stopped state alone; Place picks both up again.
void NavWorld::Unplace(NavMeshAgent* a) {
    if (a->crowdIndex_ >= 0 && crowd_) crowd_->removeAgent(a->crowdIndex_);
    a->crowdIndex_ = -1;
    a->braking_ = false;
}

// Needs a crowd and a slot. The target is moved onto the mesh within the wider extents; if nothing
// is there, the crowd's present target and braking_ stay as they were.
bool NavWorld::RequestTarget(NavMeshAgent* a) {
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query_->findNearestPoly(&a->destination_.x, kTargetExtents,
                                               crowd_->getFilter(0), &ref, nearest)) ||
        !ref)
        return false;
    a->braking_ = false;
    return crowd_->requestMoveTarget(a->crowdIndex_, ref, nearest);
}

// Length of the way left along the path; 0 without a destination or a slot. Once the sum reaches
// enough, the result may fall short of the true length, which spares Steer the walk over the whole
// corridor.
float NavWorld::Remaining(const NavMeshAgent* a, float enough) const {
    if (!a->hasDestination_ || a->crowdIndex_ < 0 || !crowd_) return 0.f;
    const dtCrowdAgent* ag = crowd_->getAgent(a->crowdIndex_);
    const glm::vec3 pos = V(ag->npos);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID)
        return glm::distance(pos, a->destination_);  // pending or braking: the straight way
    if (ag->ncorners == 0) return glm::distance(pos, V(ag->corridor.getTarget()));
    float sum = 0.f;
    glm::vec3 prev = pos;
    for (int i = 0; i < ag->ncorners; ++i) {
        const glm::vec3 c = V(&ag->cornerVerts[i * 3]);
        sum += glm::distance(prev, c);
        prev = c;
    }
    // With enough at 1.5 and the known corners adding up to 2, that sum is returned although the
    // path goes on. The end flag means the corners already reach the target, so the sum is exact.
    if (sum >= enough || (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) return sum;
    // More corners than the crowd keeps: walk the whole corridor.
    constexpr int kMax = 256;
    float straight[kMax * 3];
    int n = 0;
    query_->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                             ag->corridor.getPathCount(), straight, nullptr, nullptr, &n, kMax);
    sum = 0.f;
    prev = pos;
    for (int i = 0; i < n; ++i) {
        const glm::vec3 c = V(&straight[i * 3]);
        sum += glm::distance(prev, c);
        prev = c;
    }
    return sum;
}

void NavWorld::Steer(NavMeshAgent* a) {
    if (!a->hasDestination_) return;
    const int idx = a->crowdIndex_;
    if (a->stopped_) return;  // asked for zero velocity when stopped
    // Only whether it is within its stopping distance matters here.
    const float remaining = Remaining(a, a->stoppingDistance + 1.f);
    const dtCrowdAgent* ag = crowd_->getAgent(idx);
    // Covers failed and missing targets as well as pending ones. Remaining gives only the straight
    // line then, which may lead through a wall, so it must not start the braking.
    const bool requesting = ag->targetState != DT_CROWDAGENT_TARGET_VALID &&
                            ag->targetState != DT_CROWDAGENT_TARGET_VELOCITY;
    // Braking starts at the stopping distance and ends only 0.05 beyond it, so small pushes do not
    // make the agent start and stop by turns. With a distance of 1, an agent shoved to 1.04 stays
    // and one at 1.06 sets off again.
    if (!a->braking_ && !requesting && remaining <= a->stoppingDistance) {
        const float zero[3] = {0, 0, 0};
        crowd_->requestMoveVelocity(idx, zero);
        a->braking_ = true;
    } else if (a->braking_ && remaining > a->stoppingDistance + 0.05f) {
        RequestTarget(a);
    }
}

void NavWorld::Update(float dt) {
    if (dirty_) Rebuild();
    for (NavMeshAgent* a : agents_) {
        // Tried again each frame, so an agent gets its slot once the mesh or its position allows;
        // the flag keeps the warning to one.
        if (a->crowdIndex_ < 0 && !Place(a, a->transform()->position())) {
            if (!a->loggedOff_)
                Debug::LogWarning(fmt::format(
                    "'{}': the navigation agent is not on a NavMesh and does not move", PathOf(a)));
            a->loggedOff_ = true;
        }
    }
    // With time standing still, rebuilding and placing are done already; only movement waits.
    if (!crowd_ || dt <= 0.f) return;
    for (NavMeshAgent* a : agents_) {
        if (a->crowdIndex_ < 0) continue;
        // Someone else moved the object: the agent follows it there.
        const glm::vec3 pos = a->transform()->position();
        // Compares with the position last written here; the tolerance absorbs rounding in the
        // transform. An agent with updatePosition off is expected to differ and is left alone.
        if (a->updatePosition && glm::distance(pos, a->written_) > 1e-3f) {
            Unplace(a);
            if (!Place(a, pos)) continue;
        }
        const float want[5] = {a->radius, a->height, a->acceleration, a->speed, 0.f};
        if (!std::equal(std::begin(want), std::end(want), a->applied_)) {
            // Starts from the present parameters, so the flags and separation weight set by Place
            // survive.
            dtCrowdAgentParams p = crowd_->getAgent(a->crowdIndex_)->params;
            p.radius = a->radius;
            p.height = a->height;
            p.maxAcceleration = a->acceleration;
            p.maxSpeed = a->speed;
            p.collisionQueryRange = a->radius * 12.f;
            p.pathOptimizationRange = a->radius * 30.f;
            crowd_->updateAgentParameters(a->crowdIndex_, &p);
            std::copy(std::begin(want), std::end(want), a->applied_);
        }
        Steer(a);
    }
    crowd_->update(dt, nullptr);
    for (NavMeshAgent* a : agents_) {
        if (a->crowdIndex_ < 0) continue;
        const dtCrowdAgent* ag = crowd_->getAgent(a->crowdIndex_);
        Transform* t = a->transform();
        a->written_ = V(ag->npos);
        if (a->updatePosition) t->SetPosition(a->written_);
        const glm::vec3 v = V(ag->vel);
        // Below a speed of 0.01 the direction is mostly noise and would make a standing agent
        // twitch.
        if (a->updateRotation && v.x * v.x + v.z * v.z > 1e-4f) {
            const float target = glm::degrees(std::atan2(v.x, v.z));
            const float current = t->eulerAngles().y;
            // Takes the shorter way round: from 170 to -170 the difference of -340 becomes 20. At
            // an angularSpeed of 120 and a dt of 0.05 the step is 6, so the agent faces 176.
            float turn = std::remainder(target - current, 360.f);
            const float step = a->angularSpeed * dt;
            turn = std::clamp(turn, -step, step);
            // Sets pitch and roll to 0, so a tilt given by other code does not last while the
            // agent moves.
            t->SetRotation(QuatFromEuler({0.f, current + turn, 0.f}));
        }
    }
}

void NavMeshSurface::OnEnable() {
    // Marks only, so many surfaces switched on in one frame cost a single rebuild.
    if (NavWorld* n = NavWorld::Of(World::current())) n->MarkDirty();
}
void NavMeshSurface::OnDisable() {
    if (NavWorld* n = NavWorld::Of(World::current())) n->MarkDirty();
}
void NavMeshObstacle::OnEnable() {
    if (NavWorld* n = NavWorld::Of(World::current())) n->MarkDirty();
}
void NavMeshObstacle::OnDisable() {
    if (NavWorld* n = NavWorld::Of(World::current())) n->MarkDirty();
}

// ---- NavMeshAgent ----

NavMeshAgent::~NavMeshAgent() {
    // The world keeps bare pointers to its agents; one destroyed while registered would be left
    // dangling in its list.
    if (nav_) nav_->Unregister(this);
}

void NavMeshAgent::OnEnable() {
    if (NavWorld* n = NavWorld::Of(World::current())) n->Register(this);
}

void NavMeshAgent::OnDisable() {
    if (nav_) nav_->Unregister(this);
}

bool NavMeshAgent::SetDestination(glm::vec3 target) {
    const glm::vec3 previous = destination_;
    const bool had = hasDestination_;
    destination_ = target;
    hasDestination_ = true;
    // Returns false but keeps the destination: Place asks for it once the agent gets a slot.
    if (!isActiveAndEnabled() || !isOnNavMesh()) return false;
    // The target is not checked against the mesh in this case, so true does not promise that it
    // can be reached.
    if (stopped_) return true;  // walked to once resumed
    const dtCrowdAgent* ag = nav_->crowd_->getAgent(crowdIndex_);
    if (braking_) {
        // Still close enough: no need to set off again.
        if (glm::distance(V(ag->npos), target) <= stoppingDistance) return true;
    } else if (had && glm::distance(previous, target) < 0.1f &&
               ag->targetState != DT_CROWDAGENT_TARGET_NONE &&
               ag->targetState != DT_CROWDAGENT_TARGET_FAILED) {
        return true;  // the path already leads there
    }
    // RequestTarget reads destination_, which is why it was set beforehand and is put back on
    // failure.
    if (nav_->RequestTarget(this)) return true;
    // Nowhere near the mesh: the agent goes on to where it was going.
    destination_ = previous;
    hasDestination_ = had;
    return false;
}

// Leaves stopped_ alone, so an agent that was stopped still waits after its next destination.
void NavMeshAgent::ResetPath() {
    hasDestination_ = false;
    braking_ = false;
    if (isOnNavMesh()) nav_->crowd_->resetMoveTarget(crowdIndex_);
}

void NavMeshAgent::SetIsStopped(bool stopped) {
    if (stopped == stopped_) return;
    stopped_ = stopped;
    // Off the mesh the flag is enough; Place reads it when the agent gets a slot.
    if (!isOnNavMesh() || !hasDestination_) return;
    if (stopped) {
        const float zero[3] = {0, 0, 0};
        nav_->crowd_->requestMoveVelocity(crowdIndex_, zero);
        braking_ = false;
    } else {
        nav_->RequestTarget(this);
    }
}

glm::vec3 NavMeshAgent::velocity() const {
    if (!isOnNavMesh()) return glm::vec3(0.f);
    return V(nav_->crowd_->getAgent(crowdIndex_)->vel);
}

void NavMeshAgent::SetVelocity(glm::vec3 v) {
    if (!isOnNavMesh()) return;
    dtCrowdAgent* ag = nav_->crowd_->getEditableAgent(crowdIndex_);
    // Works as a push, not a lasting speed: the next crowd step pulls the velocity back towards
    // the wanted one, within the acceleration limit.
    dtVcopy(ag->vel, &v.x);
}

glm::vec3 NavMeshAgent::desiredVelocity() const {
    if (!isOnNavMesh()) return glm::vec3(0.f);
    // What steering wants before other agents are avoided; velocity() is the actual motion.
    return V(nav_->crowd_->getAgent(crowdIndex_)->dvel);
}

float NavMeshAgent::remainingDistance() const {
    return nav_ ? nav_->Remaining(this) : 0.f;
}

bool NavMeshAgent::hasPath() const {
    if (!isOnNavMesh() || !hasDestination_) return false;
    const dtCrowdAgent* ag = nav_->crowd_->getAgent(crowdIndex_);
    // Braking and stopping replace the crowd's target with a zero velocity, so its state alone
    // would deny a path whose destination is still held.
    return ag->targetState == DT_CROWDAGENT_TARGET_VALID || braking_ || stopped_;
}

bool NavMeshAgent::pathPending() const {
    if (!isOnNavMesh() || !hasDestination_) return false;
    const unsigned char s = nav_->crowd_->getAgent(crowdIndex_)->targetState;
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Moves the agent to the mesh point nearest to position, and a destination it has is asked for
// again from there. With no mesh in reach the object still goes to position if updatePosition is
// on, and Update keeps trying to place it. A disabled agent does not move at all.
bool NavMeshAgent::Warp(glm::vec3 position) {
    if (!nav_) return false;
    nav_->Unplace(this);
    if (!nav_->Place(this, position)) {
        written_ = position;
        if (updatePosition) transform()->SetPosition(position);
        return false;
    }
    return true;
}

}  // namespace engine
