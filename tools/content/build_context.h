#pragma once
// What the parts of the gameplay scene share while it is built: the sources, the first error, the
// laid track and the ground already taken.
#include "engine/core/math.h"
#include "tools/content/clearance.h"
#include "tools/content/level_builder.h"
#include "tools/content/source_reader.h"
#include "tools/content/track.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ws::content {

struct BuildContext {
    BuildContext(const BuildInput& sources, std::string& firstError) : in(sources), error(firstError) {}

    const BuildInput& in;
    std::string& error;

    std::optional<TrackCurve> track;
    double spacing = 0; // between track nodes, set by readTrack
    int nodeCount = 0;
    double trainStart = 0, carSpacing = 0, turnSpeed = 0; // set by readTrains
    double railHeight = 0.58;
    // Stretches of track taken by crossings and bridges, where no platform may stand.
    std::vector<std::pair<double, double>> busy;
    std::vector<std::pair<Vec3, Vec3>> roads;        // each crossing's road, end to end
    std::vector<Footprint> taken;                    // lakes, houses, roads, the goods yard, stations
    std::vector<Planting> planted;                   // trees and bushes, for the clearance check
    std::vector<std::string> roadNames;              // the crossing of each road
    std::vector<std::pair<double, double>> treeFree; // stretches of track with no trees beside

    Reader reader(const std::string& where) { return Reader{where, error}; }
    std::string worldFile() const;
    std::string levelFile(int level) const;
    bool onTrack(Reader& r, double d, const char* what) const;
    // Index of the first node ahead of distance d.
    int nodeAhead(double d) const;
    Vec3 nodePos(int i) const { return track->pointAt(i * spacing); }
};

} // namespace ws::content
