/*
 * Gives the movement components, their fields and their callable methods text names in the shared
 * type registry. A single call registers them all, and passes on to the vehicle presentation and
 * hover code, which register their own types.
 */
#include "game/movement/movement_types.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/registry.h"
#include "engine/ui/slider.h"
#include "game/movement/drive_keys.h"
#include "game/movement/driver_wheel.h"
#include "game/movement/hover_car.h"
#include "game/movement/slider_controller.h"
#include "game/movement/traffic_cars.h"
#include "game/movement/train_sound.h"
#include "game/movement/vehicle_presentation.h"
#include "game/movement/way_points.h"

namespace ws {

void registerMovementTypes() {
    // The angle is registered beside the settings, and the wheel's rolling adds to whatever angle
    // it holds. The last position and its flag stay out, because enabling the wheel sets them
    // again.
    types()
        .add<DriverWheel>("DriverWheel")
        .field("car", &DriverWheel::car)
        .field("radius", &DriverWheel::radius)
        .field("angle", &DriverWheel::angle);
    types()
        .add<WayPoints>("WayPoints")
        .field("nodes", &WayPoints::nodes)
        .field("isCircular", &WayPoints::isCircular);
    // A field call binds a data member and an op call binds a method. Both belong to the type
    // added at the head of their chain, so a new member of a type goes into that type's chain.
    types()
        .add<WayPath>("WayPath")
        .field("objectToMoveTowards", &WayPath::objectToMoveTowards)
        .field("path", &WayPath::path)
        .field("speed", &WayPath::speed)
        .field("turnSpeed", &WayPath::turnSpeed)
        .field("currentNodeIndex", &WayPath::currentNodeIndex)
        .field("follow", &WayPath::follow)
        .field("isCustomStart", &WayPath::isCustomStart)
        .op("setNewPath", &WayPath::setNewPath)
        .op("setCustomStartNode", &WayPath::setCustomStartNode);
    types().add<DrawWaypoints>("DrawWaypoints");
    // "horn" is the clip and "Horn" the method that plays it; the names differ only in case, so
    // their spelling matters.
    types()
        .add<TrainEngineSound>("TrainEngineSound")
        .field("idlePitch", &TrainEngineSound::idlePitch)
        .field("fullPitch", &TrainEngineSound::fullPitch)
        .field("fullSpeed", &TrainEngineSound::fullSpeed)
        .field("idleVolume", &TrainEngineSound::idleVolume)
        .field("fullVolume", &TrainEngineSound::fullVolume)
        .field("pitchRate", &TrainEngineSound::pitchRate)
        .field("horn", &TrainEngineSound::horn)
        .op("Horn", &TrainEngineSound::Horn);
    types().add<HornButton>("HornButton").op("Sound", &HornButton::Sound);

    // SliderValue is overwritten each update while a slider is set, and CurrentActiveTrain at the
    // start when a listed train is active. A value given to either holds only when that does not
    // happen.
    types()
        .add<SliderController>("SliderController")
        .field("SliderValue", &SliderController::SliderValue)
        .field("SliderObject", &SliderController::SliderObject)
        .field("AllTrain", &SliderController::AllTrain)
        .field("CurrentActiveTrain", &SliderController::CurrentActiveTrain)
        .op("ActiveTrain", &SliderController::ActiveTrain);
    // "SteeEnd_Left" and "SteeEnd_Right" are spelled as the methods are; a button bound by name
    // has to use the same spelling.
    types()
        .add<Steering>("Steering")
        .op("SteerStart_Left", &Steering::SteerStart_Left)
        .op("SteeEnd_Left", &Steering::SteeEnd_Left)
        .op("SteerStart_Right", &Steering::SteerStart_Right)
        .op("SteeEnd_Right", &Steering::SteeEnd_Right);
    types().add<Brake>("Brake").op("ApplyBrakeStart", &Brake::ApplyBrakeStart).op("BrakeEnd", &Brake::BrakeEnd);
    types().add<Race>("Race").op("RaceStart", &Race::RaceStart).op("RaceEnd", &Race::RaceEnd);

    // The private focus flag is left out, since it is state of the running game and not a setting.
    types()
        .add<DriveKeys>("DriveKeys")
        .field("throttle", &DriveKeys::throttle)
        .field("rate", &DriveKeys::rate)
        .field("pauseButton", &DriveKeys::pauseButton)
        .field("resumeButton", &DriveKeys::resumeButton)
        .field("pausePanel", &DriveKeys::pausePanel)
        .field("helpPanel", &DriveKeys::helpPanel)
        .field("helpOkButton", &DriveKeys::helpOkButton)
        .field("hornButton", &DriveKeys::hornButton);

    types().add<TrafficControllerAI>("TrafficControllerAI");
    // The tag is the only setting; the look-ahead distance is a compile-time constant and cannot
    // be set by name.
    types().add<Traffic_RayCast>("Traffic_RayCast").field("tag", &Traffic_RayCast::tag);

    registerVehiclePresentationTypes();
    registerHoverTypes();
}

} // namespace ws
