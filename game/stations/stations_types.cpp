/*
 * Enters the components of the station stops in the engine's type registry, tying each string name
 * to a C++ member so that data can refer to it. Nothing here runs a stop; the behaviour lives in
 * the classes themselves.
 */
#include "game/stations/stations_types.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/registry.h"
#include "engine/nav/nav_components.h"
#include "game/movement/slider_controller.h"
#include "game/stations/animation_controller.h"
#include "game/stations/drop_objective.h"
#include "game/stations/platform_brake.h"
#include "game/stations/station_sounds.h"
#include "game/stations/walking_passengers.h"

namespace ws {

// The strings repeat the members' spelling, odd cases such as "MainCAnves" included. Renaming a
// member leaves its string as it was, and changing a string breaks whatever data still uses the
// old one.
void registerStationTypes() {
    types().add<StationChime>("StationChime").field("chime", &StationChime::chime);
    // The three numbers are read on each late update, so a change takes effect while the component
    // runs. Walkers added after enabling are not heard until the next enable, which sizes the
    // stored positions.
    types()
        .add<PassengerFootsteps>("PassengerFootsteps")
        .field("Walkers", &PassengerFootsteps::Walkers)
        .field("walkingSpeed", &PassengerFootsteps::walkingSpeed)
        .field("holdSeconds", &PassengerFootsteps::holdSeconds)
        .field("volume", &PassengerFootsteps::volume);
    types()
        .add<DropObjective>("DropObjective")
        .field("nexttarget", &DropObjective::nexttarget)
        .field("MainCanvas", &DropObjective::MainCanvas)
        .field("slider", &DropObjective::slider)
        .field("isLastObjective", &DropObjective::isLastObjective);
    types().add<IsLastDrop>("IsLastDrop").field("MainCanvas", &IsLastDrop::MainCanvas);

    types()
        .add<AnimationController>("AnimationController")
        .field("MainCAnves", &AnimationController::MainCAnves)
        .field("MainBusCam", &AnimationController::MainBusCam);

    // The deceleration is left out because it is worked out at run time, not set by the scene.
    types()
        .add<PlatformBrake>("PlatformBrake")
        .field("StopPoint", &PlatformBrake::StopPoint)
        .field("Throttle", &PlatformBrake::Throttle);

    // Agent_ and Anim are overwritten when the component starts, so values set for them beforehand
    // do not last.
    types()
        .add<Agentcontroller>("Agentcontroller")
        .field("Agent_", &Agentcontroller::Agent_)
        .field("Anim", &Agentcontroller::Anim)
        .field("Destination", &Agentcontroller::Destination)
        .field("Current_Destination", &Agentcontroller::Current_Destination)
        .op("Run", &Agentcontroller::Run)
        .op("Idle", &Agentcontroller::Idle);
    // Destination is a single handle here, while Agentcontroller has a list under the same name.
    types()
        .add<Agentcontroller_Drop>("Agentcontroller_Drop")
        .field("Agent_", &Agentcontroller_Drop::Agent_)
        .field("Anim", &Agentcontroller_Drop::Anim)
        .field("Destination", &Agentcontroller_Drop::Destination)
        .op("Run", &Agentcontroller_Drop::Run)
        .op("Idle", &Agentcontroller_Drop::Idle);
    types()
        .add<passengerController>("passengerController")
        .field("Animater_Float", &passengerController::Animater_Float);
}

} // namespace ws
