/*
 * Forwards the screen size to the input system, so no second copy can drift, and passes capture
 * requests to whichever handler is installed. Until setCaptureHandler has run, or after it is
 * given an empty function, capture logs and returns false.
 */
#include "engine/platform/screen.h"

#include "engine/input/input.h"
#include "engine/log/log.h"

namespace ws {

namespace {
Screen::CaptureHandler& handler() {
    static Screen::CaptureHandler h;
    return h;
}
} // namespace

int Screen::width() { return Input::screenWidth(); }
int Screen::height() { return Input::screenHeight(); }
void Screen::setSize(int w, int h) { Input::setScreenSize(w, h); }

bool Screen::capture(const std::string& path) {
    if (!handler()) {
        logError("screen capture to {} skipped: no window is drawing (headless)", path);
        return false;
    }
    return handler()(path);
}

void Screen::setCaptureHandler(CaptureHandler h) { handler() = std::move(h); }

} // namespace ws
