#pragma once
// Input as the game reads it: touches, mouse, keys by name and named axes, all sampled once per
// frame. Positions are screen pixels with the origin at the bottom-left.
//
// Events come in through the injection calls (the window shell converts SDL events, tests and
// scenarios call them directly) and are queued; InputModule applies them at the start of each
// frame. A frame takes each pointer or key through at most one change: a press and a release
// queued together land in two successive frames, so the game always sees the press.
#include "engine/core/engine.h"
#include "engine/core/math.h"

#include <string>
#include <string_view>
#include <vector>

namespace ws {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0, 0};      // pixels, origin bottom-left
    Vec2 deltaPosition{0, 0}; // movement since the last frame
    TouchPhase phase = TouchPhase::Began;
    Vec2 pressPosition{0, 0}; // where the finger went down
};

class Input {
public:
    // ---- reading (this frame) ---------------------------------------------------------------
    static int touchCount();
    static Touch getTouch(int index); // a default Touch when out of range
    static const std::vector<Touch>& touches();

    // The pointer. While fingers are down (simulateMouseWithTouches) it follows the first finger
    // and button 0 mirrors it, as on a phone.
    static Vec2 mousePosition();
    static Vec2 mouseDelta();                   // pointer movement since the last frame
    static Vec2 mouseScrollDelta();             // wheel movement this frame
    static bool getMouseButtonDown(int button); // went down this frame
    static bool getMouseButton(int button);     // held (including the frame it went down)
    static bool getMouseButtonUp(int button);   // went up this frame

    // Keys by lower-case name: "space", "f9", "escape", "up", "w", "return", "left shift"...
    static bool getKey(std::string_view name);
    static bool getKeyDown(std::string_view name);
    static bool getKeyUp(std::string_view name);
    // Takes a key's press for the rest of the frame: a behaviour that acted on it keeps later
    // readers (the menu navigation) from acting on it again.
    static void useKeyDown(std::string_view name);
    static bool anyKey();
    static bool anyKeyDown();
    // No key held, none went down or up this frame: every key query answers false.
    static bool keysIdle();

    // Named axes in -1..1. "Horizontal" and "Vertical" combine the arrow keys and WASD, the game
    // controller's left stick and d-pad, on-screen joysticks and injected values; the source with
    // the largest magnitude wins. Controller axes are also readable by their own names
    // ("leftx", "triggerright", ...). Unknown names read 0.
    static float getAxis(std::string_view name);
    static float getAxisRaw(std::string_view name) { return getAxis(name); }

    static Vec2 screenSize();
    static int screenWidth();
    static int screenHeight();
    static void setScreenSize(int width, int height);

    static inline bool simulateMouseWithTouches = true;

    // ---- injection --------------------------------------------------------------------------
    static void injectTouch(int fingerId, TouchPhase phase, Vec2 position);
    static void injectMouseMove(Vec2 position);
    static void injectMouseButton(int button, bool down, Vec2 position);
    static void injectMouseWheel(Vec2 delta);
    static void injectKey(std::string_view name, bool down);
    // Sets an axis value from a named source until that source sets it again ("scenario",
    // "controller", "joystick:<id>").
    static void setAxis(std::string_view name, float value, std::string_view source = "inject");
    static void clearAxisSource(std::string_view source);
    // Game controller, by SDL's lower-case names. Sticks and the d-pad also feed the two main
    // axes; buttons read as keys named "controller <button>".
    static void injectControllerAxis(std::string_view name, float value);
    static void injectControllerButton(std::string_view name, bool down);
    // Releases every key, button and finger (window focus lost); queued like other events.
    static void releaseAll();

    // Applies the queued events for a new frame. Called by InputModule::beginFrame.
    static void advanceFrame();
    // Forgets all state and queued events (a fresh engine, a new scenario).
    static void reset();

    // Unsimulated mouse for the UI event system, so a finger is not seen twice.
    static Vec2 rawMousePosition();
    static bool rawMouseButton(int button);
    static bool rawMouseButtonDown(int button);
    static bool rawMouseButtonUp(int button);

    static std::string normalizeKeyName(std::string_view name);
};

// Applies queued input at the start of every frame.
class InputModule : public EngineModule {
public:
    InputModule();
    const char* moduleName() const override { return "input"; }
    void beginFrame() override { Input::advanceFrame(); }
};

// The input subsystem has no component types; this registers its scenario commands.
void registerInputTypes();

} // namespace ws
