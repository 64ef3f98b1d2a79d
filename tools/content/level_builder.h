#pragma once
// Expands the level sources (assets/levels/) into the gameplay scene (assets/scenes/GamePlay.json).
//
// world.json holds what every level shares: the track as control points in the ground plane, where
// the trains start, the road crossings and bridges by distance along the track, and the scenery.
// levelNN.json holds one level's objective set: its station markers by distance along the track,
// and any further objects of the set. The tool tools/level_builder writes the scene; a unit test
// regenerates it in memory and fails when the committed scene has drifted from its sources.
//
// The parts of the scene are made by the files beside this one: track.h (the curve and its
// nodes), world.h (ground, crossings, bridges, lakes, towns, scenery), trains.h, objectives.h
// (the levels' station chains), stops.h (what happens at a platform), hud.h (the level
// controller, cameras and interfaces) and scene_writer.h (the committed text).
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace ws::content {

struct BuildInput {
    nlohmann::json world;
    std::vector<nlohmann::json> levels; // level 1 first; missing levels have an empty set
    std::string levelsDir;              // for error messages
};

// Reads world.json and level01.json .. level10.json from `dir`.
bool readSources(const std::string& dir, BuildInput& in, std::string& error);
// What the builder writes: the scene, the three train prefabs and their models, by file name
// under assets/.
struct BuildOutput {
    std::vector<std::pair<std::string, nlohmann::ordered_json>> files; // "scenes/GamePlay.json", ...
};

// Builds the documents. On error names the source file and the entry.
bool buildGamePlay(const BuildInput& in, BuildOutput& out, std::string& error);

} // namespace ws::content
