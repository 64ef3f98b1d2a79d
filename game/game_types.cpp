#include "game/game_types.h"

namespace ws {

void registerGameTypes() {
}

void installGameModules(Engine& engine) {
    (void)engine;
}

} // namespace ws
