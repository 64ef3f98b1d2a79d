#pragma once
// How the stations look: three builds of platform and station house, picked per station in the
// level sources ("style"), all on the one footprint of the StationPlatform prefab (the platform's
// walkable top and the house's obstacle stay as they are, so passengers walk the same ways).
//
//   "country"  the concrete platform with lamps and benches, a cottage with a pitched roof
//   "town"     a platform under a canopy on posts, a brick hall with a clock tower
//   "halt"     a timber deck with old lamps and flower tubs, a small wooden shelter
#include "tools/content/scene_parts.h"

#include <string>
#include <utility>
#include <vector>

namespace ws::content {

struct StationStyle {
    const char* name;     // as in the level sources
    const char* platform; // the platform's model
    const char* house;    // the station house's model
};

// The style named `name`, or nullptr.
const StationStyle* stationStyle(const std::string& name);
// The style of a station that names none: the last station of a level is a town's, the others
// take turns between country station and halt.
const StationStyle& defaultStationStyle(size_t index, bool last);

// The models the styles add to the shipped ones, as (name, document) for assets/models/.
std::vector<std::pair<std::string, Json>> stationModels();

} // namespace ws::content
