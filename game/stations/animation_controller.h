#pragma once
// A boarding scene: its content (passengers and their clips, a camera that shows them) plays for
// 10 s while the driving camera and the HUD are off. Tagged "Pick" it is a pick-up, after which
// driving resumes; with any other tag it is the drop-off that completes the level.
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace ws {

class AnimationController : public Behaviour {
public:
    Handle<SceneObject> MainCAnves; // the driving HUD
    Handle<SceneObject> MainBusCam; // carries the driving camera

    void onStart() override;

private:
    Routine endPickUp();
    Routine endDropOff();
};

} // namespace ws
