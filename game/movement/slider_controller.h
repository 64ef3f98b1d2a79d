#pragma once
// The throttle: every frame the slider's value times 6 becomes the speed of every car of the
// train in play. No inertia, no brake: the slider is the only source of speed.
#include "engine/core/object.h"

#include <vector>

namespace ws {

class Slider;

class SliderController : public Behaviour {
public:
    float SliderValue = 0;
    Handle<Slider> SliderObject;
    std::vector<Handle<SceneObject>> AllTrain; // train roots; their direct children are the cars
    Handle<SceneObject> CurrentActiveTrain;

    static constexpr float kSpeedFactor = 6.0f;

    void onStart() override;
    void onUpdate() override;
    void ActiveTrain();
};

// Drive buttons of the scene. The train runs on rails and brakes by the throttle alone, so these
// hooks do nothing; they exist so that buttons bound to them stay harmless.
class Steering : public Behaviour {
public:
    void SteerStart_Left() {}
    void SteeEnd_Left() {}
    void SteerStart_Right() {}
    void SteeEnd_Right() {}
};
class Brake : public Behaviour {
public:
    void ApplyBrakeStart() {}
    void BrakeEnd() {}
};
class Race : public Behaviour {
public:
    void RaceStart() {}
    void RaceEnd() {}
};

} // namespace ws
