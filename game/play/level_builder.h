#pragma once
// Expands the level sources (assets/levels/) into the gameplay scene (assets/scenes/GamePlay.json).
//
// world.json holds what every level shares: the track as control points in the ground plane, where
// the trains start, the road crossings and bridges by distance along the track, and the scenery.
// levelNN.json holds one level's objective set: its station markers by distance along the track,
// and any further objects of the set. The tool tools/level_builder writes the scene; a unit test
// regenerates it in memory and fails when the committed scene has drifted from its sources.
#include "engine/core/math.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace ws::levels {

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

struct BuildInput {
    nlohmann::json world;
    std::vector<nlohmann::json> levels; // level 1 first; missing levels have an empty set
    std::string levelsDir;              // for error messages
};

// Reads world.json and level01.json .. level10.json from `dir`.
bool readSources(const std::string& dir, BuildInput& in, std::string& error);
// What the builder writes: the scene and the three train prefabs, by file name under assets/.
struct BuildOutput {
    std::vector<std::pair<std::string, nlohmann::ordered_json>> files; // "scenes/GamePlay.json", ...
};

// Builds the documents. On error names the source file and the entry.
bool buildGamePlay(const BuildInput& in, BuildOutput& out, std::string& error);
// A document as committed: keys in written order, two-space indent, numbers rounded to 1/1000,
// arrays of plain values on one line.
std::string documentText(const nlohmann::ordered_json& doc);

} // namespace ws::levels
