#pragma once
// Driving from a desktop keyboard or a game controller. The keys move the throttle slider itself
// (so the throttle stays the one source of speed and the slider shows what the keys did), and
// Escape presses the pause or the resume button as a finger would.
//   up / w, controller right trigger: throttle up;   down / s, left trigger: throttle down;
//   escape, controller B: pause, or resume when paused (closes the help panel when it is open);
//   controller Start: the same, where the scene has a pause panel;
//   h, controller Y: the horn (the HUD's horn button).
// The arrows the keys drive with are taken from the menu navigation while the throttle is live.
// Losing the window's focus presses the pause button too (unless a panel is already up).
#include "engine/core/object.h"

namespace ws {

class Slider;

class DriveKeys : public Behaviour {
public:
    Handle<Slider> throttle; // the slider the keys move; this object's own when empty
    float rate = 0.8f;       // slider range per second of key held (full range in 1.25 s)
    Handle<SceneObject> pauseButton;
    Handle<SceneObject> resumeButton;
    Handle<SceneObject> pausePanel;
    Handle<SceneObject> helpPanel;
    Handle<SceneObject> helpOkButton;
    Handle<SceneObject> hornButton;

    void onUpdate() override;

    // How far the keys and triggers push the throttle this frame, in -1..1.
    static float push();

private:
    bool focused_ = true;
};

} // namespace ws
