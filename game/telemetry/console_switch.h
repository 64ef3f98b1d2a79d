#pragma once
// Keeps the log console out of a shipped build: the console panel is left inactive in the scene
// data, and this turns it on at creation when the deployment setting "debug.console" is true.
#include "engine/core/object.h"

namespace ws {

class ConsoleSwitch : public Component {
public:
    Handle<SceneObject> console;

    void onCreate() override;
};

} // namespace ws
