#pragma once
// Button wiring that shows or hides a panel (the exit confirmation, dialogs): bind a button's
// onClick to Open or Close of the object carrying this.
#include "engine/core/object.h"

namespace ws {

class PanelSwitch : public Component {
public:
    Handle<SceneObject> panel;

    void Open();
    void Close();
};

void registerPanelSwitch();

} // namespace ws
