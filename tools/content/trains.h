#pragma once
// The player's trains: three of the same build (a locomotive and two coaches), one prefab each,
// standing inactive at the start of the track until the controller picks one.
#include "game/play/catalogue.h"
#include "tools/content/scene_parts.h"

namespace ws::content {

struct BuildContext;

inline constexpr int kTrainCount = 3;
inline constexpr auto& kTrainNames = values::Trains; // green, red, yellow
inline constexpr const char* kTrainPrefabs[kTrainCount] = {"PlayerTrainGreen", "PlayerTrainRed",
                                                           "PlayerTrainYellow"};
inline constexpr int kCars = 3;
inline constexpr const char* kCarNames[kCars] = {names::TrainBody, "Coach1", "Coach2"};

// Reads world.json's "trains" (start, car spacing, turn speed) into the context.
bool readTrains(BuildContext& cx);
// The prefab holds its cars in a straight line: the track must run straight under them.
bool startIsStraight(const BuildContext& cx);
// The "Trains" object: every train at the start, each car heading for its node ahead.
Json trains(const BuildContext& cx);
// Train t's prefab document.
Json trainPrefab(const BuildContext& cx, int t);

} // namespace ws::content
