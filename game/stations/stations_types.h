#pragma once

namespace ws {
// Registers the station stops, walking passengers and boarding scenes.
void registerStationTypes();
} // namespace ws
