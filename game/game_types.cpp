#include "game/game_types.h"

#include "game/movement/movement_types.h"

namespace ws {

void registerGameTypes() {
    registerMovementTypes();
}

void installGameModules(Engine& engine) {
    (void)engine;
}

} // namespace ws
