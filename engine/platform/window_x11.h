#pragma once
// Internal to engine/platform.
#include <SDL.h>

namespace ws::x11 {

// The window's size in pixels as the X server has it; false when the window is not on X11 (or
// the build has no Xlib), and then nothing is written.
bool windowSize(SDL_Window* window, int& width, int& height);

} // namespace ws::x11
