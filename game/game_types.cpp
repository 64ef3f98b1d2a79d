#include "game/game_types.h"

#include "game/menus/menu_types.h"
#include "game/movement/movement_types.h"

namespace ws {

void registerGameTypes() {
    registerMovementTypes();
    registerMenuTypes();
}

void installGameModules(Engine& engine) {
    (void)engine;
}

} // namespace ws
