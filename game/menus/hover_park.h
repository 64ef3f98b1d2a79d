#pragma once
// The hover park: a free drive of the hover vehicle over open ground, ramps and a lake. This keeps
// the park playable around the vehicle's own components: the key hint only where there are keys,
// a readout of speed and engine pitch, and the vehicle put back at its start when it leaves the
// park (over the edge, below `fallLimit`) or when the player asks (`Reset`, the R key). Escape
// reaches Home through the menu navigation (the Home button is the screen's back widget).
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace ws {

class Text;

class HoverParkController : public Behaviour {
public:
    Handle<SceneObject> Vehicle;
    Handle<SceneObject> HomeButton;               // pressed by Escape
    std::vector<Handle<SceneObject>> DesktopOnly; // shown on the desktop profile only
    std::vector<Handle<SceneObject>> PhoneOnly;   // shown on the phone profiles only
    Handle<Text> Readout;                         // speed and engine pitch; optional
    float fallLimit = -20;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    // Back to where the vehicle started, level and at rest.
    void Reset();

    // What the readout says.
    static std::string readout(float speed, float pitch);

private:
    Vec3 startPosition_{0, 0, 0};
    Quat startRotation_{1, 0, 0, 0};
    bool haveStart_ = false;
};

void registerHoverParkController();

} // namespace ws
