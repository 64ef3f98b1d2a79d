/*
 * Turns the tops of world-space boxes into height grids and answers nearest-point, path and
 * movement queries on them. build comes first: it groups the tops, rasterises each group, cuts out
 * blocked cells and erodes the rest, and it keeps the config whose climb limit the queries reuse.
 * A grid holds one height per cell, so within a group a higher top hides a lower one. heightAt,
 * findPath and move begin with locate, which picks the grid and cell under a point, while nearest
 * scans the cells around its point in every grid. The queries keep their working data local and
 * leave the grids unchanged.
 */
#include "engine/nav/grid_nav.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <queue>

namespace ws {

namespace {

// Marks a cell as not walkable. NaN is unequal to itself, so `t == t` asks whether a cell is
// walkable, and range tests written as `<=` fail on it. Compiler modes that assume there are no
// NaNs would break these tests.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

// Needs a convex hull in counter-clockwise order, as topFace and footprintHull produce. The point
// must lie to the left of every edge; the small tolerance counts points on an edge as inside.
// Fewer than three corners enclose nothing.
bool insideHull(const std::vector<Vec2>& hull, Vec2 p) {
    if (hull.size() < 3) return false;
    for (size_t i = 0; i < hull.size(); ++i) {
        Vec2 a = hull[i], b = hull[(i + 1) % hull.size()];
        if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < -1e-6f) return false;
    }
    return true;
}

// The face of the box that looks most upward, as its four corners and its outward normal.
struct TopFace {
    std::vector<Vec2> hull; // x, z
    Vec3 point{0}, normal{0, 1, 0};
};

TopFace topFace(const NavBox& b) {
    // Each row walks round one face, using the corner numbering of worldBox, where bit 0 is x, bit
    // 1 is y and bit 2 is z. Row {2, 3, 7, 6} is the +y face, for example. A change to that
    // numbering must be made here too.
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                    {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    Vec3 mid(0);
    for (auto& p : b) mid += p / 8.0f;
    TopFace best;
    // Lower than the y of any unit normal, so the first face with an area is taken.
    float bestY = -2;
    for (auto& f : faces) {
        Vec3 p0 = b[size_t(f[0])], p1 = b[size_t(f[1])], p2 = b[size_t(f[2])], p3 = b[size_t(f[3])];
        Vec3 n = glm::cross(p1 - p0, p3 - p0);
        // A face without area has no direction, and normalizing its zero vector would give NaN.
        if (glm::length(n) < 1e-12f) continue;
        n = glm::normalize(n);
        Vec3 fc = (p0 + p1 + p2 + p3) / 4.0f;
        // The rows do not all wind the same way, so a normal pointing toward the box's middle is
        // turned round. In an upright box one unit high, the +y face first gets (0, -1, 0); its
        // centre lies 0.5 above the middle, the dot product is -0.5, and the normal flips to point
        // up.
        if (glm::dot(n, fc - mid) < 0) n = -n;
        if (n.y <= bestY) continue;
        bestY = n.y;
        best.point = fc;
        best.normal = n;
        std::vector<Vec2> pts{{p0.x, p0.z}, {p1.x, p1.z}, {p2.x, p2.z}, {p3.x, p3.z}};
        // Counter-clockwise order around the centre.
        Vec2 c(fc.x, fc.z);
        std::sort(pts.begin(), pts.end(), [c](Vec2 a, Vec2 d) {
            return std::atan2(a.y - c.y, a.x - c.x) < std::atan2(d.y - c.y, d.x - c.x);
        });
        best.hull = pts;
    }
    return best;
}

} // namespace

void GridNav::clear() {
    grids_.clear();
    walkableCells_ = 0;
}

bool GridNav::build(const std::vector<NavBox>& walk, const std::vector<NavBox>& block,
                    const GridNavConfig& config) {
    // The old grids go before anything can fail, so a false result leaves no stale ones to query.
    clear();
    config_ = config;
    // The steepest allowed top as the y of its unit normal: 45 degrees gives about 0.707. The test
    // below allows a little less, so rounding does not reject a slope exactly at the limit.
    const float minUp = std::cos(glm::radians(config.agentMaxSlope));
    struct Top {
        TopFace face;
        Vec2 lo, hi;
    };
    std::vector<Top> tops;
    for (auto& b : walk) {
        Top t{topFace(b), {}, {}};
        if (t.face.normal.y < minUp - 1e-4f) continue; // too steep to stand on
        t.lo = t.hi = t.face.hull[0];
        for (auto& p : t.face.hull) {
            t.lo = glm::min(t.lo, p);
            t.hi = glm::max(t.hi, p);
        }
        tops.push_back(std::move(t));
    }
    if (tops.empty()) return false;

    // Boxes whose tops touch (within a cell) share a grid; far-apart stations get grids of their own.
    std::vector<int> parent(tops.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Finds the representative of a group and points each visited entry straight at it, which
    // keeps later lookups short.
    std::function<int(int)> root = [&](int i) {
        return parent[size_t(i)] == i ? i : parent[size_t(i)] = root(parent[size_t(i)]);
    };
    // Bounding rectangles in x and z are compared with a margin of two cells, 0.3 at the default
    // size. Height plays no part, so boxes above one another join the same group. Joins chain: if
    // A touches B and B touches C, all three share a grid.
    const float gap = config.cellSize * 2;
    for (size_t i = 0; i < tops.size(); ++i)
        for (size_t j = i + 1; j < tops.size(); ++j)
            if (tops[i].lo.x <= tops[j].hi.x + gap && tops[j].lo.x <= tops[i].hi.x + gap &&
                tops[i].lo.y <= tops[j].hi.y + gap && tops[j].lo.y <= tops[i].hi.y + gap)
                parent[size_t(root(int(i)))] = root(int(j));

    std::vector<std::pair<std::vector<Vec2>, Vec2>> blockHulls; // footprint, (bottom, top) heights
    for (auto& b : block) {
        Vec3 l, h;
        boxBounds(b, l, h);
        blockHulls.push_back({footprintHull(b), Vec2(l.y, h.y)});
    }
    // Every walkable box is also solid: one standing over another's top leaves no head room there.
    std::vector<std::pair<std::vector<Vec2>, Vec2>> solids;
    for (auto& b : walk) {
        Vec3 l, h;
        boxBounds(b, l, h);
        solids.push_back({footprintHull(b), Vec2(l.y, h.y)});
    }

    for (size_t r = 0; r < tops.size(); ++r) {
        // Only the representative of a group builds its grid, so each group is built once.
        if (root(int(r)) != int(r)) continue;
        Vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (size_t i = 0; i < tops.size(); ++i)
            if (root(int(i)) == int(r)) lo = glm::min(lo, tops[i].lo), hi = glm::max(hi, tops[i].hi);
        Grid g;
        g.cs = config.cellSize;
        // Counts cells for the current size, including a rim of one cell on each side, in long
        // long so that the product does not overflow an int. The loop below grows the size by half
        // until the count fits. A 600 by 600 group at 0.15 needs 4002 x 4002, about 16 million; at
        // 0.225 about 7.1 million; at 0.3375 it is 1780 x 1780, about 3.2 million, which is under
        // the default limit.
        auto cells = [&] {
            return (long long)(std::ceil((hi.x - lo.x) / g.cs) + 2) *
                   (long long)(std::ceil((hi.y - lo.y) / g.cs) + 2);
        };
        while (cells() > config.maxCellsPerGrid) g.cs *= 1.5f;
        // The origin sits one cell before the group's low corner, which makes the rim on that
        // side; the + 2 below leaves room for the one on the far side.
        g.x0 = lo.x - g.cs;
        g.z0 = lo.y - g.cs;
        g.w = int(std::ceil((hi.x - lo.x) / g.cs)) + 2;
        g.h = int(std::ceil((hi.y - lo.y) / g.cs)) + 2;
        g.top.assign(size_t(g.w) * size_t(g.h), kNone);
        auto centre = [&](int x, int z) {
            return Vec2(g.x0 + (float(x) + 0.5f) * g.cs, g.z0 + (float(z) + 0.5f) * g.cs);
        };

        for (size_t i = 0; i < tops.size(); ++i) {
            if (root(int(i)) != int(r)) continue;
            const TopFace& f = tops[i].face;
            int x0 = std::max(0, int((tops[i].lo.x - g.x0) / g.cs)),
                x1 = std::min(g.w - 1, int((tops[i].hi.x - g.x0) / g.cs));
            int z0 = std::max(0, int((tops[i].lo.y - g.z0) / g.cs)),
                z1 = std::min(g.h - 1, int((tops[i].hi.y - g.z0) / g.cs));
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) {
                    // A cell belongs to a top when its centre does, so a partly covered cell can
                    // fall either way.
                    Vec2 c = centre(x, z);
                    if (!insideHull(f.hull, c)) continue;
                    // Height of the face's plane at the cell centre. With normal (0.6, 0.8, 0) and
                    // a face point at height 1, a cell one unit further along x gets 1 - 0.6 / 0.8
                    // = 0.25.
                    float y = f.point.y -
                              (f.normal.x * (c.x - f.point.x) + f.normal.z * (c.y - f.point.z)) / f.normal.y;
                    float& t = g.top[size_t(z) * size_t(g.w) + size_t(x)];
                    // The first top to reach a cell sets it, and after that only a higher one
                    // does. The NaN test is needed because `y > t` is false for an empty cell.
                    if (!(t == t) || y > t) t = y;
                }
        }
        // Head room, then obstacles (a little below them too, to take the ground they stand on).
        const float below = std::max(config.agentMaxClimb, 0.2f);
        for (int z = 0; z < g.h; ++z)
            for (int x = 0; x < g.w; ++x) {
                float& t = g.top[size_t(z) * size_t(g.w) + size_t(x)];
                if (!(t == t)) continue;
                Vec2 c = centre(x, z);
                // Only a box whose bottom lies above this cell counts, so a box does not block its
                // own top. At the default height of 1.8, a bottom 1.5 above the cell removes it
                // and one 2.0 above leaves it.
                for (auto& [hull, ys] : solids)
                    if (ys.x > t + 1e-3f && ys.x < t + config.agentHeight && insideHull(hull, c)) t = kNone;
                if (!(t == t)) continue;
                for (auto& [hull, ys] : blockHulls)
                    if (t >= ys.x - below && t <= ys.y && insideHull(hull, c)) t = kNone;
            }
        // Erosion: a cell stays walkable only with the agent's radius of walkable cells around it
        // that it can step to.
        const int er = int(std::ceil(config.agentRadius / g.cs));
        // Results go into a copy because the neighbour tests must see the grid as it was. Eroding
        // in place would let each removed cell remove the next, and the cut would spread across
        // the grid.
        std::vector<float> eroded = g.top;
        for (int z = 0; z < g.h; ++z)
            for (int x = 0; x < g.w; ++x) {
                float t = g.at(x, z);
                if (!(t == t)) continue;
                bool keep = true;
                for (int dz = -er; dz <= er && keep; ++dz)
                    for (int dx = -er; dx <= er && keep; ++dx) {
                        // Keeps the neighbourhood round. A radius of 0.25 with 0.15 cells gives er
                        // = 2, so offset (2, 0) is tested (4 <= 4) and (2, 1) is not (5 > 4).
                        if (dx * dx + dz * dz > er * er) continue;
                        int nx = x + dx, nz = z + dz;
                        // The grid border, an unwalkable cell and a drop or rise above the climb
                        // all count as an edge. Heights are compared with the middle cell: a 45
                        // degree ramp rises 0.3 over two 0.15 cells, within the climb of 0.4, so
                        // it stays.
                        if (!g.ok(nx, nz) || std::abs(g.at(nx, nz) - t) > config.agentMaxClimb) keep = false;
                    }
                if (!keep) eroded[size_t(z) * size_t(g.w) + size_t(x)] = kNone;
            }
        g.top = std::move(eroded);
        long long n = 0;
        for (float t : g.top) n += t == t;
        // A group with nothing left is dropped, so every stored grid has at least one walkable
        // cell. findPath relies on that when it looks for a substitute goal.
        if (n == 0) continue;
        walkableCells_ += n;
        grids_.push_back(std::move(g));
    }
    return walkableCells_ > 0;
}

// Grids are tried in build order and the first match wins. The outputs are written only on
// success, and ok runs first because at does no bounds check.
bool GridNav::locate(const Vec3& p, float reach, int& grid, int& cx, int& cz) const {
    for (size_t i = 0; i < grids_.size(); ++i) {
        const Grid& g = grids_[i];
        int x = int(std::floor((p.x - g.x0) / g.cs)), z = int(std::floor((p.z - g.z0) / g.cs));
        if (g.ok(x, z) && std::abs(g.at(x, z) - p.y) <= reach) {
            grid = int(i), cx = x, cz = z;
            return true;
        }
    }
    return false;
}

// Gives the height stored for the cell, taken at its centre, so on a ramp the answer changes in
// steps.
bool GridNav::heightAt(const Vec3& p, float& y) const {
    int gi, x, z;
    if (!locate(p, config_.agentMaxClimb + 0.05f, gi, x, z)) return false;
    y = grids_[size_t(gi)].at(x, z);
    return true;
}

bool GridNav::nearest(const Vec3& p, const Vec3& ext, Vec3& out) const {
    float best = std::numeric_limits<float>::max();
    bool found = false;
    for (const Grid& g : grids_) {
        // Only cells under the search box are visited, clamped to the grid; a box that misses the
        // grid gives an empty range.
        int x0 = std::max(0, int(std::floor((p.x - ext.x - g.x0) / g.cs))),
            x1 = std::min(g.w - 1, int(std::floor((p.x + ext.x - g.x0) / g.cs)));
        int z0 = std::max(0, int(std::floor((p.z - ext.z - g.z0) / g.cs))),
            z1 = std::min(g.h - 1, int(std::floor((p.z + ext.z - g.z0) / g.cs)));
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                if (!g.ok(x, z)) continue;
                float t = g.at(x, z);
                if (std::abs(t - p.y) > ext.y) continue;
                // The point of the cell's square nearest to p.
                float qx = std::clamp(p.x, g.x0 + float(x) * g.cs, g.x0 + float(x + 1) * g.cs);
                float qz = std::clamp(p.z, g.z0 + float(z) * g.cs, g.z0 + float(z + 1) * g.cs);
                Vec3 q(qx, t, qz);
                // The distance is measured in three dimensions, so a cell right below p can lose
                // to one beside it at a closer height. On a tie the cell found first stays.
                float d = glm::length(q - p);
                if (d < best) best = d, out = q, found = true;
            }
    }
    return found;
}

// Samples the segment every quarter cell or closer: a length of 1.0 with 0.15 cells gives 27
// steps. Each sample must be walkable and within the climb of the sample before it, so a long ramp
// passes while a ledge does not. The heights come from the cells, not from the line.
bool GridNav::lineClear(const Grid& g, const Vec3& a, const Vec3& b) const {
    Vec3 d = b - a;
    float len = std::sqrt(d.x * d.x + d.z * d.z);
    int steps = std::max(1, int(std::ceil(len / (g.cs * 0.25f))));
    float prevY = a.y;
    for (int i = 1; i <= steps; ++i) {
        Vec3 p = a + d * (float(i) / float(steps));
        int x = int(std::floor((p.x - g.x0) / g.cs)), z = int(std::floor((p.z - g.z0) / g.cs));
        if (!g.ok(x, z) || std::abs(g.at(x, z) - prevY) > config_.agentMaxClimb) return false;
        prevY = g.at(x, z);
    }
    return true;
}

// Returns false only when `from` is not on a grid. A path that stops short still returns true,
// with `complete` telling the two apart.
bool GridNav::findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners, bool* complete) const {
    corners.clear();
    if (complete) *complete = false;
    const float reach = config_.agentMaxClimb + 0.05f;
    int ga, ax, az, gb, bx, bz;
    if (!locate(from, reach, ga, ax, az)) return false;
    const Grid& g = grids_[size_t(ga)];
    bool reachable = locate(to, reach, gb, bx, bz) && gb == ga;
    if (!reachable) {
        // A target on another grid (or off it): head for the cell of this grid nearest to it.
        float best = std::numeric_limits<float>::max();
        // locate may have left bx and bz unset or filled in for another grid. This scan replaces
        // them with the cell whose centre is horizontally closest to the target.
        for (int z = 0; z < g.h; ++z)
            for (int x = 0; x < g.w; ++x)
                if (g.ok(x, z)) {
                    Vec2 c(g.x0 + (float(x) + 0.5f) * g.cs - to.x, g.z0 + (float(z) + 0.5f) * g.cs - to.z);
                    float d = glm::dot(c, c);
                    if (d < best) best = d, bx = x, bz = z;
                }
    }
    const int w = g.w;
    auto id = [w](int x, int z) { return z * w + x; };
    const size_t n = size_t(g.w) * size_t(g.h);
    std::vector<float> cost(n, std::numeric_limits<float>::max());
    std::vector<int> came(n, -1);
    std::vector<char> closed(n, 0);
    // Cost of the shortest 8-way route on open ground, in cells: 3 across and 2 down is 3 + 0.414
    // * 2 = 3.83, two diagonals and one straight step. It must not exceed the real cost, or the
    // search could settle for a longer path.
    auto heur = [&](int x, int z) {
        float dx = float(std::abs(x - bx)), dz = float(std::abs(z - bz));
        return (std::max(dx, dz) + 0.41421356f * std::min(dx, dz));
    };
    using Node = std::pair<float, int>;
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> open;
    const int start = id(ax, az), goal = id(bx, bz);
    cost[size_t(start)] = 0;
    open.push({heur(ax, az), start});
    int bestCell = start;
    float bestH = heur(ax, az);
    while (!open.empty()) {
        int c = open.top().second;
        open.pop();
        // A cell is pushed again whenever a cheaper way to it turns up, and its older entries stay
        // in the queue. The cheapest comes out first, so later ones are skipped here.
        if (closed[size_t(c)]) continue;
        closed[size_t(c)] = 1;
        int cx = c % w, cz = c / w;
        // Remembers the visited cell closest to the goal, which becomes the end of the path if the
        // goal is never reached.
        if (float hh = heur(cx, cz); hh < bestH) bestH = hh, bestCell = c;
        if (c == goal) break;
        const float ct = g.at(cx, cz);
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dz) continue;
                int nx = cx + dx, nz = cz + dz;
                if (!g.ok(nx, nz) || std::abs(g.at(nx, nz) - ct) > config_.agentMaxClimb) continue;
                // Both cells beside a diagonal must be walkable, or the path would squeeze past
                // the corner of a blocked one.
                if (dx && dz && (!g.ok(cx + dx, cz) || !g.ok(cx, cz + dz))) continue; // no corner cutting
                int ni = id(nx, nz);
                float nc = cost[size_t(c)] + (dx && dz ? 1.41421356f : 1.0f);
                if (nc >= cost[size_t(ni)]) continue;
                cost[size_t(ni)] = nc;
                came[size_t(ni)] = c;
                open.push({nc + heur(nx, nz), ni});
            }
    }
    const bool reached = closed[size_t(goal)] != 0;
    const int last = reached ? goal : bestCell;
    std::vector<Vec3> cells;
    for (int c = last; c != -1; c = came[size_t(c)]) {
        int x = c % w, z = c / w;
        cells.push_back(Vec3(g.x0 + (float(x) + 0.5f) * g.cs, g.at(x, z), g.z0 + (float(z) + 0.5f) * g.cs));
        if (c == start) break;
    }
    std::reverse(cells.begin(), cells.end());
    Vec3 startP(from.x, g.at(ax, az), from.z);
    // Has to be read before the lines below overwrite the ends: on an incomplete path it is the
    // centre of the last cell. On a complete one it is the exact target, set to the height of its
    // cell.
    Vec3 endP = reachable && reached ? Vec3(to.x, g.at(bx, bz), to.z) : cells.back();
    cells.front() = startP;
    cells.back() = endP;
    // String pulling: from each corner, the furthest cell still in plain sight.
    corners.push_back(startP);
    size_t i = 0;
    while (i + 1 < cells.size()) {
        // Tries the far end first and moves back. The next cell is taken without a test, because
        // the search already stepped to it, so the loop advances every time.
        size_t j = cells.size() - 1;
        while (j > i + 1 && !lineClear(g, cells[i], cells[j])) --j;
        corners.push_back(cells[j]);
        i = j;
    }
    // Start and end in the same cell leave nothing to pull straight, so the end is added here and
    // a path has at least two corners.
    if (corners.size() == 1) corners.push_back(endP);
    if (complete) *complete = reachable && reached;
    return true;
}

// Tries the full move, then x alone, then z alone, and takes the first that ends in a walkable
// cell near the starting height. Going from (0, 0) to (1, 1) with the way blocked in z ends at (1,
// 0), which is the slide along the edge. If all three fail, or `from` is off the grid, the mover
// stays put.
Vec3 GridNav::move(const Vec3& from, const Vec3& to) const {
    const float reach = config_.agentMaxClimb + 0.05f;
    int gi, x, z;
    if (!locate(from, reach, gi, x, z)) return from;
    const Grid& g = grids_[size_t(gi)];
    auto walkable = [&](Vec3 p, float& y) {
        int cx = int(std::floor((p.x - g.x0) / g.cs)), cz = int(std::floor((p.z - g.z0) / g.cs));
        if (!g.ok(cx, cz) || std::abs(g.at(cx, cz) - from.y) > reach) return false;
        y = g.at(cx, cz);
        return true;
    };
    float y;
    for (Vec3 cand : {to, Vec3(to.x, from.y, from.z), Vec3(from.x, from.y, to.z)})
        if (walkable(cand, y)) return Vec3(cand.x, y, cand.z);
    return from;
}

} // namespace ws
