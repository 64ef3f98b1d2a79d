#pragma once

namespace ws {

// The ad controllers, the scene switchboard and the test panel.
void registerAdControllerTypes();

} // namespace ws
