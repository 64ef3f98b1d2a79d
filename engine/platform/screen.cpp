#include "engine/platform/screen.h"

#include "engine/log/log.h"

namespace ws {

namespace {
Screen::CaptureHandler& handler() {
    static Screen::CaptureHandler h;
    return h;
}
} // namespace

void Screen::setSize(int w, int h) {
    width_ = w > 0 ? w : 1;
    height_ = h > 0 ? h : 1;
}

bool Screen::capture(const std::string& path) {
    if (!handler()) {
        logError("screen capture to {} skipped: no window is drawing (headless)", path);
        return false;
    }
    return handler()(path);
}

void Screen::setCaptureHandler(CaptureHandler h) { handler() = std::move(h); }

} // namespace ws
