#include "app/window_app.h"

#include "engine/platform/window_app.h"

namespace ws {

int runWindowed(Engine& engine, const AppOptions& opts) {
    WindowRunOptions w;
    w.frames = opts.frames;
    w.screenshot = opts.screenshot;
    if (!w.screenshot.empty() && w.frames <= 0) w.frames = 60; // a capture needs an end
    return runWindowed(engine, w);
}

} // namespace ws
