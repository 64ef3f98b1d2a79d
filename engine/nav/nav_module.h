#pragma once
// Navigation: a tiled navigation mesh built when a scene has loaded, from the boxes the scene marks
// walkable (NavMeshSurface) minus the footprints of NavMeshObstacle boxes, and a crowd that moves
// every NavMeshAgent over it once per frame after the behaviours' updates, in scaled time.
// Adding or removing a surface or obstacle later rebuilds the mesh at the start of the next frame.
#include "engine/core/engine.h"
#include "engine/core/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ws {

class NavMeshSurface;
class NavMeshObstacle;
class NavMeshAgent;

struct NavBuildSettings {
    float cellSize = 0.15f;    // horizontal voxel size
    float cellHeight = 0.1f;   // vertical voxel size
    float agentRadius = 0.25f; // clearance kept from edges and obstacles
    float agentHeight = 1.8f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f; // degrees
    int tileSize = 96;           // cells per tile side
    int minRegionSize = 4;       // cells per side of the smallest island kept
    int mergeRegionSize = 20;
    int maxAgents = 256;
    int buildThreads = 0; // threads that voxelise tiles at once; 0: one per core, at most 8
    int keptBuilds = 4;   // earlier builds kept for reuse by a build of the same boxes and settings
    // Meshes baked ahead (scripts/bake-navmesh) ship in the assets' "navmesh" folder, one file per
    // set of boxes and settings: a build that finds its own there takes the tiles instead of
    // voxelising (a level's mesh costs some 150 M instructions to voxelise).
    bool useBaked = true;
    // When set, every mesh that is voxelised is also written into this folder, named as the
    // lookup expects (how scripts/bake-navmesh makes the files).
    std::string bakeDir;
    float maxAgentRadius = 1.0f;
    // How far (half extents) setDestination and samplePosition look for the mesh around a point.
    Vec3 queryExtents{2.0f, 4.0f, 2.0f};
    // Component types whose "size" / "center" fields give walkable boxes for surfaces that take
    // their shapes from colliders (read through the type registry; triggers are skipped).
    std::vector<std::string> boxColliderTypes{"BoxCollider"};
};

class NavModule : public EngineModule {
public:
    NavModule();
    ~NavModule() override;
    const char* moduleName() const override { return "nav"; }
    void beginFrame() override;
    void afterUpdate() override;
    void sceneLoaded(Scene&) override;
    void sceneUnloading(Scene&) override;

    static NavModule* get(); // nullptr when the engine runs without navigation

    NavBuildSettings& settings();
    // Builds the mesh from the registered surfaces and obstacles now and places the agents on it.
    // False (and no mesh) when there is nothing walkable.
    bool build();
    bool hasMesh() const;
    int tileCount() const;
    int polygonCount() const;
    // Seconds the last build took.
    double lastBuildSeconds() const;
    // How many builds took their tiles from an earlier build of the same boxes and settings, how
    // many from a baked file, and how many voxelised them.
    uint64_t reusedBuilds() const;
    uint64_t bakedBuilds() const;
    uint64_t voxelisedBuilds() const;

    // The nearest point on the mesh within `maxDistance` (horizontal) of `p`.
    bool samplePosition(const Vec3& p, float maxDistance, Vec3& out) const;
    // The corners of the shortest path over the mesh, from start to end included.
    bool findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const;

    // Moves the agents by dt seconds (afterUpdate passes the frame's scaled delta).
    void step(float dt);

    // Registration by the components while they are enabled.
    void add(NavMeshSurface& s);
    void remove(NavMeshSurface& s);
    void add(NavMeshObstacle& o);
    void remove(NavMeshObstacle& o);
    void add(NavMeshAgent& a);
    void remove(NavMeshAgent& a);

    // Agent services behind NavMeshAgent's methods.
    bool setDestination(NavMeshAgent& a, const Vec3& target);
    void resetPath(NavMeshAgent& a);
    bool warp(NavMeshAgent& a, const Vec3& position);
    float remainingDistance(const NavMeshAgent& a) const;
    bool hasPath(const NavMeshAgent& a) const;
    bool pathPending(const NavMeshAgent& a) const;
    Vec3 velocity(const NavMeshAgent& a) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

void registerNavTypes();

} // namespace ws
