#pragma once
// The driving view the player picked in the settings. `CameraChoice` sits beside the level
// controller and, once the controller has started (its view index at 0, the follow view on),
// switches to the chosen view when it is another one, quietly: no "camrain", which belongs to the
// view button. The VIEW button then cycles on from there.
#include "engine/core/object.h"

namespace ws {

class CameraChoice : public Behaviour {
public:
    void onStart() override;
};

// Makes `view` the level's active driving view and the controller's index, when the scene has a
// level controller with that many views; elsewhere (the menus) it does nothing.
void showCameraView(int view);

} // namespace ws
