#pragma once
// Menus without a mouse: the keyboard and a game controller move a focus over the widgets a tap
// could reach and press them.
//
//   arrows, d-pad, left stick    move the focus to the nearest widget that way (a focused
//                                slider takes the keys along its own axis as value steps)
//   Enter, Space, controller A   press the focused widget (the default one when none has it yet)
//   Escape, controller B         press the screen's back widget
//   controller Start             press the widget marked for Start (the pause button)
//
// Which widgets take part is worked out afresh from the UI itself: interactable buttons, toggles
// and sliders on active canvases whose centre a tap would reach, so a dialog that covers the
// screen keeps the focus inside itself and any panel gets navigation without code of its own.
// NavKeys on a widget or a group refines that from scene data.
//
// The navigator runs after the late updates. A behaviour that acts on one of these keys itself
// (the drive keys' pause) takes the press with Input::useKeyDown, and the navigator leaves it.
// The highlight shows from the first navigation key on and hides when the mouse or a finger is
// used; the focus itself stays.
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

#include <vector>

namespace ws {

class NavKeys : public Behaviour {
public:
    bool back = false;      // Escape and the controller's B press it
    bool start = false;     // the controller's Start presses it
    bool preferred = false; // takes the focus first when its screen opens
    bool skip = false;      // never takes the focus, with everything under it (keys still press
                            // a back or Start widget)
};

class UiNavigator : public EngineModule {
public:
    const char* moduleName() const override { return "ui-nav"; }
    void afterLateUpdate() override;
    void sceneUnloading(Scene&) override;

    static UiNavigator* current();

    // The focused widget's object while it can still be reached, else nullptr.
    SceneObject* focused();
    // Whether the focus highlight is on screen (the player is using keys or a controller).
    bool highlighted() const { return shown_; }
    // The focused widget's rectangle in screen pixels; false when nothing is focused.
    bool focusRect(UiRect& out);

    // What the keys do, callable directly (tests, the scenario runner).
    struct Target {
        SceneObject* object;
        UiRect rect; // screen pixels, clipped
    };
    // The widgets the focus can move over now, in drawing order.
    std::vector<Target> targets();
    // Moves the focus one step in a direction (x right, y up); false when nothing lies that way.
    bool move(Vec2 direction);
    // Presses the focused widget, focusing the default one first when none has the focus.
    bool press();
    // Presses the screen's back widget (start: the Start widget); false when there is none.
    bool back(bool start = false);
    void focus(SceneObject* obj);

private:
    SceneObject* defaultTarget(const std::vector<Target>& all);
    void remember(SceneObject* obj);
    void releaseHeld();

    Handle<SceneObject> focus_;
    std::vector<Handle<SceneObject>> history_; // earlier focuses, most recent last
    Handle<SceneObject> held_;                 // shown pressed while Enter is held
    bool shown_ = false;
    float stickX_ = 0, stickY_ = 0; // last frame's stick, for edge detection
    double repeatAt_ = -1;
    Vec2 repeatDir_{0, 0};
};

// Where the focus goes from a rectangle in a direction: the index into `candidates` of the best
// one, or -1. Widgets straight ahead win over nearer ones off to the side.
int navigationPick(const UiRect& from, Vec2 direction, const std::vector<UiRect>& candidates);

} // namespace ws
