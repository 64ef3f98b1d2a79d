/*
 * Turns the world source's control points into a dense polyline and answers queries by distance
 * along it. The constructor fills the samples and their running lengths as parallel arrays;
 * pointAt interpolates between them, and headingAt and sideAt build on pointAt. readTrack checks
 * the source, constructs the curve and stores it with the spacing and node count in the build
 * context, so it has to succeed before other steps use cx.track.
 */
#include "tools/content/track.h"

#include "tools/content/build_context.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ws::content {

namespace {

// Gives p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the tangents there. The y of a Vec2
// becomes the world's z.
Vec3 catmullRom(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, double t) {
    double t2 = t * t, t3 = t2 * t;
    auto axis = [&](double a, double b, double c, double d) {
        return 0.5 *
               ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
    };
    return Vec3(float(axis(p0.x, p1.x, p2.x, p3.x)), 0.0f, float(axis(p0.y, p1.y, p2.y, p3.y)));
}

} // namespace

TrackCurve::TrackCurve(const std::vector<Vec2>& cp) {
    constexpr int kSamplesPerSpan = 64;
    size_t n = cp.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        // An end span lacks an outer neighbour, so the end point is repeated: of 3 points, span 0
        // uses 0, 0, 1, 2 and span 1 uses 0, 1, 2, 2.
        const Vec2& p0 = cp[i == 0 ? 0 : i - 1];
        const Vec2& p3 = cp[i + 2 < n ? i + 2 : n - 1];
        for (int s = 0; s < kSamplesPerSpan; ++s)
            samples_.push_back(catmullRom(p0, cp[i], cp[i + 1], p3, double(s) / kSamplesPerSpan));
    }
    // Each span stops short of its end point, which the next one supplies, so the last is added
    // here: 3 points give 2 * 64 + 1 = 129 samples.
    if (n > 0) samples_.push_back(Vec3(cp[n - 1].x, 0, cp[n - 1].y));
    cumulative_.push_back(0);
    for (size_t i = 1; i < samples_.size(); ++i)
        cumulative_.push_back(cumulative_.back() + double(glm::distance(samples_[i - 1], samples_[i])));
    length_ = cumulative_.empty() ? 0 : cumulative_.back();
}

Vec3 TrackCurve::pointAt(double d) const {
    if (samples_.size() < 2) return samples_.empty() ? Vec3(0) : samples_[0];
    d = std::clamp(d, 0.0, length_);
    // The first sample at or beyond d: with lengths 0, 4, 10 and d = 7, hi is 2 and f is (7 - 4) /
    // 6 = 0.5.
    size_t hi = size_t(std::lower_bound(cumulative_.begin(), cumulative_.end(), d) - cumulative_.begin());
    if (hi == 0) return samples_[0];
    if (hi >= samples_.size()) return samples_.back();
    double span = cumulative_[hi] - cumulative_[hi - 1];
    double f = span > 0 ? (d - cumulative_[hi - 1]) / span : 0;
    return samples_[hi - 1] + (samples_[hi] - samples_[hi - 1]) * float(f);
}

double TrackCurve::headingAt(double d) const {
    // The direction is taken across one unit of track; at either end the clamp leaves a one-sided
    // half unit.
    double a = std::clamp(d - 0.5, 0.0, length_), b = std::clamp(d + 0.5, 0.0, length_);
    Vec3 dir = pointAt(b) - pointAt(a);
    return glm::degrees(std::atan2(double(dir.x), double(dir.z)));
}

Vec3 TrackCurve::sideAt(double d, double offset) const {
    double h = glm::radians(headingAt(d));
    // Right of a heading h (0 = +Z) is (cos h, 0, -sin h).
    return pointAt(d) + Vec3(float(std::cos(h) * offset), 0, float(-std::sin(h) * offset));
}

std::string nodeName(int i) { return fmt::format("N{:03}", i); }

// A level fits in a few kilometres; these keep a slip of the pen from building for hours.
constexpr double kMaxTrackCoordinate = 20000;
constexpr size_t kMaxTrackPoints = 1000;
constexpr double kMaxTrackNodes = 5000;

bool readTrack(BuildContext& cx) {
    auto r = cx.reader(cx.worldFile() + ": track");
    const auto& w = cx.in.world;
    if (!w.is_object() || !w.contains("track") || !w["track"].is_object()) return r.fail("missing \"track\"");
    const auto& t = w["track"];
    const nlohmann::json* pts;
    if (!r.list(t, "points", pts, true)) return false;
    std::vector<Vec2> cp;
    for (auto& p : *pts) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
            return r.fail("each point is [x, z]");
        // The negated <= also refuses a NaN, which a plain > would let through.
        if (!(std::abs(p[0].get<double>()) <= kMaxTrackCoordinate &&
              std::abs(p[1].get<double>()) <= kMaxTrackCoordinate))
            return r.fail(fmt::format("point {} is beyond +-{:g}", p.dump(), kMaxTrackCoordinate));
        cp.push_back(Vec2(p[0].get<float>(), p[1].get<float>()));
    }
    if (cp.size() > kMaxTrackPoints) return r.fail(fmt::format("more than {} points", kMaxTrackPoints));
    if (cp.size() < 2) return r.fail("a track needs at least two points");
    if (!r.number(t, "spacing", cx.spacing, 4.0)) return false;
    // A car switches nodes within 2 units; nodes closer than that would be skipped in one frame.
    if (cx.spacing <= 2.5) return r.fail("\"spacing\" must be more than 2.5 units");
    cx.track.emplace(cp);
    if (cx.track->length() / cx.spacing > kMaxTrackNodes)
        return r.fail(fmt::format("a track of {:.0f} units makes more than {} nodes", cx.track->length(),
                                  kMaxTrackNodes));
    // One node at the start plus one per whole spacing: 103 units at 4 give 25 + 1 = 26, and the
    // last 3 units get none.
    cx.nodeCount = int(std::floor(cx.track->length() / cx.spacing)) + 1;
    return true;
}

} // namespace ws::content
