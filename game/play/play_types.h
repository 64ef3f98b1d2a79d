#pragma once

namespace ws {
// Registers the level-play components (controller, objectives, countdown, collision failure,
// result screen, follow cameras).
void registerPlayTypes();
} // namespace ws
