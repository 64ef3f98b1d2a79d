#pragma once
// Station stops: a drop group named "Drop" whose direct children are the passengers who leave the
// train there. Both components act once, when the group is first activated by the station chain:
// the HUD goes, the passengers walk their paths and vanish after 5 s, and a level-ending stop
// shows the completion strip at 4 s and loads the result scene at 10 s. The result key keeps the
// empty string the countdown wrote, which the result screen reads as a completion.
#include "engine/core/object.h"
#include "engine/core/routine.h"

#include <vector>

namespace ws {

// An intermediate stop: afterwards the next station of the played level, or (levels 2 and 3) the
// end of the level.
class DropObjective : public Behaviour {
public:
    std::vector<Handle<SceneObject>> nexttarget; // element 0 serves level 4, ... element 6 level 10
    Handle<SceneObject> MainCanvas;              // the driving HUD
    // Carried for scenes that set them; nothing reads them.
    Handle<SceneObject> slider;
    bool isLastObjective = false;

    void onStart() override;
};

// The last stop of a level: the passengers walk off and the level ends.
class IsLastDrop : public Behaviour {
public:
    Handle<SceneObject> MainCanvas;

    void onStart() override;
};

namespace stations {
// Starts one passenger walking off: its path mover on, the walk clip playing. A passenger without
// either is a scene fault, logged with the passenger's path; the stop goes on without it.
void walkOff(SceneObject& passenger);
// After 5 s every direct child of the group stops where it is and vanishes.
Routine removePassengers(Handle<SceneObject> group);
// After 4 s the HUD goes (again) and the objective strip slides in with the completion text.
Routine announceCompletion(Handle<SceneObject> mainCanvas);
// After 10 s the result scene loads.
Routine loadResult();
} // namespace stations

} // namespace ws
