#pragma once
// The screen the game draws on: its size in pixels, captures of what was drawn, and how soon it
// may go to sleep. Headless there is no picture: the size stays at the 800 x 480 reference and
// capture refuses.
#include <functional>
#include <string>

namespace ws {

class Screen {
public:
    // The same size the input system and the UI use (Input::screenSize): one truth.
    static int width();
    static int height();
    static void setSize(int w, int h);

    // Saves the next finished frame as a PNG. Returns false (and logs why) when there is nothing
    // to capture, e.g. headless. In a window the file is written right after this frame's render.
    static bool capture(const std::string& path);

    // The renderer installs the capture service while it owns a GL context.
    using CaptureHandler = std::function<bool(const std::string& path)>;
    static void setCaptureHandler(CaptureHandler h);

    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
    // Seconds of inactivity before the screen dims, NeverSleep or SystemSetting. In the window,
    // NeverSleep holds off the desktop's screen saver while the game runs.
    static void setSleepTimeout(int timeout); // engine/platform/device_services.cpp
    static int sleepTimeout();
};

} // namespace ws
