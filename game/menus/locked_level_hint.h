#pragma once
// Feedback on the level picker for a press on a locked level: the button shakes and a hint says
// which level opens it. Silent and writes nothing: the picker itself ignores such a press.
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace ws {

class RectTransform;
class Text;

class LockedLevelHint : public Behaviour {
public:
    Handle<SceneObject> Panel; // shown while the hint is up
    Handle<Text> Hint;
    std::vector<Handle<RectTransform>> Buttons; // level order: entry 0 is level 1
    float showSeconds = 2.5f;

    // Bound to each level button after the picker's own handler, with the button's level number.
    void Pressed(int level);
    void onUpdate() override;

private:
    Handle<RectTransform> shaking_;
    float restX_ = 0;
    double shakeSince_ = -1, hintUntil_ = -1;
};

namespace lockhint {
// "Level 5 is locked: complete level 4 to open it."
std::string text(int level);
// Sideways offset of a shaking button `t` seconds into its shake (0 after it, 0.4 s long).
float shakeOffset(double t);
inline constexpr double kShakeSeconds = 0.4;
} // namespace lockhint

void registerLockedLevelHint();

} // namespace ws
