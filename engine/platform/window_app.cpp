#include "engine/platform/window_app.h"

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/platform/input_feed.h"
#include "engine/platform/platform_services.h"
#include "engine/platform/screen.h"
#include "engine/render/render_module.h"

#include <chrono>
#include <exception>
#include <thread>

namespace ws {

namespace {
using Clock = std::chrono::steady_clock;

void syncSize(Window& w, RenderModule& r) {
    int dw = w.drawableWidth(), dh = w.drawableHeight();
    if (dw <= 0 || dh <= 0) return; // minimised: keep the last size
    if (dw != r.targetWidth() || dh != r.targetHeight() || dw != Screen::width() || dh != Screen::height()) {
        r.setTargetSize(dw, dh);
        Screen::setSize(dw, dh);
    }
}

// The first scene, then a frame after another until the window closes, the game quits, the driver
// stops or the frame count is reached.
int frames(Engine& engine, const WindowRunOptions& o, Window& window, RenderModule& render) {
    int rc = 0;
    if (!engine.loadSceneNow(o.scene)) {
        logError("window: first scene \"{}\" did not load", o.scene);
        rc = 1;
    }

    auto last = Clock::now();
    for (int frame = 0; rc == 0 && (o.frames < 0 || frame < o.frames); ++frame) {
        auto start = Clock::now();
        window.pollEvents();
        if (window.closeRequested() || Application::quitRequested) break;
        if (window.focused() != Application::focused) setApplicationFocus(window.focused());
        syncSize(window, render);
        // Away from the window the game stands still, as a phone game does in the background.
        float dt = o.fixedDt > 0 ? o.fixedDt : std::chrono::duration<float>(start - last).count();
        last = start;
        if (!window.focused()) dt = 0;
        engine.frame(dt);
        const FrameStep step = o.drive ? o.drive(frame, dt) : FrameStep::Continue;
        const bool lastFrame = step != FrameStep::Continue || frame + 1 == o.frames;
        if (lastFrame && step != FrameStep::Stop && !o.screenshot.empty() && !render.writeFrame(o.screenshot))
            rc = 1; // a capture run that wrote no picture has failed (the render module said why)
        window.swap();
        auto end = Clock::now();
        double ms = std::chrono::duration<double, std::milli>(end - start).count();
        if (o.onFrame) o.onFrame(FrameInfo{frame, ms, dt, window});
        if (step != FrameStep::Continue) break;
        int fps = !window.focused() ? 20 : o.paceFps;
        if (fps > 0 && (!window.vsyncActive() || !window.focused())) {
            auto next = start + std::chrono::microseconds(1000000 / fps);
            if (next > Clock::now()) std::this_thread::sleep_until(next);
        }
    }
    return rc;
}

} // namespace

int runWindowed(Engine& engine, const WindowRunOptions& o) {
    Application::headless = false;
    Window window;
    std::string error;
    if (!window.open(o.window, error)) {
        logError("window: cannot open: {}", error);
        if (window.noDisplay()) {
            logError("window: --headless runs the autoplay demo without a display");
            return kNoDisplayExit;
        }
        return 1;
    }
    RenderModule* render = engine.module<RenderModule>();
    if (!render) render = static_cast<RenderModule*>(&engine.addModule(std::make_unique<RenderModule>()));
    if (!render->initGpu(error)) {
        logError("render: cannot start: {}", error);
        return 1;
    }
    syncSize(window, *render);

    // The renderer's GPU objects die while their context is still current, and only then the
    // window: an error thrown from a frame (a behaviour, a driver, a callback) takes this same way
    // out, and goes on to the caller once everything here is released.
    int rc = 0;
    std::exception_ptr failure;
    try {
        rc = frames(engine, o, window, *render);
    } catch (...) {
        failure = std::current_exception();
    }
    if (o.onClose) o.onClose(window);
    setApplicationFocus(true);
    render->releaseGpu();
    window.close();
    if (failure) std::rethrow_exception(failure);
    return rc;
}

} // namespace ws
