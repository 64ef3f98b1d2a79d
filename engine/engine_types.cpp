#include "engine/engine_types.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/scene/scene_loader.h"

namespace ws {

void registerEngineTypes() {
    registerCoreTypes();
}

void installEngineModules(Engine& engine, bool headless) {
    (void)headless;
    SceneLoader::install(engine);
}

} // namespace ws
