/*
 * Measures how far planted trees and bushes stand from occupied ground and from the track, and
 * rejects a layout where a crown would overlap either. The check takes the plantings one by one,
 * tests the footprints before the track, and stops at the first conflict, reported under that
 * planting's source entry.
 */
#include "tools/content/clearance.h"

#include "tools/content/build_context.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ws::content {

// Turns the offset into the rectangle's own axes and keeps only what exceeds the half sizes, so
// any point inside gives 0. With heading 0, half sizes 3 and 2 and an offset of (6, 6), the excess
// is 3 and 4, so the distance is 5.
double Area::distance(const Vec3& p) const {
    double h = glm::radians(heading);
    double dx = p.x - centre.x, dz = p.z - centre.z;
    double lx = dx * std::cos(h) - dz * std::sin(h), lz = dx * std::sin(h) + dz * std::cos(h);
    double ox = std::max(0.0, std::abs(lx) - halfX), oz = std::max(0.0, std::abs(lz) - halfZ);
    return std::sqrt(ox * ox + oz * oz);
}

double crownReach(const std::string& kind) {
    // From the models: the pine's cone 2.7 across, the round tree's two spheres (2.8 across, and
    // 1.8 across 0.6 off its trunk), the bush's (1.6, and 1.0 across 0.67 off).
    if (kind == "TreePine") return 1.35;
    // The smaller sphere decides: 0.6 + 0.9 = 1.5, beyond the larger one's 1.4.
    if (kind == "TreeRound") return 1.5;
    if (kind == "Bush") return 1.17;
    return 0;
}

namespace {

// The track bed and the trains over it: this far either side of the line.
constexpr double kTrackHalfWidth = 2.5;

// Works on the ground plane, ignoring height. If a and b coincide, t stays 0 and the distance to a
// is returned, avoiding a division by zero.
double segmentGap(const Vec3& p, const Vec3& a, const Vec3& b) {
    Vec3 ab = b - a;
    ab.y = 0;
    Vec3 ap = p - a;
    ap.y = 0;
    float len2 = glm::dot(ab, ab);
    float t = len2 > 0 ? std::clamp(glm::dot(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
    Vec3 q = ap - ab * t;
    return std::hypot(double(q.x), double(q.z));
}

} // namespace

bool checkClearances(BuildContext& cx) {
    for (const auto& pl : cx.planted) {
        auto r = cx.reader(pl.where);
        const std::string at = fmt::format("{} at ({:.1f}, {:.1f})", pl.what, pl.at.x, pl.at.z);
        for (const auto& fp : cx.taken) {
            const double d = fp.area.distance(pl.at);
            if (d < pl.reach)
                return r.fail(fmt::format("{} stands {} {} (its crown reaches {:.2f}, the gap is {:.2f})", at,
                                          d == 0 ? "in" : "against", fp.what, pl.reach, d));
        }
        for (int i = 0; i + 1 < cx.nodeCount; ++i) {
            const double d = segmentGap(pl.at, cx.nodePos(i), cx.nodePos(i + 1));
            if (d < kTrackHalfWidth + pl.reach)
                return r.fail(
                    fmt::format("{} stands on the track near node {} ({:.2f} from the line, {:.2f} at least)",
                                at, i, d, kTrackHalfWidth + pl.reach));
        }
    }
    return true;
}

} // namespace ws::content
