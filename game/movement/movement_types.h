#pragma once

namespace ws {
// Registers the train-movement components (tracks, followers, throttle, drive buttons).
void registerMovementTypes();
} // namespace ws
