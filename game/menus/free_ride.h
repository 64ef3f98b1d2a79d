#pragma once
// The free ride: the chosen train round a loop of track on the throttle alone, with no countdown
// and no stations. The scene holds the three player trains, inactive; this wakes the chosen one
// while the scene is created, so the throttle and the follow camera find it when they start.
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace ws {

class Text;

class FreeRideController : public Behaviour {
public:
    std::vector<Handle<SceneObject>> Trains; // each named as "SelectedCArs" names its train
    Handle<Text> TrainName;                  // shows which train runs; optional

    void onCreate() override;

    // The stored train's name, or the green train's when the store names no train of ours.
    static std::string trainToDrive(const std::string& stored);
    // What the player reads for a train's name ("Green Train"); empty for an unknown name.
    static std::string displayName(const std::string& train);
};

void registerFreeRideController();

} // namespace ws
