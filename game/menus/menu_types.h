#pragma once

namespace ws {

// Registers the boot screen, main menu, level and train pickers.
void registerMenuTypes();

} // namespace ws
