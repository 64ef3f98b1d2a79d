#pragma once
// The windowed frame loop: opens the window, loads the first scene and calls Engine::frame once
// per displayed frame until the window closes or the game quits.
#include "engine/platform/window.h"

#include <functional>
#include <string>

namespace ws {

class Engine;

struct FrameInfo {
    int frame = 0;
    double milliseconds = 0; // update, render and swap of this frame
    float dt = 0;            // the step the engine was given (0 while the window is away)
    Window& window;
};

// What a driver of the loop wants after a frame (see WindowRunOptions::drive).
enum class FrameStep { Continue, Stop, SaveAndStop };

struct WindowRunOptions {
    WindowOptions window;
    std::string scene;      // first scene, the app's choice
    int frames = -1;        // stop after this many frames (-1: run until closed)
    std::string screenshot; // PNG of the last frame (after `frames`, or on the driver's SaveAndStop)
    float fixedDt = 0;      // > 0: advance game time by this per frame instead of by the clock
    int paceFps = 60;       // without vsync, sleep to hold this rate (0: run flat out)
    // Called after each frame (tests, benches).
    std::function<void(const FrameInfo&)> onFrame;
    // Called after each engine frame, before the swap (the frame's pixels are still readable):
    // a driver such as the autoplay acts here and may end the run on this frame, SaveAndStop
    // writing it to `screenshot` first.
    std::function<FrameStep(int frame, float dt)> drive;
    // Called once with the window still open after the last frame (the app remembers its size).
    std::function<void(const Window&)> onClose;
};

// Returns the process exit code: 0 after a normal close or quit, 1 when the window or the first
// scene could not be opened, kNoDisplayExit when there is no display to open it on. An error
// thrown from a frame goes on to the caller, after the renderer and the window are released.
constexpr int kNoDisplayExit = 3;
int runWindowed(Engine& engine, const WindowRunOptions& options);

} // namespace ws
