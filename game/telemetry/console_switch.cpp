#include "game/telemetry/console_switch.h"

#include "engine/settings/settings.h"

namespace ws {

void ConsoleSwitch::onCreate() {
    auto& settings = Settings::get();
    // Settings not loaded (a bare test engine) read as off rather than as an error.
    if (!settings.has("debug.console") || !settings.getBool("debug.console")) return;
    if (auto* c = console.get()) c->setActive(true);
}

} // namespace ws
