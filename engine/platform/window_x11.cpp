// The size an X window really has. Without a window manager SDL's desktop-fullscreen switch
// reports the desktop's size while the X window keeps its own, so the game would lay out for
// pixels it does not have. Kept apart so Xlib's macros stay out of the window code.
#include "engine/platform/window_x11.h"

#ifdef WS_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace ws::x11 {

bool windowSize(SDL_Window* window, int& width, int& height) {
#ifdef WS_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a) || a.width <= 0 || a.height <= 0)
        return false;
    width = a.width;
    height = a.height;
    return true;
#else
    (void)window, (void)width, (void)height;
    return false;
#endif
}

} // namespace ws::x11
