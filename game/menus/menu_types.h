#pragma once

namespace ws {

// Registers the boot screen, main menu, level and train pickers, the free ride and the career entry.
void registerMenuTypes();

} // namespace ws
