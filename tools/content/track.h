#pragma once
// The track: a smoothed curve through the world source's control points, and the nodes the trains
// follow, laid along it at a fixed spacing.
#include "engine/core/math.h"

#include <string>
#include <vector>

namespace ws::content {

struct BuildContext;

// A track through control points (x, z), smoothed and measured by distance.
class TrackCurve {
public:
    // Catmull-Rom through the points, open at both ends. Needs at least two points.
    explicit TrackCurve(const std::vector<Vec2>& controlPoints);
    double length() const { return length_; }
    // Position (y = 0) and heading (degrees about +Y, 0 = +Z) at a distance, clamped to the track.
    Vec3 pointAt(double distance) const;
    double headingAt(double distance) const;
    // A point `offset` to the right of the track (negative: left) at a distance.
    Vec3 sideAt(double distance, double offset) const;

private:
    std::vector<Vec3> samples_;
    std::vector<double> cumulative_;
    double length_ = 0;
};

// The name of track node i ("N007").
std::string nodeName(int i);

// Reads world.json's "track" into the context: the curve, the node spacing and count.
bool readTrack(BuildContext& cx);

} // namespace ws::content
