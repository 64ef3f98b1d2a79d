/*
 * Builds a navigation mesh from the scene's boxes and moves agents over it with Detour's crowd. A
 * build takes its tiles from a recent build in memory, from a baked file or by voxelising, adds
 * them to a fresh mesh, then sets up the query and the crowd and places the registered agents.
 * Once per update, step() carries outside changes into the crowd, advances it and writes positions
 * back to the objects. An agent's crowdIndex_ ties it to the present crowd, -1 meaning not placed,
 * so clear() resets it before the crowd goes.
 */
#include "engine/nav/nav_module.h"

#include "engine/core/json_file.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/nav/nav_boxes.h"
#include "engine/nav/nav_components.h"
#include "engine/nav/nav_registry.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

namespace ws {

namespace {

constexpr unsigned short kWalkFlag = 1; // every polygon carries it: flag-0 polygons are invisible to queries
// Room for the polygons of a path and for the corners of its straightened line. findPath answers
// false for a route of more polygons than this, because the shortened list does not end at the
// target's polygon.
constexpr int kMaxPath = 256;
// Lets an agent with a stoppingDistance of 0 arrive, since it may never stand exactly on the
// target.
constexpr float kArriveEpsilon = 0.05f;
constexpr float kMaxCrowdStep = 0.05f; // larger frame steps are split so agents do not overshoot corners

// Recast and Detour objects come from the libraries' own allocators, so they have to go back
// through the matching free functions and not through delete.
struct NavMeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};
struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Twelve triangles, wound so that Recast's slope test sees the top face as walkable.
void appendBoxTriangles(const NavBox& b, std::vector<float>& verts, std::vector<int>& tris) {
    // The corners of each face in order around its edge, by NavBox's bit numbering: {2, 3, 7, 6}
    // are the four with bit 2 set, the +y face.
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                    {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    Vec3 mid(0);
    for (auto& p : b) mid += p / 8.0f;
    // Boxes share one vertex array, so a box's indices start after the vertices already there: 8
    // for the second box.
    int base = int(verts.size() / 3);
    for (auto& p : b) verts.insert(verts.end(), {p.x, p.y, p.z});
    for (auto& f : faces) {
        Vec3 fc = (b[size_t(f[0])] + b[size_t(f[1])] + b[size_t(f[2])] + b[size_t(f[3])]) / 4.0f;
        for (int t = 0; t < 2; ++t) {
            // Splits the quad along the diagonal from its first corner: 0, 1, 3, 2 becomes the
            // triangles 0, 1, 3 and 0, 3, 2.
            int i0 = f[0], i1 = f[t == 0 ? 1 : 2], i2 = f[t == 0 ? 2 : 3];
            Vec3 n = glm::cross(b[size_t(i1)] - b[size_t(i0)], b[size_t(i2)] - b[size_t(i0)]);
            // Turns the triangle so that its normal points away from the box's middle. For the +y
            // face of an upright box, 2, 3, 7 gives a normal pointing down, so it becomes 2, 7, 3.
            // Testing the actual corners, and not trusting the table's order, also covers boxes
            // mirrored by a negative scale.
            if (glm::dot(n, fc - mid) < 0) std::swap(i1, i2);
            tris.insert(tris.end(), {base + i0, base + i1, base + i2});
        }
    }
}

// The hull as x, y, z triples for Recast. The hull's second coordinate is the world z, and y stays
// 0 because the height range is passed to Recast separately.
std::vector<float> footprint(const NavBox& b) {
    std::vector<float> out;
    for (auto& h : footprintHull(b)) out.insert(out.end(), {h.x, 0.f, h.y});
    return out;
}

Vec3 fromDt(const float* p) { return Vec3(p[0], p[1], p[2]); }

size_t buildThreads(const NavBuildSettings& st) {
    if (st.buildThreads > 0) return size_t(st.buildThreads);
    // hardware_concurrency() may answer 0 when the count is unknown; the clamp turns that into one
    // thread and stops at eight on larger machines.
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
}

} // namespace

struct NavModule::Impl : NavRegistrations {
    NavBuildSettings settings;
    // The query and the crowd point into the mesh. Members are destroyed in reverse order of
    // declaration, so the mesh has to stay declared before both.
    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    dtQueryFilter filter;
    // The crowd's state after an update that changed nothing: stepping it again from the same
    // state changes nothing either, so the update is skipped while the state stays the same.
    std::vector<float> settledState, before, after;
    bool settled = false;
    // Tiles of the last few builds, by everything a build reads (the settings and the world's
    // walkable and blocking boxes): loading the same scene and level again (a retry, a replay)
    // takes its tiles from here instead of voxelising the same boxes once more.
    struct BuiltTile {
        int tx = 0, ty = 0, polys = 0;
        std::vector<unsigned char> data;
    };
    struct BuiltMesh {
        // The full key bytes, compared as they are, so a clash of hashes cannot bring back another
        // scene's tiles.
        std::vector<unsigned char> key;
        std::vector<BuiltTile> tiles;
    };
    // Oldest build in front, which is the one dropped when there are too many. Reusing a build
    // does not move it back.
    std::deque<BuiltMesh> builds;
    uint64_t buildsReused = 0, buildsBaked = 0, buildsVoxelised = 0;
    int tiles = 0;
    int polys = 0;
    double buildSeconds = 0;

    // Voxelises one tile; false (and `out` untouched) when it holds no walkable polygon. Reads only
    // its arguments and the settings, so tiles build on several threads at once.
    bool buildTile(int tx, int ty, const float* bmin, const float* bmax, const std::vector<float>& verts,
                   const std::vector<int>& tris, const std::vector<NavBox>& block, rcContext& ctx,
                   BuiltTile& out) const;
    bool addTile(const BuiltTile& t);
    // Baked meshes: the file of a key in the assets' "navmesh" folder, read back only when it
    // holds that very key and its checksum adds up.
    static std::string bakedName(const std::vector<unsigned char>& key);
    static bool readBaked(const std::vector<unsigned char>& key, BuiltMesh& out);
    static void writeBaked(const std::string& dir, const BuiltMesh& built);
    void clear();
    void place(NavMeshAgent& a);
    void unplace(NavMeshAgent& a);
    dtCrowdAgentParams params(const NavMeshAgent& a) const;
    void sync(NavMeshAgent& a, float dt);
    void writeBack(NavMeshAgent& a, float dt);
    bool nearest(const Vec3& p, const Vec3& extents, dtPolyRef& ref, Vec3& out) const;
    float cornersDistance(const dtCrowdAgent& ag, bool& reachesEnd) const;
    // What an update reads and writes of the active agents; empty when one has a target to reach.
    bool quietState(std::vector<float>& out) const;
    mutable std::vector<int> slots; // quietState's list of placed agents
};

// The values go in by ascending slot, so the order in which agents registered makes no difference,
// and an added or removed agent changes the length and thereby the comparison. When the answer is
// false, `out` may still hold the values of agents already visited, so look at the result before
// using it.
bool NavModule::Impl::quietState(std::vector<float>& out) const {
    out.clear();
    // The crowd's active agents are the placed ones: their slots, in the crowd's order, rather
    // than a walk over every slot the crowd has room for.
    slots.clear();
    for (auto* a : agents)
        if (a->crowdIndex_ >= 0) slots.push_back(a->crowdIndex_);
    std::sort(slots.begin(), slots.end());
    for (int i : slots) {
        const dtCrowdAgent* ag = crowd->getAgent(i);
        if (!ag->active) continue;
        // An agent with a move target, or one that is not simply walking, can change without its
        // listed values showing it, so the crowd then has to be stepped.
        if (ag->targetState != DT_CROWDAGENT_TARGET_NONE || ag->state != DT_CROWDAGENT_STATE_WALKING)
            return false;
        const dtCrowdAgentParams& p = ag->params;
        const float values[] = {
            float(i),          ag->npos[0], ag->npos[1],           ag->npos[2],        ag->vel[0],
            ag->vel[1],        ag->vel[2],  ag->dvel[0],           ag->dvel[1],        ag->dvel[2],
            ag->nvel[0],       ag->nvel[1], ag->nvel[2],           p.radius,           p.height,
            p.maxAcceleration, p.maxSpeed,  p.collisionQueryRange, p.separationWeight, float(p.updateFlags)};
        out.insert(out.end(), std::begin(values), std::end(values));
    }
    return true;
}

NavModule::NavModule() : impl_(std::make_unique<Impl>()) {
    impl_->filter.setIncludeFlags(kWalkFlag);
    impl_->filter.setExcludeFlags(0);
}

NavModule::~NavModule() {
    // Agents may outlive the module; without this they would go on reporting that they are on a
    // mesh.
    for (auto* a : impl_->agents) a->crowdIndex_ = -1;
}

NavModule* NavModule::get() { return Engine::exists() ? Engine::get().module<NavModule>() : nullptr; }

NavBuildSettings& NavModule::settings() { return impl_->settings; }
bool NavModule::hasMesh() const { return impl_->mesh != nullptr; }
int NavModule::tileCount() const { return impl_->tiles; }
int NavModule::polygonCount() const { return impl_->polys; }
double NavModule::lastBuildSeconds() const { return impl_->buildSeconds; }
uint64_t NavModule::reusedBuilds() const { return impl_->buildsReused; }
uint64_t NavModule::bakedBuilds() const { return impl_->buildsBaked; }
uint64_t NavModule::voxelisedBuilds() const { return impl_->buildsVoxelised; }

void NavModule::beginFrame() {
    // Registration changes are gathered through the dirty flag and answered by one build at the
    // start of the next frame, not by one build per change.
    if (impl_->dirty) build();
}

void NavModule::afterUpdate() { step(Time::deltaTime); }

void NavModule::sceneLoaded(Scene&) { build(); }

void NavModule::sceneUnloading(Scene&) {
    // The old scene's surfaces are about to go; the new scene's arrive with its load.
    impl_->clear();
}

// ---- registration ---------------------------------------------------------------------------

void NavModule::add(NavMeshSurface& s) { impl_->add(s); }
void NavModule::remove(NavMeshSurface& s) { impl_->remove(s); }
void NavModule::add(NavMeshObstacle& o) { impl_->add(o); }
void NavModule::remove(NavMeshObstacle& o) { impl_->remove(o); }
void NavModule::add(NavMeshAgent& a) {
    impl_->add(a);
    // Does nothing while there is no crowd yet; build() places the registered agents once it has
    // made one.
    impl_->place(a);
}
void NavModule::remove(NavMeshAgent& a) {
    // Leaves the crowd first, so no slot stays behind for an agent that is no longer on the list.
    impl_->unplace(a);
    impl_->remove(a);
}

// ---- building -------------------------------------------------------------------------------

bool NavModule::build() {
    auto t0 = std::chrono::steady_clock::now();
    Impl& m = *impl_;
    // Cleared before the work, so that a build that fails is not tried again on each frame until
    // something changes.
    m.dirty = false;
    m.clear();
    std::vector<NavBox> walk, block;
    collectNavBoxes(m.surfaces, m.obstacles, m.settings, walk, block);
    if (walk.empty()) return false;

    std::vector<float> verts;
    std::vector<int> tris;
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    std::vector<std::pair<Vec3, Vec3>> walkBounds;
    for (auto& b : walk) {
        appendBoxTriangles(b, verts, tris);
        Vec3 l, h;
        boxBounds(b, l, h);
        walkBounds.emplace_back(l, h);
        lo = glm::min(lo, l);
        hi = glm::max(hi, h);
    }
    const auto& st = m.settings;
    // Room below the ground and an agent's height plus one unit above it, so standing space is not
    // cut off by the tile bounds. Ground from y 0 to 0.2 with agents 1.8 high gives bounds from -1
    // to 3.
    lo.y -= 1.0f;
    hi.y += st.agentHeight + 1.0f;
    const float tileWorld = float(st.tileSize) * st.cellSize;
    // Tiles are counted from the low corner and a started tile counts in full: 20 units over tiles
    // of 6.4 need 4.
    const int gw = std::max(1, int(std::ceil((hi.x - lo.x) / tileWorld)));
    const int gh = std::max(1, int(std::ceil((hi.z - lo.z) / tileWorld)));
    // The bits needed to number the tiles: a grid of 10 x 7 has 70 tiles, rounded up to 128, which
    // takes 7 bits.
    const int tileBits = int(dtIlog2(dtNextPow2((unsigned)(gw * gh))));
    if (tileBits > 14) {
        logError("navigation: walkable area of {:.0f} x {:.0f} units needs too many tiles; raise the cell size",
                 hi.x - lo.x, hi.z - lo.z);
        return false;
    }
    dtNavMeshParams np{};
    // The mesh origin has to be the same corner that tileBox counts from, or tile coordinates and
    // tile bounds would disagree.
    dtVcopy(np.orig, &lo.x);
    np.tileWidth = tileWorld;
    np.tileHeight = tileWorld;
    np.maxTiles = 1 << tileBits;
    // Tile and polygon numbers share a polygon reference with a salt, and Detour's init refuses a
    // 32-bit reference with fewer than 10 bits of salt, hence 22 for both. With 7 tile bits, 15
    // remain, so 32768 polygons per tile; at the limit of 14 tile bits, 8 remain, so 256.
    np.maxPolys = 1 << std::min(22 - tileBits, 16);
    m.mesh.reset(dtAllocNavMesh());
    if (!m.mesh || dtStatusFailed(m.mesh->init(&np))) {
        logError("navigation: could not set up the mesh");
        m.mesh.reset();
        return false;
    }

    // The key: every setting the tiles depend on, then the boxes (the triangles, the bounds and
    // the tile grid all follow from them).
    std::vector<unsigned char> key;
    auto put = [&key](const void* p, size_t n) {
        key.insert(key.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
    // A new setting that buildTile reads must be added here too, or a build made with its old
    // value would be taken for a match. The box counts in `is` mark where the walkable boxes end
    // and the blocking ones begin: without them, moving a box from one list to the other could
    // give the same bytes.
    const float fs[] = {st.cellSize,    st.cellHeight,    st.agentRadius,
                        st.agentHeight, st.agentMaxClimb, st.agentMaxSlope};
    const int is[] = {st.tileSize, st.minRegionSize, st.mergeRegionSize, int(walk.size()), int(block.size())};
    put(fs, sizeof fs);
    put(is, sizeof is);
    put(walk.data(), walk.size() * sizeof(NavBox));
    put(block.data(), block.size() * sizeof(NavBox));
    // Has to come before the search below, because clearing the deque would invalidate the
    // iterator it returns.
    if (st.keptBuilds <= 0) m.builds.clear();
    auto keep = [&](Impl::BuiltMesh&& record) {
        if (st.keptBuilds <= 0) return;
        while (m.builds.size() >= size_t(st.keptBuilds)) m.builds.pop_front();
        m.builds.push_back(std::move(record));
    };
    auto kept =
        std::find_if(m.builds.begin(), m.builds.end(), [&](const Impl::BuiltMesh& b) { return b.key == key; });
    Impl::BuiltMesh baked;
    bool fromBake = false;
    if (kept == m.builds.end() && st.useBaked && Impl::readBaked(key, baked)) {
        // Stops at the first tile the mesh refuses, which can leave earlier tiles of the file in
        // the mesh.
        fromBake = std::all_of(baked.tiles.begin(), baked.tiles.end(), [&](auto& t) { return m.addTile(t); });
        if (!fromBake) {
            // Tiles the mesh refused: start the mesh again and voxelise.
            logError("navigation: baked mesh {} does not fit this build; voxelising instead",
                     Assets::shownPath(Impl::bakedName(key)));
            // A fresh mesh with the same parameters drops the tiles that did go in. The counts go
            // back to 0 with it, as addTile only ever adds to them.
            m.mesh.reset(dtAllocNavMesh());
            m.tiles = m.polys = 0;
            if (!m.mesh || dtStatusFailed(m.mesh->init(&np))) {
                logError("navigation: could not set up the mesh");
                m.mesh.reset();
                return false;
            }
        }
    }
    if (kept != m.builds.end()) {
        for (const auto& t : kept->tiles) m.addTile(t);
        ++m.buildsReused;
    } else if (fromBake) {
        ++m.buildsBaked;
        keep(std::move(baked));
    } else {
        Impl::BuiltMesh record;
        record.key = std::move(key);
        // Only the tiles that a walkable box reaches (with the tile's border) hold anything.
        const float border = float(int(std::ceil(st.agentRadius / st.cellSize)) + 3) * st.cellSize;
        auto tileBox = [&](int tx, int ty, float* bmin, float* bmax) {
            bmin[0] = lo.x + float(tx) * tileWorld;
            bmin[1] = lo.y;
            bmin[2] = lo.z + float(ty) * tileWorld;
            bmax[0] = bmin[0] + tileWorld;
            bmax[1] = hi.y;
            bmax[2] = bmin[2] + tileWorld;
        };
        std::vector<std::array<int, 2>> todo;
        for (int ty = 0; ty < gh; ++ty)
            for (int tx = 0; tx < gw; ++tx) {
                float bmin[3], bmax[3];
                tileBox(tx, ty, bmin, bmax);
                const float x0 = bmin[0] - border, x1 = bmax[0] + border;
                const float z0 = bmin[2] - border, z1 = bmax[2] + border;
                // One box in reach is enough; the break keeps a tile from being listed twice. Only
                // x and z are compared, as a tile spans the full height of the world.
                for (auto& [l, h] : walkBounds)
                    if (l.x <= x1 && h.x >= x0 && l.z <= z1 && h.z >= z0) {
                        todo.push_back({tx, ty});
                        break;
                    }
            }
        // The tiles are independent: a few threads take them in turn, and the mesh gets them in
        // grid order, so the result is the same however many threads ran.
        std::vector<Impl::BuiltTile> out(todo.size());
        // char and not bool: vector<bool> packs neighbours into one byte, and threads setting
        // different tiles would then write to the same memory.
        std::vector<char> made(todo.size(), 0);
        std::atomic<size_t> next{0};
        auto work = [&] {
            // One context per thread, with logging and timers off, so the threads share no state
            // through it.
            rcContext ctx(false);
            // fetch_add hands each index to just one thread, so out[i] and made[i] have a single
            // writer and need no lock. A thread leaves the loop when it draws an index past the
            // end.
            for (size_t i; (i = next.fetch_add(1)) < todo.size();) {
                const auto [tx, ty] = todo[i];
                float bmin[3], bmax[3];
                tileBox(tx, ty, bmin, bmax);
                made[i] = m.buildTile(tx, ty, bmin, bmax, verts, tris, block, ctx, out[i]);
            }
        };
        const size_t threads = std::min(todo.size(), buildThreads(st));
        std::vector<std::thread> pool;
        // Starts at 1 because the calling thread works too: four threads means three started here.
        // The joins below must come before `out` and `made` are read.
        for (size_t i = 1; i < threads; ++i) pool.emplace_back(work);
        work();
        for (auto& t : pool) t.join();
        for (size_t i = 0; i < todo.size(); ++i) {
            // Empty tiles and tiles the mesh refused stay out of the record, so a later reuse does
            // not run into them again. addTile copies the bytes, which leaves them free to be
            // moved into the record.
            if (!made[i] || !m.addTile(out[i])) continue;
            record.tiles.push_back(std::move(out[i]));
        }
        ++m.buildsVoxelised;
        // Written before keep() is called, which moves the record away.
        if (!st.bakeDir.empty()) Impl::writeBaked(st.bakeDir, record);
        keep(std::move(record));
    }
    // Reached by all three ways of getting tiles, so a reused or baked build without polygons
    // fails here as well.
    if (m.polys == 0) {
        logError("navigation: the walkable boxes gave no walkable polygons");
        m.clear();
        return false;
    }
    m.query.reset(dtAllocNavMeshQuery());
    m.crowd.reset(dtAllocCrowd());
    // The 2048 is the size of the query's node pool, which limits how much of the mesh one path
    // search can explore.
    if (!m.query || dtStatusFailed(m.query->init(m.mesh.get(), 2048)) || !m.crowd ||
        !m.crowd->init(st.maxAgents, st.maxAgentRadius, m.mesh.get())) {
        logError("navigation: could not set up the crowd");
        m.clear();
        return false;
    }
    // The crowd does not use the module's own filter but filter 0 of its list, the one that
    // params() selects. Both need the same flags, or agents and direct queries would see different
    // meshes.
    m.crowd->getEditableFilter(0)->setIncludeFlags(kWalkFlag);
    m.crowd->getEditableFilter(0)->setExcludeFlags(0);
    // Avoidance qualities 0..3, from cheap to careful.
    dtObstacleAvoidanceParams ap;
    // Starts from the crowd's defaults, so the fields not set in the loop keep usable values. The
    // columns of `quality` are divisions, rings and depth; params() picks row 2, that is 7, 2 and
    // 3.
    std::memcpy(&ap, m.crowd->getObstacleAvoidanceParams(0), sizeof(ap));
    const unsigned char quality[4][3] = {{5, 1, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i) {
        ap.velBias = 0.5f;
        ap.adaptiveDivs = quality[i][0];
        ap.adaptiveRings = quality[i][1];
        ap.adaptiveDepth = quality[i][2];
        m.crowd->setObstacleAvoidanceParams(i, &ap);
    }
    // clear() took the agents off the old crowd but left their destinations, so placing them here
    // also asks again for the paths of those still on their way.
    for (auto* a : m.agents) m.place(*a);
    m.buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return true;
}

bool NavModule::Impl::buildTile(int tx, int ty, const float* tmin, const float* tmax,
                                const std::vector<float>& verts, const std::vector<int>& tris,
                                const std::vector<NavBox>& block, rcContext& ctx, BuiltTile& out) const {
    const auto& st = settings;
    rcConfig cfg{};
    cfg.cs = st.cellSize;
    cfg.ch = st.cellHeight;
    cfg.walkableSlopeAngle = st.agentMaxSlope;
    // Rounded so that the mesh never promises more than the agent can do: height and radius up,
    // climb down. A radius of 0.25 in cells of 0.1 counts as 3 cells, and a climb of 0.5 in steps
    // of 0.2 as 2 steps.
    cfg.walkableHeight = int(std::ceil(st.agentHeight / cfg.ch));
    cfg.walkableClimb = int(std::floor(st.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(st.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // The settings give the side of a square in cells while Recast wants an area: a side of 8
    // means 64 cells.
    cfg.minRegionArea = st.minRegionSize * st.minRegionSize;
    cfg.mergeRegionArea = st.mergeRegionSize * st.mergeRegionSize;
    cfg.maxVertsPerPoly = 6;
    cfg.tileSize = st.tileSize;
    // The tile is voxelised together with a strip of its surroundings, so that erosion and regions
    // at its edge take account of what lies next door. A tile of 64 cells with a radius of 3 gets
    // a border of 6 and a field 76 cells wide. rcBuildRegions is given the same border and keeps
    // it out of the regions.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    dtVcopy(cfg.bmin, tmin);
    dtVcopy(cfg.bmax, tmax);
    const float border = float(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] -= border;
    cfg.bmin[2] -= border;
    cfg.bmax[0] += border;
    cfg.bmax[2] += border;

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return false;
    const int nv = int(verts.size() / 3), nt = int(tris.size() / 3);
    std::vector<unsigned char> areas(size_t(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
    // The full triangle list goes to each tile; the rasteriser clips it against the tile's widened
    // bounds.
    if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *hf, cfg.walkableClimb))
        return false;
    // The order matters: the first filter can make spans walkable again when they are a climbable
    // step up, and the next two then take away ledges and places with too little headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        return false;
    // The compact field holds what the later steps need, so the larger one is freed early; several
    // threads may each have one in memory.
    hf.reset();
    // Obstacles are cut out before erosion, so agents keep their radius away from them too. The cut
    // reaches a little below the obstacle, to take the ground it stands on.
    for (auto& b : block) {
        Vec3 l, h;
        boxBounds(b, l, h);
        auto poly = footprint(b);
        // Fewer than three points, at three floats each, enclose no area, so there is nothing to
        // cut.
        if (poly.size() < 9) continue;
        // The range is taken from the box's bounds. An obstacle from y 0 to 1, with a climb of 0.4
        // and cells 0.2 high, clears from -0.4 to 1.
        rcMarkConvexPolyArea(&ctx, poly.data(), int(poly.size() / 3),
                             l.y - std::max(st.agentMaxClimb, 2 * cfg.ch), h.y, RC_NULL_AREA, *chf);
    }
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
    // rcBuildRegions works from this distance field, so the field has to be made first, and only
    // after the erosion has settled which cells are walkable.
    if (!rcBuildDistanceField(&ctx, *chf)) return false;
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return false;
    // No contours means no walkable ground in this tile, an ordinary result for a tile that a box
    // only touches with its border.
    if (cset->nconts == 0) return false;
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return false;
    if (pmesh->npolys == 0) return false;
    for (int i = 0; i < pmesh->npolys; ++i) {
        // Walkable ground becomes area 0 for Detour, whose filters look up their travel cost by
        // area number.
        if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = 0;
        pmesh->flags[i] = kWalkFlag;
    }

    // These are borrowed pointers into pmesh and dmesh, so both must live until
    // dtCreateNavMeshData has packed them into one block.
    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // World units here, unlike the cell counts of the same names in cfg.
    p.walkableHeight = st.agentHeight;
    p.walkableRadius = st.agentRadius;
    p.walkableClimb = st.agentMaxClimb;
    p.tileX = tx;
    p.tileY = ty;
    p.tileLayer = 0;
    dtVcopy(p.bmin, pmesh->bmin);
    dtVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return false;
    // Copies the block into a vector, so that the record can be kept, written to a file and added
    // to later meshes; Detour's own buffer is freed at once.
    out = BuiltTile{tx, ty, pmesh->npolys, std::vector<unsigned char>(data, data + size)};
    dtFree(data);
    return true;
}

// The mesh takes a copy of the tile's data and frees it with the mesh.
bool NavModule::Impl::addTile(const BuiltTile& t) {
    // Allocated with dtAlloc because DT_TILE_FREE_DATA makes the mesh release it with dtFree.
    auto* data = static_cast<unsigned char*>(dtAlloc(int(t.data.size()), DT_ALLOC_PERM));
    if (!data) return false;
    std::memcpy(data, t.data.data(), t.data.size());
    if (dtStatusFailed(mesh->addTile(data, int(t.data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
        // A refused tile was not taken over by the mesh, so the copy still belongs to this
        // function.
        dtFree(data);
        return false;
    }
    ++tiles;
    polys += t.polys;
    return true;
}

// ---- baked meshes ---------------------------------------------------------------------------
// A file: "WSNAVMSH", then u32s in the machine's byte order (a file of the other order fails the
// format check and the mesh is voxelised): file format, the navigation library's tile format, the
// size of a polygon reference, the key's length; the key; the tile count; per tile tx, ty,
// polygons, size and the tile's bytes (Detour's own, in the same order); last a 64-bit FNV-1a of
// everything before it.

namespace {

constexpr char kBakeMagic[8] = {'W', 'S', 'N', 'A', 'V', 'M', 'S', 'H'};
// Raise this when the file layout changes, and also when a constant fixed in buildTile changes,
// such as the simplification error: those are not part of the key, so older files would still
// match.
constexpr uint32_t kBakeFormat = 1;

uint64_t fnv1a(const unsigned char* p, size_t n, uint64_t h = 0xcbf29ce484222325ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

// A cursor over the file's bytes. A read that asks for more than is left fails without moving, and
// values are copied out with memcpy because they may lie at unaligned addresses.
struct BakeReader {
    const unsigned char* p;
    size_t left;
    bool take(void* out, size_t n) {
        if (n > left) return false;
        std::memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    }
    bool u32(uint32_t& v) { return take(&v, sizeof v); }
};

} // namespace

// The name is only a hash of the key, which is why readBaked compares the whole key stored in the
// file as well.
std::string NavModule::Impl::bakedName(const std::vector<unsigned char>& key) {
    return fmt::format("navmesh/{:016x}.nav", fnv1a(key.data(), key.size()));
}

// Checks from the outside in: size, checksum, header, key, then the tiles. `out` is written only
// after the last check, so a false result leaves it untouched and the caller voxelises.
bool NavModule::Impl::readBaked(const std::vector<unsigned char>& key, BuiltMesh& out) {
    const std::string name = bakedName(key);
    const std::string path = Assets::path(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false; // not baked: the usual case for tests
    std::string bytes, why;
    if (!readSmallFile(path, size_t(256) << 20, bytes, why)) {
        logError("navigation: baked mesh {}: {}; voxelising instead", Assets::shownPath(name), why);
        return false;
    }
    auto damaged = [&](const char* what) {
        logError("navigation: baked mesh {} {}; voxelising instead", Assets::shownPath(name), what);
        return false;
    };
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // Below 16 bytes, magic and checksum do not both fit; this also keeps the `size() - 8` that
    // follows from wrapping around.
    if (bytes.size() < sizeof kBakeMagic + 8) return damaged("is cut short");
    uint64_t sum = 0;
    std::memcpy(&sum, data + bytes.size() - 8, 8);
    // Compared before a single field is read, so a damaged length is caught here in nearly all
    // cases.
    if (sum != fnv1a(data, bytes.size() - 8)) return damaged("is damaged (checksum)");
    // Leaves out the checksum's 8 bytes, so that after the last tile exactly nothing should be
    // left.
    BakeReader r{data, bytes.size() - 8};
    char magic[8];
    uint32_t format = 0, tileVersion = 0, refSize = 0, keySize = 0, count = 0;
    if (!r.take(magic, 8) || std::memcmp(magic, kBakeMagic, 8) != 0 || !r.u32(format) || !r.u32(tileVersion) ||
        !r.u32(refSize) || !r.u32(keySize))
        return damaged("is not a baked mesh");
    // Another format, or another build of the navigation library: not an error, just not usable.
    if (format != kBakeFormat || tileVersion != uint32_t(DT_NAVMESH_VERSION) || refSize != sizeof(dtPolyRef))
        return false;
    // A file under the same name made from other boxes (a clash of the name's hash).
    if (keySize != key.size() || r.left < keySize || std::memcmp(r.p, key.data(), keySize) != 0) return false;
    r.p += keySize;
    r.left -= keySize;
    // The same limit of 16384 tiles that build() sets with its 14 tile bits; it also bounds the
    // resize below.
    if (!r.u32(count) || count > 1u << 14) return damaged("is not a baked mesh");
    BuiltMesh mesh;
    mesh.key = key;
    mesh.tiles.resize(count);
    for (auto& t : mesh.tiles) {
        uint32_t size = 0;
        // The size is checked against what is left before the bytes are copied, and has to cover
        // at least the tile header, which the mesh reads first.
        if (!r.take(&t.tx, 4) || !r.take(&t.ty, 4) || !r.take(&t.polys, 4) || !r.u32(size) || size > r.left ||
            size < sizeof(dtMeshHeader))
            return damaged("is cut short");
        t.data.assign(r.p, r.p + size);
        r.p += size;
        r.left -= size;
    }
    if (r.left != 0) return damaged("has bytes after its tiles");
    out = std::move(mesh);
    return true;
}

// Fields go out in the order readBaked takes them in, so the two have to change together. A
// failure is logged and goes no further: the mesh just built stays in use.
void NavModule::Impl::writeBaked(const std::string& dir, const BuiltMesh& built) {
    std::vector<unsigned char> bytes;
    auto put = [&](const void* p, size_t n) {
        bytes.insert(bytes.end(), static_cast<const unsigned char*>(p),
                     static_cast<const unsigned char*>(p) + n);
    };
    auto u32 = [&](uint32_t v) { put(&v, sizeof v); };
    put(kBakeMagic, sizeof kBakeMagic);
    u32(kBakeFormat);
    u32(uint32_t(DT_NAVMESH_VERSION));
    u32(uint32_t(sizeof(dtPolyRef)));
    u32(uint32_t(built.key.size()));
    put(built.key.data(), built.key.size());
    u32(uint32_t(built.tiles.size()));
    for (auto& t : built.tiles) {
        put(&t.tx, 4);
        put(&t.ty, 4);
        put(&t.polys, 4);
        u32(uint32_t(t.data.size()));
        put(t.data.data(), t.data.size());
    }
    const uint64_t sum = fnv1a(bytes.data(), bytes.size());
    put(&sum, sizeof sum);

    namespace fs = std::filesystem;
    // Only the file name is taken from bakedName, since `dir` itself stands for the folder that
    // the name otherwise includes.
    const fs::path file = fs::path(dir) / fs::path(bakedName(built.key)).filename();
    // The bytes go to a temporary file that is then renamed, so a reader finds either the earlier
    // file or the complete new one, not half of one.
    const fs::path tmp = fs::path(file).concat(".tmp");
    std::error_code ec;
    // An error here is not looked at: if the folder cannot be made, opening the file in it fails
    // and the flush below reports that.
    fs::create_directories(dir, ec);
    {
        // The block ends before the rename so that the stream is closed by then; some systems
        // refuse to rename an open file.
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!o.flush()) {
            logError("navigation: cannot write {}", tmp.string());
            return;
        }
    }
    fs::rename(tmp, file, ec);
    if (ec)
        logError("navigation: cannot write {}: {}", file.string(), ec.message());
    else
        logInfo("navigation: baked {} ({} tiles, {} bytes)", file.string(), built.tiles.size(), bytes.size());
}

// Drops the crowd and the query before the mesh they point into. Destinations and recent builds
// are kept: the first let place() resume paths on the next mesh, the second let build() reuse
// tiles.
void NavModule::Impl::clear() {
    for (auto* a : agents) a->crowdIndex_ = -1;
    settled = false;
    crowd.reset();
    query.reset();
    mesh.reset();
    tiles = polys = 0;
}

// ---- agents ---------------------------------------------------------------------------------

bool NavModule::Impl::nearest(const Vec3& p, const Vec3& extents, dtPolyRef& ref, Vec3& out) const {
    ref = 0;
    // No query means no mesh has been built. Callers that get true back may therefore use the
    // query without a test of their own.
    if (!query) return false;
    float pt[3];
    // Success with ref 0 means nothing was found: check the ref, not only the status.
    if (dtStatusFailed(query->findNearestPoly(&p.x, &extents.x, &filter, &ref, pt)) || ref == 0) return false;
    out = fromDt(pt);
    return true;
}

dtCrowdAgentParams NavModule::Impl::params(const NavMeshAgent& a) const {
    dtCrowdAgentParams p{};
    // The crowd was set up for agents of up to maxAgentRadius, so a larger one is held to that.
    p.radius = std::min(a.radius, settings.maxAgentRadius);
    p.height = a.height;
    p.maxAcceleration = a.acceleration;
    // Stopping is a top speed of 0 and not a dropped target, so the agent brakes at its
    // acceleration and its path is still there when it goes on.
    p.maxSpeed = a.isStopped ? 0.f : a.speed;
    // Ranges grow with the agent: a radius of 0.25 looks 3 units around for neighbours and 7.5
    // units ahead for shortcuts.
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 2;
    p.queryFilterType = 0;
    return p;
}

// Puts an agent into the crowd, or leaves it at -1 when there is no crowd, no free slot or no mesh
// near it. Calling it for an agent already placed does nothing.
void NavModule::Impl::place(NavMeshAgent& a) {
    if (a.crowdIndex_ >= 0 || !crowd) return;
    // The crowd works at mesh height, so the offset is taken off here and added again in
    // writeBack.
    Vec3 pos = a.transform().position() - Vec3(0, a.baseOffset, 0);
    auto p = params(a);
    int idx = crowd->addAgent(&pos.x, &p);
    if (idx < 0) {
        if (!a.warnedOffMesh_) logError("NavMeshAgent on {}: the crowd is full", a.object().path());
        a.warnedOffMesh_ = true;
        return;
    }
    if (crowd->getAgent(idx)->state == DT_CROWDAGENT_STATE_INVALID) {
        // Not on the mesh: stay as placed, and try again when asked to move.
        crowd->removeAgent(idx);
        return;
    }
    a.crowdIndex_ = idx;
    a.appliedSpeed_ = a.speed;
    a.appliedAcceleration_ = a.acceleration;
    a.appliedRadius_ = a.radius;
    a.appliedHeight_ = a.height;
    // Without this, sync would take the object's present position for an outside move and place
    // the agent a second time.
    a.lastWritten_ = a.transform().position();
    if (a.hasDestination_ && !a.arrived_) {
        dtPolyRef ref;
        Vec3 at;
        // Looked up anew from the world position, because polygon references from an earlier mesh
        // mean nothing in this one.
        if (nearest(a.destination_, settings.queryExtents, ref, at)) crowd->requestMoveTarget(idx, ref, &at.x);
    }
}

void NavModule::Impl::unplace(NavMeshAgent& a) {
    if (a.crowdIndex_ >= 0 && crowd) crowd->removeAgent(a.crowdIndex_);
    a.crowdIndex_ = -1;
}

void NavModule::Impl::sync(NavMeshAgent& a, float) {
    if (a.crowdIndex_ < 0) return;
    // Something else moved the object (a teleport, a scenario `move`): put the agent there.
    if (glm::length(a.transform().position() - a.lastWritten_) > 1e-3f) {
        unplace(a);
        place(a);
        if (a.crowdIndex_ < 0) return;
    }
    // Only a changed value is sent on. Stopping an agent with speed 3.5 compares 3.5 with 0 and
    // updates once; after that 0 is stored and the next frame finds nothing to do.
    if (a.appliedSpeed_ != (a.isStopped ? 0.f : a.speed) || a.appliedAcceleration_ != a.acceleration ||
        a.appliedRadius_ != a.radius || a.appliedHeight_ != a.height) {
        auto p = params(a);
        crowd->updateAgentParameters(a.crowdIndex_, &p);
        a.appliedSpeed_ = p.maxSpeed;
        a.appliedAcceleration_ = a.acceleration;
        // The radius as set, not as limited by params(): the limited value would differ from
        // a.radius on each frame for an agent that is too large.
        a.appliedRadius_ = a.radius;
        a.appliedHeight_ = a.height;
    }
}

// Length of the line from the agent through the corners the crowd has at hand: from the origin by
// (3, 0, 0) to (3, 0, 4) it is 3 + 4 = 7. The crowd keeps only the next few corners, so the sum is
// the full way left only when reachesEnd is true.
float NavModule::Impl::cornersDistance(const dtCrowdAgent& ag, bool& reachesEnd) const {
    reachesEnd = ag.ncorners > 0 && (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END);
    float d = 0;
    Vec3 prev = fromDt(ag.npos);
    for (int i = 0; i < ag.ncorners; ++i) {
        Vec3 c = fromDt(&ag.cornerVerts[i * 3]);
        d += glm::length(c - prev);
        prev = c;
    }
    return d;
}

void NavModule::Impl::writeBack(NavMeshAgent& a, float dt) {
    if (a.crowdIndex_ < 0) return;
    const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex_);
    if (!ag || !ag->active) return;
    Vec3 pos = fromDt(ag->npos) + Vec3(0, a.baseOffset, 0);
    a.transform().setPosition(pos);
    // Read back from the transform and not copied from pos, so that rounding on the way through it
    // does not look like an outside move to sync.
    a.lastWritten_ = a.transform().position();
    Vec3 v = fromDt(ag->vel);
    Vec3 flat(v.x, 0, v.z);
    // Below this speed the direction is mostly jitter, and a zero vector has none at all, so the
    // object keeps its facing.
    if (a.updateRotation && glm::length(flat) > 0.05f) {
        Quat want = lookRotation(flat);
        // The most it may turn this frame: at 120 degrees per second and a frame of 0.05 seconds,
        // 6 degrees.
        a.transform().setRotation(rotateTowards(a.transform().rotation(), want, a.angularSpeed * dt));
    }
    if (a.hasDestination_ && !a.arrived_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
        bool end = false;
        float d = cornersDistance(*ag, end);
        // Without the check for the end, a corner close by on a long path would count as arrival.
        if (end && d <= std::max(a.stoppingDistance, kArriveEpsilon)) {
            a.arrived_ = true;
            a.arrivedAt_ = fromDt(ag->corridor.getTarget());
            // Dropping the target ends the steering and lets quietState treat the agent as at
            // rest. hasDestination_ stays set, while arrived_ keeps place() from asking for the
            // path again.
            crowd->resetMoveTarget(a.crowdIndex_);
        }
    }
}

// The order is fixed: sync brings changes made to the objects into the crowd, the crowd moves, and
// writeBack passes the result on. Writing back first would overwrite an outside move before sync
// could see it.
void NavModule::step(float dt) {
    Impl& m = *impl_;
    if (!m.crowd || dt <= 0) return;
    // The loops walk a copy, so a change to the registered list while transforms are being set
    // does not upset them.
    auto agents = m.agents;
    for (auto* a : agents) m.sync(*a, dt);
    bool quiet = m.quietState(m.before);
    // Skips the crowd only when nobody has a target, the last update changed nothing and the
    // values are still those it ended with. A changed speed or a new agent shows up in `before`
    // and starts the stepping again.
    if (!(quiet && m.settled && m.before == m.settledState)) {
        // A frame of 0.12 seconds gives 2.4, rounded up to 3 steps of 0.04.
        int n = std::max(1, int(std::ceil(dt / kMaxCrowdStep)));
        for (int i = 0; i < n; ++i) m.crowd->update(dt / float(n), nullptr);
        m.settled = quiet && m.quietState(m.after) && m.after == m.before;
        // Swapped and not copied, so both vectors keep their storage from frame to frame.
        if (m.settled) std::swap(m.settledState, m.after);
    }
    for (auto* a : agents) m.writeBack(*a, dt);
}

bool NavModule::setDestination(NavMeshAgent& a, const Vec3& target) {
    Impl& m = *impl_;
    // Second chance for an agent that was not near the mesh when it was enabled and has been moved
    // since.
    if (a.crowdIndex_ < 0) m.place(a);
    if (a.crowdIndex_ < 0) {
        if (!a.warnedOffMesh_)
            logError("NavMeshAgent on {}: setDestination needs an active agent placed on a navigation mesh",
                     a.object().path());
        a.warnedOffMesh_ = true;
        return false;
    }
    dtPolyRef ref;
    Vec3 at;
    if (!m.nearest(target, m.settings.queryExtents, ref, at)) {
        logError("NavMeshAgent on {}: no navigation mesh near the destination ({}, {}, {})", a.object().path(),
                 target.x, target.y, target.z);
        return false;
    }
    // This only files the request; the crowd searches during later updates, and pathPending() is
    // true until then. The fields below change only after it was accepted, so a failed call leaves
    // the earlier destination in place.
    if (!m.crowd->requestMoveTarget(a.crowdIndex_, ref, &at.x)) return false;
    a.destination_ = target;
    a.hasDestination_ = true;
    a.arrived_ = false;
    return true;
}

void NavModule::resetPath(NavMeshAgent& a) {
    // Cleared for an unplaced agent too, or a later place() would ask for the dropped path again.
    a.hasDestination_ = false;
    a.arrived_ = false;
    if (a.crowdIndex_ >= 0 && impl_->crowd) impl_->crowd->resetMoveTarget(a.crowdIndex_);
}

bool NavModule::warp(NavMeshAgent& a, const Vec3& position) {
    Impl& m = *impl_;
    dtPolyRef ref;
    Vec3 at;
    // The spot is looked up before anything is changed, so a failed warp leaves the agent and its
    // path as they were.
    if (!m.nearest(position, m.settings.queryExtents, ref, at)) return false;
    m.unplace(a);
    a.hasDestination_ = false;
    a.arrived_ = false;
    // Must come before place(), which reads the position from the transform, and after the flags
    // are cleared, or place() would request the old destination.
    a.transform().setPosition(at + Vec3(0, a.baseOffset, 0));
    m.place(a);
    return a.crowdIndex_ >= 0;
}

float NavModule::remainingDistance(const NavMeshAgent& a) const {
    const Impl& m = *impl_;
    if (!a.hasDestination_) return 0;
    if (a.arrived_ || a.crowdIndex_ < 0 || !m.crowd)
        return glm::length(a.transform().position() - a.arrivedAt_);
    const dtCrowdAgent* ag = m.crowd->getAgent(a.crowdIndex_);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return std::numeric_limits<float>::infinity();
    float pts[kMaxPath * 3];
    int n = 0;
    const auto& c = ag->corridor;
    // Straightens the whole corridor up to the target, since the crowd's own corner list covers
    // only the next few turns.
    if (dtStatusFailed(m.query->findStraightPath(ag->npos, c.getTarget(), c.getPath(), c.getPathCount(), pts,
                                                 nullptr, nullptr, &n, kMaxPath)))
        return std::numeric_limits<float>::infinity();
    float d = 0;
    Vec3 prev = fromDt(ag->npos);
    for (int i = 0; i < n; ++i) {
        d += glm::length(fromDt(&pts[i * 3]) - prev);
        prev = fromDt(&pts[i * 3]);
    }
    return d;
}

// Not the opposite of pathPending: after a failed search both are false.
bool NavModule::hasPath(const NavMeshAgent& a) const {
    if (!a.hasDestination_ || a.arrived_ || a.crowdIndex_ < 0 || !impl_->crowd) return false;
    return impl_->crowd->getAgent(a.crowdIndex_)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavModule::pathPending(const NavMeshAgent& a) const {
    if (!a.hasDestination_ || a.arrived_ || a.crowdIndex_ < 0 || !impl_->crowd) return false;
    auto s = impl_->crowd->getAgent(a.crowdIndex_)->targetState;
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

Vec3 NavModule::velocity(const NavMeshAgent& a) const {
    if (a.crowdIndex_ < 0 || !impl_->crowd) return Vec3(0);
    return fromDt(impl_->crowd->getAgent(a.crowdIndex_)->vel);
}

// ---- queries --------------------------------------------------------------------------------

bool NavModule::samplePosition(const Vec3& p, float maxDistance, Vec3& out) const {
    dtPolyRef ref;
    Vec3 ext(maxDistance, std::max(maxDistance, impl_->settings.queryExtents.y), maxDistance);
    if (!impl_->nearest(p, ext, ref, out)) return false;
    Vec3 d = out - p;
    return std::sqrt(d.x * d.x + d.z * d.z) <= maxDistance + 1e-4f;
}

// The corners begin with the start and end with the target, both moved onto the mesh. They are
// cleared first, so a false result leaves the list empty.
bool NavModule::findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const {
    const Impl& m = *impl_;
    corners.clear();
    dtPolyRef a, b;
    Vec3 pa, pb;
    if (!m.nearest(from, m.settings.queryExtents, a, pa) || !m.nearest(to, m.settings.queryExtents, b, pb))
        return false;
    dtPolyRef path[kMaxPath];
    int np = 0;
    if (dtStatusFailed(m.query->findPath(a, b, &pa.x, &pb.x, &m.filter, path, &np, kMaxPath)) || np == 0)
        return false;
    // Detour reports success even when it only got part of the way and then returns the path to
    // the closest polygon it reached, so the last polygon has to be compared.
    if (path[np - 1] != b) return false; // the target is not reachable from the start
    float pts[kMaxPath * 3];
    int n = 0;
    if (dtStatusFailed(m.query->findStraightPath(&pa.x, &pb.x, path, np, pts, nullptr, nullptr, &n, kMaxPath)))
        return false;
    for (int i = 0; i < n; ++i) corners.push_back(fromDt(&pts[i * 3]));
    return true;
}

} // namespace ws
