#pragma once

namespace ws {

// Registers the log console, its switch and the screenshot key.
void registerTelemetryTypes();

} // namespace ws
