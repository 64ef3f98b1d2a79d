#pragma once

namespace ws {
class Engine;

// Registers every engine component type; one line per module, called once at start-up.
void registerEngineTypes();
// Adds the engine's service modules (physics, audio, input, UI, ...) to a fresh engine.
// `headless` picks the null backends where a module has one.
void installEngineModules(Engine& engine, bool headless);

} // namespace ws
