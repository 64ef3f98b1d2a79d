#pragma once
#include "engine/render/png_io.h"

namespace ws {

// The application icon, drawn in code so the window needs no file: a little engine on a bright
// tile. `size` is the edge in pixels.
RgbaImage makeAppIcon(int size = 64);

} // namespace ws
