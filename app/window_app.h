#pragma once
#include "app/app_options.h"

namespace ws {

// The game in a window: honours --frames, --dt and --screenshot of the app's options.
int runWindowed(Engine& engine, const AppOptions& opts);

} // namespace ws
