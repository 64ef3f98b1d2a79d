#pragma once
// What buttons, toggles and sliders share: the interactable switch, the pressed state and the
// tint the renderer applies to the widget's image.
#include "engine/core/object.h"

namespace ws {

class Selectable : public Behaviour {
public:
    bool interactable = true;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // interactable, and no CanvasGroup above says otherwise.
    bool isInteractable() const;
    bool pressed() const { return pressed_; }
    // Shows the widget pressed (a key holding it down) or lets it go.
    void holdPressed(bool on) { pressed_ = on && isInteractable(); }
    Color tint() const;

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onDisable() override { pressed_ = false; }

protected:
    bool pressed_ = false;
};

} // namespace ws
