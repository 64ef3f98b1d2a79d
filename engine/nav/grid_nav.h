#pragma once
// Navigation on a walkable grid: the backend where Recast/Detour is not available (the browser
// build). The tops of the walkable boxes are rasterised into grids of square cells (one grid per
// group of touching boxes), obstacle footprints are cut out, and everything closer than the
// agent radius to an edge is eroded away, as Recast does. Paths are A* over the cells (8
// neighbours, no corner cutting, height steps up to the climb), pulled straight where the line
// of sight is clear. Pure geometry: no scene, no engine.
#include "engine/core/math.h"
#include "engine/nav/nav_boxes.h"

#include <vector>

namespace ws {

struct GridNavConfig {
    float cellSize = 0.15f;
    float agentRadius = 0.25f;
    float agentHeight = 1.8f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f; // degrees
    // A group whose grid would have more cells than this gets coarser cells.
    long long maxCellsPerGrid = 4'000'000;
};

class GridNav {
public:
    // False (and nothing walkable) when no box has a walkable top left after the cuts.
    bool build(const std::vector<NavBox>& walk, const std::vector<NavBox>& block, const GridNavConfig& config);
    void clear();
    bool empty() const { return walkableCells_ == 0; }
    int gridCount() const { return int(grids_.size()); }
    long long walkableCells() const { return walkableCells_; }

    // The walkable point nearest to p within the half extents (x and z horizontally, y vertically).
    bool nearest(const Vec3& p, const Vec3& extents, Vec3& out) const;
    // The corners from `from` to `to` (both on the grid), both included. When `to` cannot be
    // reached the path ends at the reachable cell nearest to it and `complete` is false.
    bool findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners, bool* complete = nullptr) const;
    // Where a move from `from` (on the grid) toward `to` ends without leaving walkable cells:
    // blocked directions are dropped so the mover slides along edges. The height follows the cells.
    Vec3 move(const Vec3& from, const Vec3& to) const;
    // Walkable height under (x, z) within the climb of y.
    bool heightAt(const Vec3& p, float& y) const;

private:
    struct Grid {
        float x0 = 0, z0 = 0, cs = 0.15f;
        int w = 0, h = 0;
        std::vector<float> top; // NaN: not walkable
        bool ok(int x, int z) const {
            return x >= 0 && z >= 0 && x < w && z < h &&
                   top[size_t(z) * size_t(w) + size_t(x)] == top[size_t(z) * size_t(w) + size_t(x)];
        }
        float at(int x, int z) const { return top[size_t(z) * size_t(w) + size_t(x)]; }
    };
    // The grid and cell under p whose height is within `reach` of p.y.
    bool locate(const Vec3& p, float reach, int& grid, int& cx, int& cz) const;
    bool lineClear(const Grid& g, const Vec3& a, const Vec3& b) const;
    std::vector<Grid> grids_;
    GridNavConfig config_;
    long long walkableCells_ = 0;
};

} // namespace ws
