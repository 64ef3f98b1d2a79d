/*
 * Gathers the type registrations of the game's subsystems into one call and the set-up of its
 * engine-wide services into another.
 */
#include "game/game_types.h"

#include "game/ads/ad_controller_types.h"
#include "game/ads/ad_network.h"
#include "game/bench/bench_probes.h"
#include "game/menus/menu_types.h"
#include "game/menus/player_settings.h"
#include "game/movement/movement_types.h"
#include "game/play/play_types.h"
#include "game/promo/cross_promo_handler.h"
#include "game/stations/stations_types.h"
#include "game/telemetry/telemetry_types.h"
#include "sdk/ads/ad_sim.h"
#include "sdk/analytics/analytics.h"
#include "sdk/pathmover/path_mover.h"

#include <memory>

namespace ws {

// A new component in a listed subsystem belongs in that subsystem's own function; only a new
// subsystem needs a line here.
void registerGameTypes() {
    registerPathMoverTypes();
    adsim::registerTypes();
    analytics::registerTypes();
    registerAdNetwork();
    registerPlayTypes();
    registerMovementTypes();
    registerMenuTypes();
    registerBenchTypes();
    registerStationTypes();
    registerTelemetryTypes();
    registerPromoTypes();
    registerAdControllerTypes();
}

void installGameModules(Engine& engine) {
    adsim::install(engine);
    analytics::install(engine);
    // The engine is handed ownership of this module, so no pointer to it is kept here.
    engine.addModule(std::make_unique<PlayerSettingsModule>());
}

} // namespace ws
