#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context (ES 3.0 in the browser). SDL stays inside the .cpp;
// input events are handed to the input feed (engine/platform/input_feed.h).
#include <memory>
#include <string>

namespace ws {

struct WindowOptions {
    int width = 1280;
    int height = 720;
    std::string title = "Whistlestop";
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false; // tests and benches render without showing anything
    bool resizable = true;
    std::string videoDriver; // "" lets SDL choose; "offscreen" renders with no display at all
};

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window and its GL context and makes it current. On failure returns false with
    // the reason in `error` and leaves nothing open.
    bool open(const WindowOptions& options, std::string& error);
    void close();
    bool isOpen() const;
    // The last open failed because no display answers (SDL would only have drawn off screen);
    // an explicit videoDriver "offscreen" or SDL_VIDEODRIVER is taken as meant.
    bool noDisplay() const;

    // Drains SDL's queue: window events are handled here (close, focus, resize, F11 and Alt+Enter
    // fullscreen, F3 debug lines); input events go to the input feed.
    void pollEvents();
    bool closeRequested() const;
    bool focused() const;
    // What the window manager reports: losing focus also releases every held key and button.
    void setFocused(bool focused);
    bool fullscreen() const;
    void setFullscreen(bool on);
    void toggleFullscreen() { setFullscreen(!fullscreen()); }

    // The window's size in points when out of fullscreen (while fullscreen: the size it had
    // before), what a next run opens it at.
    void windowedSize(int& width, int& height) const;
    int drawableWidth() const;
    int drawableHeight() const;
    void swap();
    bool vsyncActive() const;

    std::string driverName() const;
    std::string glRenderer() const; // e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ws
