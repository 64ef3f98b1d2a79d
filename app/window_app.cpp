#include "app/window_app.h"

#include "engine/platform/window_app.h"
#include "engine/settings/settings.h"

#include <algorithm>

namespace ws {

int runWindowed(Engine& engine, const AppOptions& opts) {
    const Settings& s = Settings::get();
    WindowRunOptions w;
    // The window's size and first scene are settings, so `--set window.width=1920` or
    // WHISTLESTOP_WINDOW_WIDTH changes them without a new command-line option.
    if (s.has("window.width")) w.window.width = std::clamp(s.getInt("window.width"), 160, 7680);
    if (s.has("window.height")) w.window.height = std::clamp(s.getInt("window.height"), 120, 4320);
    if (s.has("window.fullscreen")) w.window.fullscreen = s.getBool("window.fullscreen");
    if (s.has("window.vsync")) w.window.vsync = s.getBool("window.vsync");
    if (s.has("window.first_scene")) w.scene = s.getString("window.first_scene");
    w.frames = opts.frames;
    w.screenshot = opts.screenshot;
    if (!w.screenshot.empty() && w.frames <= 0) w.frames = 60; // a capture needs an end
    return runWindowed(engine, w);
}

} // namespace ws
