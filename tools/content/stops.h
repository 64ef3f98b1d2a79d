#pragma once
// Expands the "stop" of a station in a level source into scene objects: what happens at a platform
// once the train has passed its marker. The level builder calls it for every station that has one.
//
//   "stop": { "drop": "DropObjective" | "IsLastDrop",  a drop group "Drop" of passengers who step
//             "passengers": 3,                          off the train and walk off the platform
//             "nexttarget": ["Name", ...],              DropObjective: its next stations by level
//                                                       (element 0 for level 4 ... 6 for level 10;
//                                                       null for none), names of this level's
//                                                       objects; leave out for none
//             "nexttarget": "Name",                     in levels 4 to 10: the one element this
//                                                       level reads, the rest left empty
//             "boarding": "pick" | "dropoff",           a boarding scene with its own camera
//             "boarders": 3 }                           its passengers
//
// A pick-up's passengers wait on the platform as part of the station marker, and are replaced by
// walking ones, at the same places, when the marker hands on to the stop. A drop-off's passengers
// step off the train and walk to the platform's ends.
//
// Positions are in the platform's frame: +X away from the track, +Z along the platform, the
// platform's top at y = 0.9, its edge at x = 2.2; the station house stands at x > 3.75, |z| < 5.
#include "engine/core/math.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace ws::content {

struct StopSite {
    std::string where;     // source entry, for errors ("lv/level01.json: stations[1]: stop")
    std::string station;   // the marker's name
    std::string path;      // where the stop object goes ("/Objectives/Level1/StopStation2")
    Vec3 origin{0, 0, 0};  // track point at the station
    double heading = 0;    // of the platform frame's +Z, degrees about +Y
    bool left = false;     // the platform is left of the track: the marker's frame is turned round
    int level = 1;         // the level whose set the stop belongs to
    double railHeight = 0; // the marker stands this high above the track point
    // The scene path of an object of this level by name; empty when there is none.
    std::function<std::string(const std::string&)> objectPath;
};

struct BuiltStop {
    nlohmann::ordered_json stop;  // the stop object, inactive, for the level's set
    nlohmann::ordered_json crowd; // children for the station marker (the waiting passengers), or null
};

// Reads the stop source; on error names the entry and returns false.
bool buildStop(const nlohmann::json& src, const StopSite& site, BuiltStop& out, std::string& error);

} // namespace ws::content
