#pragma once

namespace ws {
class Engine;

// Registers every game component type; one line per subsystem.
void registerGameTypes();
// Adds game-level modules (class-wide services that live for the whole run).
void installGameModules(Engine& engine);

} // namespace ws
