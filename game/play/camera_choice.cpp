/*
 * Switches the driving view by turning the other view objects off before the chosen one goes on,
 * and stores its index in the controller so that the next `switchcamra` counts on from it.
 */
#include "game/play/camera_choice.h"

#include "game/menus/player_settings.h"
#include "game/play/catalogue.h"
#include "game/play/game_controller.h"

namespace ws {

void showCameraView(int view) {
    SceneObject* o = SceneObject::find(names::GameController);
    GameController* gc = o ? o->getComponent<GameController>() : nullptr;
    if (!gc || view < 0 || size_t(view) >= gc->Cams_view.size()) return;
    for (size_t i = 0; i < gc->Cams_view.size(); ++i)
        if (SceneObject* v = gc->Cams_view[i].get(); v && i != size_t(view)) v->setActive(false);
    if (SceneObject* v = gc->Cams_view[size_t(view)].get()) v->setActive(true);
    gc->currentindexcamra = view;
}

void CameraChoice::onStart() {
    if (int view = readPlayerSettings().cameraView; view != 0) showCameraView(view);
}

} // namespace ws
