#include "engine/platform/window.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/platform/app_icon.h"
#include "engine/platform/controller_mappings.h"
#include "engine/platform/gl_context.h"
#include "engine/platform/input_feed.h"
#include "engine/platform/window_x11.h"
#include "engine/render/debug_draw.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace ws {

namespace {
// SDL's video and its GL library stay up for the life of the process once started: GL drivers
// load slowly, and unloading one leaves its own allocations behind. Only a switch to another
// video driver (tests use offscreen and x11 in one run) restarts them.
std::string g_videoDriver;
bool g_glLoaded = false;

bool startVideo(const std::string& driver, std::string& error) {
    if (!g_videoDriver.empty() && (driver.empty() || driver == g_videoDriver)) return true;
    if (!g_videoDriver.empty()) {
        if (g_glLoaded) SDL_GL_UnloadLibrary();
        g_glLoaded = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        g_videoDriver.clear();
    }
    if (!driver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    const char* d = SDL_GetCurrentVideoDriver();
    g_videoDriver = d ? d : "?";
    // Asked for nothing in particular, SDL falls back to drawing off screen when no display
    // answers: a window nobody can see. That is no window at all.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver.empty() && (!asked || !*asked) && (g_videoDriver == "offscreen" || g_videoDriver == "dummy")) {
        const char* x = SDL_getenv("DISPLAY");
        const char* wl = SDL_getenv("WAYLAND_DISPLAY");
        if ((x && *x) || (wl && *wl))
            error = fmt::format("no usable display: {}{}{} cannot be reached", x && *x ? "DISPLAY=" : "",
                                x && *x ? x : "", (x && *x) ? "" : fmt::format("WAYLAND_DISPLAY={}", wl));
        else
            error = "no usable display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        g_videoDriver.clear();
        return false;
    }
    if (SDL_GL_LoadLibrary(nullptr) == 0) g_glLoaded = true;
    // Controllers are a bonus: a machine without the subsystem still gets a window.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        logInfo("window: no game controller support ({})", SDL_GetError());
    else
        loadControllerMappings(Application::dataPath);
    return true;
}
} // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool closeRequested = false;
    bool noDisplay = false;
    bool focused = true;
    bool fullscreen = false;
    bool vsync = false;
    std::vector<SDL_GameController*> controllers;
    std::string keyName; // reused: no allocation per key event once it has grown

    // The drawable's pixels and the window's points, as they really are: refreshed when events
    // are drained and after a fullscreen switch, read by layout and by every pointer event.
    int drawW = 0, drawH = 0, pointW = 1, pointH = 1;
    int sdlW = 1, sdlH = 1;           // the window's size in points as SDL believes it (touch positions)
    int windowedW = 0, windowedH = 0; // the last size in points out of fullscreen
    void refreshSize() {
        if (!window) return;
        SDL_GL_GetDrawableSize(window, &drawW, &drawH);
        SDL_GetWindowSize(window, &pointW, &pointH);
        sdlW = pointW, sdlH = pointH;
        if (!fullscreen && (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) == 0)
            windowedW = pointW, windowedH = pointH;
        // Without a window manager SDL may report a size the X window never took (a fullscreen
        // switch that did not happen, or did not come back): the X server's answer wins.
        int xw = 0, xh = 0;
        if (x11::windowSize(window, xw, xh) && (xw != pointW || xh != pointH)) {
            const float sx = float(drawW) / float(std::max(pointW, 1)),
                        sy = float(drawH) / float(std::max(pointH, 1));
            pointW = xw, pointH = xh;
            drawW = int(float(xw) * sx + 0.5f), drawH = int(float(xh) * sy + 0.5f);
        }
    }
    void feedSize() {
        refreshSize();
        input_feed::screenSize(drawW, drawH);
    }
    // SDL gives window coordinates with the origin top-left; the game's origin is bottom-left, and
    // on high-DPI screens the drawable has more pixels than the window has points.
    void toGame(float wx, float wy, float& x, float& y) const {
        int ww = pointW, wh = pointH, dw = drawW, dh = drawH;
        float sx = float(dw) / float(std::max(ww, 1)), sy = float(dh) / float(std::max(wh, 1));
        x = wx * sx;
        y = float(dh) - wy * sy;
    }
    const std::string& lowerKeyName(SDL_Keycode k) {
        keyName = SDL_GetKeyName(k);
        for (char& c : keyName) c = char(std::tolower(static_cast<unsigned char>(c)));
        return keyName;
    }
    void handle(const SDL_Event& e, Window& self);
};

Window::Window() : impl_(std::make_unique<Impl>()) {}
Window::~Window() { close(); }

bool Window::open(const WindowOptions& o, std::string& error) {
    close();
    auto& m = *impl_;
    // On a phone profile a mouse press is a finger, so touch-driven code can be tried on a desktop.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, Application::isMobile() ? "1" : "0");
    // Finger events from a real touch screen must not also arrive as mouse clicks.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    m.noDisplay = false;
    if (!startVideo(o.videoDriver, error)) {
        m.noDisplay = error.rfind("no usable display", 0) == 0;
        return false;
    }

    const GlContextRequest& gl = glContextRequest();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gl.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl.minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gl.es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, gl.es ? 0 : SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    m.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                o.height, flags);
    if (!m.window) {
        error = std::string("SDL_CreateWindow: ") + SDL_GetError();
        close();
        return false;
    }
    m.context = SDL_GL_CreateContext(m.window);
    if (!m.context) {
        error = std::string(gl.name) + " context: " + SDL_GetError();
        close();
        return false;
    }
    SDL_GL_MakeCurrent(m.window, m.context);
    if (epoxy_gl_version() < gl.major * 10 + gl.minor) {
        error = std::string(gl.name) + " is needed, the driver offers " +
                std::to_string(epoxy_gl_version() / 10) + "." + std::to_string(epoxy_gl_version() % 10);
        close();
        return false;
    }
    // Some drivers (Xvfb, offscreen) have no vsync: then the frame loop paces itself.
    m.vsync = o.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!o.vsync) SDL_GL_SetSwapInterval(0);

    // The icon file the desktop's menus show too; drawn here when the asset folder lacks it.
    RgbaImage icon;
    std::string iconError;
    if (!readPng(Assets::path("icons/whistlestop-64.png"), icon, iconError) || icon.width <= 0)
        icon = makeAppIcon(64);
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), icon.width, icon.height, 32,
                                                            icon.width * 4, SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(m.window, s);
        SDL_FreeSurface(s);
    }
    m.closeRequested = false;
    m.windowedW = o.width, m.windowedH = o.height;
    m.focused = true; // until the window manager says otherwise
    if (o.fullscreen) setFullscreen(true);
    m.feedSize();
    logInfo("window: {}x{} on {}, {}", drawableWidth(), drawableHeight(), driverName(), glRenderer());
    return true;
}

void Window::close() {
    auto& m = *impl_;
    for (auto* c : m.controllers) SDL_GameControllerClose(c);
    m.controllers.clear();
    if (m.context) SDL_GL_DeleteContext(m.context);
    m.context = nullptr;
    if (m.window) SDL_DestroyWindow(m.window);
    m.window = nullptr;
}

bool Window::noDisplay() const { return impl_->noDisplay; }

bool Window::isOpen() const { return impl_->window != nullptr; }
bool Window::closeRequested() const { return impl_->closeRequested; }
bool Window::focused() const { return impl_->focused; }

void Window::setFocused(bool on) {
    if (on == impl_->focused) return;
    impl_->focused = on;
    if (!on) input_feed::focusLost();
    logInfo("window: {}", on ? "focus back, game time runs" : "focus lost, game time stops");
}
bool Window::fullscreen() const { return impl_->fullscreen; }
bool Window::vsyncActive() const { return impl_->vsync; }

void Window::setFullscreen(bool on) {
    auto& m = *impl_;
    if (!m.window || on == m.fullscreen) return;
    // Desktop fullscreen keeps the desktop's mode: no flicker, and alt-tab stays quick.
    if (SDL_SetWindowFullscreen(m.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        logError("window: fullscreen switch failed: {}", SDL_GetError());
        return;
    }
    m.fullscreen = on;
    m.feedSize();
}

void Window::windowedSize(int& width, int& height) const {
    width = impl_->windowedW;
    height = impl_->windowedH;
}

int Window::drawableWidth() const { return impl_->window ? impl_->drawW : 0; }
int Window::drawableHeight() const { return impl_->window ? impl_->drawH : 0; }

void Window::swap() {
    if (impl_->window) SDL_GL_SwapWindow(impl_->window);
}

std::string Window::driverName() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "none";
}

std::string Window::glRenderer() const {
    if (!impl_->context) return "no GL";
    auto s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    auto v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(s ? s : "?") + ", GL " + (v ? v : "?");
}

void Window::pollEvents() {
    impl_->feedSize();
    SDL_Event e;
    while (SDL_PollEvent(&e)) impl_->handle(e, *this);
}

void Window::Impl::handle(const SDL_Event& e, Window& self) {
    switch (e.type) {
    case SDL_QUIT: closeRequested = true; break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closeRequested = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: self.setFocused(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED: self.setFocused(false); break;
        case SDL_WINDOWEVENT_RESTORED:
            self.setFocused((SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: feedSize(); break;
        default: break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN;
        SDL_Keycode k = e.key.keysym.sym;
        if (down && !e.key.repeat) {
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) {
                self.toggleFullscreen();
                break; // the window's own key: the game does not see it
            }
            if (k == SDLK_F3) Debug::setLinesEnabled(!Debug::linesEnabled());
        }
        if (e.key.repeat) break; // the game reads held keys, not the typematic repeat
        input_feed::key(lowerKeyName(k), down);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // On a phone profile the mouse arrives as a finger (SDL_HINT_MOUSE_TOUCH_EVENTS); a phone
        // has no mouse, so the raw clicks are dropped rather than pressed twice.
        if (e.button.which == SDL_TOUCH_MOUSEID || Application::isMobile()) break;
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        float x, y;
        toGame(float(e.button.x), float(e.button.y), x, y);
        input_feed::mouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, x, y);
        break;
    }
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID || Application::isMobile()) break;
        float x, y;
        toGame(float(e.motion.x), float(e.motion.y), x, y);
        input_feed::mouseMove(x, y);
        break;
    }
    case SDL_MOUSEWHEEL: input_feed::mouseWheel(e.wheel.preciseX, e.wheel.preciseY); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL's finger positions are fractions of the size it believes the window has.
        const float sx = float(drawW) / float(std::max(pointW, 1)),
                    sy = float(drawH) / float(std::max(pointH, 1));
        float x = e.tfinger.x * float(sdlW) * sx, y = float(drawH) - e.tfinger.y * float(sdlH) * sy;
        auto phase = e.type == SDL_FINGERDOWN     ? input_feed::TouchPhase::Began
                     : e.type == SDL_FINGERMOTION ? input_feed::TouchPhase::Moved
                                                  : input_feed::TouchPhase::Ended;
        input_feed::touch(phase, static_cast<long long>(e.tfinger.fingerId), x, y);
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) controllers.push_back(c);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        std::erase_if(controllers, [&](SDL_GameController* c) {
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != e.cdevice.which) return false;
            SDL_GameControllerClose(c);
            return true;
        });
        break;
    case SDL_CONTROLLERAXISMOTION: {
        const char* n = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(e.caxis.axis));
        if (n) input_feed::controllerAxis(n, std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f));
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const char* n = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button));
        if (n) input_feed::controllerButton(n, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    }
    default: break;
    }
}

} // namespace ws
